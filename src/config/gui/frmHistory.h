#pragma once

#include "broker/BrokerFiles.h"
#include "config/history/HistoryStore.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace kestro::gui {

class DiffView;

// The history of one broker file (the configuration or parameter file of the logged-in
// interface on the current broker): its versions newest first, the differences between the
// chosen one and the broker's current text, and "Restore", which writes the chosen text back
// through the normal write and reload after a Yes/No question.
class frmHistory : public QDialog {
    Q_OBJECT
public:
    explicit frmHistory(broker::BrokerFileKind kind, QWidget* parent = nullptr);

    // Shows the history modally; true when a version was restored (the editor reads again).
    static bool showFor(broker::BrokerFileKind kind);

    const QList<config::FileVersion>& versions() const { return m_versions; }
    QString currentText() const { return m_current; }
    bool restored() const { return m_restored; }
    DiffView* diff() const { return m_diff; }
    // The text of the chosen version that is compared and restored: as written, or as the
    // broker held it before that write.
    QString chosenText() const;
    // Whether the history and the broker's current text could both be read.
    bool readFailed() const { return m_historyFailed || !m_currentRead; }

    void cmdRestore_Click();

private:
    void reload();
    void showChosen();
    const config::FileVersion* chosenVersion() const;

    broker::BrokerFileKind m_kind;
    QList<config::FileVersion> m_versions;
    QString m_current;
    bool m_currentRead = false;
    bool m_historyFailed = false;
    bool m_restored = false;

    QLabel* lblFile;
    QTreeWidget* lstVersions;
    QComboBox* cmbSide;
    DiffView* m_diff;
    QPushButton* cmdRestore;
    QPushButton* cmdClose;
};

} // namespace kestro::gui
