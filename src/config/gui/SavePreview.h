#pragma once

#include "broker/BrokerFiles.h"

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

// Shows the preview modally; true when the operator chose to save. When the two texts do not
// differ (in the layout the editors write), tells "nothing changed" and answers false.
bool confirmSave(broker::BrokerFileKind kind, const QString& current, const QString& next);

inline const QString nothingChangedMessage =
    QStringLiteral("Nothing has changed; nothing was saved.");

} // namespace kestro::gui
