#pragma once

#include "broker/BrokerFiles.h"
#include "config/history/BrokerFileHistory.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kestro::gui {

class DiffView;

// The question before an editor writes a broker file: what will change, as the differences
// between the broker's current text and the text to be written, with "Save" and "Cancel".
class SavePreview : public QDialog {
    Q_OBJECT
public:
    SavePreview(broker::BrokerFileKind kind, const QString& current, const QString& next,
                QWidget* parent = nullptr);
    DiffView* diff() const { return m_diff; }

private:
    DiffView* m_diff;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;
};

// Shows the preview modally; true when the operator chose to save. current is the broker's text
// as read, next the text to be sent; the preview compares current with what the broker will
// store for next. When the two are the same, tells "nothing changed" and answers false.
bool confirmSave(broker::BrokerFileKind kind, const QString& current, const QString& next);

// Tells how a write ended, once: savedMessage, or that the file was saved but not reloaded, or
// nothing for a refused write (told already). True when the broker stored the file.
bool tellWrite(broker::BrokerFileKind kind, const config::WriteResult& result,
               const QString& savedMessage);

// The question before unsaved edits are dropped (No is the default); true to drop them. What
// drops them is said in the question: closing the window unless another action is named.
bool confirmDiscardEdits(const QString& action = QStringLiteral("Close the window"));

inline const QString nothingChangedMessage =
    QStringLiteral("Nothing has changed; nothing was saved.");

} // namespace kestro::gui
