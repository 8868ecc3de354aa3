#pragma once

#include "monitor/details/XmlPretty.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QsciScintilla;
class QWidget;

namespace kestro::gui {

// A window of the console that shows one record's XML text: a formatted copy with syntax
// colouring, line numbers and folding, a find bar (Ctrl+F), copy, "Save as..." and "Open with
// desktop". The stored text is kept as it came; text that does not parse is shown as it is, with
// a note. Formatting runs off the user-interface thread, so a large record does not stop the
// console while it is prepared.
class RecordViewer : public QWidget {
    Q_OBJECT
public:
    // title: what the record is ("Record 42: Data"); storedText: the field as stored, which
    // "Save as..." writes unchanged; detailFile: where "Open with desktop"
    // writes it; note: shown above the text (for instance why the desktop did not open it).
    RecordViewer(const QString& title, const QString& storedText, const QString& detailFile,
                 const QString& note = {}, QWidget* parent = nullptr);
    ~RecordViewer() override;

    // Opens a viewer window over the main window; it deletes itself when closed.
    static QPointer<RecordViewer> open(const QString& title, const QString& storedText,
                                       const QString& detailFile, const QString& note = {});

    const QString& storedText() const { return m_stored; }
    // The text shown (empty while the copy is being formatted).
    QString shownText() const;
    bool isFormatting() const { return m_formatting; }
    bool isFormatted() const { return m_pretty.formatted; }
    QString noteText() const;
    QsciScintilla* editor() const { return m_editor; }

    // Finds the next (or previous) place of the find bar's text, from the cursor, wrapping
    // around; false when there is none.
    bool findNext(bool forward = true);
    void showFindBar();

    void cmdCopy_Click();
    void cmdSaveAs_Click();
    void cmdOpenDesktop_Click();

Q_SIGNALS:
    // The formatted copy (or the text as it is) is in the editor.
    void ready();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void showPretty();
    void updateNote();

    QString m_stored;
    QString m_detailFile;
    QString m_givenNote;
    monitor::PrettyXml m_pretty{{}, true, {}};
    bool m_formatting = true;
    QFutureWatcher<monitor::PrettyXml> m_watcher;
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);

    QLabel* lblNote;
    QsciScintilla* m_editor;
    QPushButton* cmdFind;
    QPushButton* cmdCopy;
    QPushButton* cmdSaveAs;
    QPushButton* cmdOpenDesktop;
    QPushButton* cmdClose;
    QWidget* frFind;
    QLineEdit* txtFind;
    QCheckBox* chkMatchCase;
    QPushButton* cmdFindNext;
    QPushButton* cmdFindPrevious;
    QPushButton* cmdFindClose;
    QLabel* lblFindResult;
};

} // namespace kestro::gui
