/*
 * Shows one stored XML record in a read-only editor with find, copy, save and open commands. Two
 * texts live side by side: m_stored, which saving and opening with the desktop use, and the
 * formatted m_pretty, which the editor shows and copying takes. The constructor builds the
 * controls and sends the formatting to a worker; when that ends, showPretty runs on the GUI
 * thread, fills the editor, enables the buttons and emits ready. updateNote words the label for
 * each of these states. open creates a viewer that deletes itself when closed.
 */
#include "monitor/gui/RecordViewer.h"

#include "monitor/details/DocumentOpener.h"
#include "monitor/details/Latin1File.h"
#include "monitor/details/XmlDeclaration.h"
#include "monitor/gui/DesktopDocumentOpener.h"
#include "monitor/gui/QsciHeaders.h"
#include "base/FileChooser.h"
#include "base/Failure.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"
#include "base/gui/Controls.h"
#include "base/gui/DialogFileChooser.h"
#include "base/gui/Modal.h"
#include "base/gui/WindowFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace kestro::gui {

namespace {
// Scintilla numbers its margins from the left, so the line numbers stand left of the fold marks.
constexpr int kLineNumberMargin = 0;
constexpr int kFoldMargin = 2;

// A record whose declaration names ISO-8859-1 is saved in it; any other in UTF-8.
bool declaresLatin1(const QString& text)
{
    // Only the text before the declaration's end is searched, so a mention of the encoding in the
    // record's body does not count. The declaration must be the very start of the text; with white
    // space before it the answer is false and the record is saved in UTF-8.
    const qsizetype end = text.indexOf(QStringLiteral("?>"));
    return text.startsWith(QStringLiteral("<?xml")) && end > 0 &&
           text.left(end).contains(QStringLiteral("ISO-8859-1"), Qt::CaseInsensitive);
}
} // namespace

RecordViewer::RecordViewer(const QString& title, const QString& storedText,
                           const QString& detailFile, const QString& note, QWidget* parent)
    : QWidget(parent), m_stored(storedText), m_detailFile(detailFile), m_givenNote(note)
{
    setObjectName(QStringLiteral("RecordViewer"));
    setWindowTitle(title);
    buildControls();
    // Connected before setFuture, so that a formatting that ends at once is not missed. The slot
    // runs on the GUI thread, where the editor may be touched.
    connect(&m_watcher, &QFutureWatcher<monitor::PrettyXml>::finished, this, [this] {
        m_pretty = m_watcher.result();
        showPretty();
    });
    // A copy of the text goes to the worker; the window keeps the stored one. The worker shares
    // only its stop flag with the window, so the window can go without waiting for it.
    m_watcher.setFuture(QtConcurrent::run([text = m_stored, stop = m_stop] {
        return monitor::prettyXml(text, stop.get());
    }));
    updateNote();
}

RecordViewer::~RecordViewer()
{
    // A formatting still running stops soon on its own; its result is not wanted any more, and
    // closing does not wait for it.
    m_stop->store(true, std::memory_order_relaxed);
    // Cuts the finished signal off from this object, so showPretty cannot be called on a window
    // that is being destroyed.
    m_watcher.disconnect(this);
}

// The viewer deletes itself on closing, so the caller gets a QPointer, which turns null then; a
// plain pointer would dangle.
QPointer<RecordViewer> RecordViewer::open(const QString& title, const QString& storedText,
                                          const QString& detailFile, const QString& note)
{
    QPointer<RecordViewer> viewer = new RecordViewer(title, storedText, detailFile, note,
                                                     mainWindow());
    // With a parent and without this flag the viewer would be drawn inside the main window instead
    // of as a window of its own.
    viewer->setWindowFlag(Qt::Window);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // The size is set before centring, since the centred position depends on it.
    viewer->resize(textWindowSize(*viewer, 110, 36));
    centreOnMainWindow(*viewer);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

void RecordViewer::buildControls()
{
    lblNote = controls::label(this, "lblNote", QString());
    lblNote->setWordWrap(true);

    m_editor = new QsciScintilla(this);
    m_editor->setObjectName(QStringLiteral("txtRecord"));
    m_editor->setAccessibleName(QStringLiteral("Record text"));
    m_editor->setUtf8(true);
    // The editor does not take ownership of a lexer given to setLexer; having the editor as parent
    // is what frees it.
    auto* lexer = new QsciLexerXML(m_editor);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    lexer->setDefaultFont(fixed);
    lexer->setFont(fixed);
    m_editor->setLexer(lexer);
    m_editor->setMarginType(kLineNumberMargin, QsciScintilla::NumberMargin);
    m_editor->setMarginLineNumbers(kLineNumberMargin, true);
    m_editor->setMarginsFont(fixed);
    // The width is measured from this text, room for six digits, in the margin font, so the font
    // has to be set first.
    m_editor->setMarginWidth(kLineNumberMargin, QStringLiteral("000000"));
    m_editor->setFolding(QsciScintilla::BoxedTreeFoldStyle, kFoldMargin);
    m_editor->setWrapMode(QsciScintilla::WrapNone);
    // The horizontal scroll bar follows the longest line shown, not a fixed width.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    // Tracking only ever widens the scroll range, so it has to start from 1; a larger start would
    // leave a scroll bar under short records.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    m_editor->setReadOnly(true);

    cmdFind = controls::button(this, "cmdFind", QStringLiteral("Find..."));
    cmdFind->setToolTip(QStringLiteral("Ctrl+F"));
    cmdCopy = controls::button(this, "cmdCopy", QStringLiteral("Copy"));
    cmdCopy->setToolTip(QStringLiteral("Copies the selected text, or all of it"));
    cmdSaveAs = controls::button(this, "cmdSaveAs", QStringLiteral("Save as..."));
    cmdSaveAs->setToolTip(QStringLiteral("Saves the record as it is stored"));
    cmdOpenDesktop = controls::button(this, "cmdOpenDesktop", QStringLiteral("Open with desktop"));
    cmdClose = controls::button(this, "cmdClose", QStringLiteral("Close"));

    frFind = new QWidget(this);
    frFind->setObjectName(QStringLiteral("frFind"));
    auto* findLabel = controls::label(frFind, "lblFind", QStringLiteral("&Find:"));
    txtFind = new QLineEdit(frFind);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    findLabel->setBuddy(txtFind);
    chkMatchCase = new QCheckBox(QStringLiteral("Match &case"), frFind);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    cmdFindNext = controls::button(frFind, "cmdFindNext", QStringLiteral("&Next"));
    cmdFindPrevious = controls::button(frFind, "cmdFindPrevious", QStringLiteral("&Previous"));
    cmdFindClose = controls::button(frFind, "cmdFindClose", QStringLiteral("Close find"));
    lblFindResult = controls::label(frFind, "lblFindResult", QString());
    auto* findRow = new QHBoxLayout(frFind);
    findRow->setContentsMargins(0, 0, 0, 0);
    findRow->addWidget(findLabel);
    findRow->addWidget(txtFind, 1);
    findRow->addWidget(chkMatchCase);
    findRow->addWidget(cmdFindPrevious);
    findRow->addWidget(cmdFindNext);
    findRow->addWidget(lblFindResult);
    findRow->addWidget(cmdFindClose);
    frFind->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdFind);
    buttons->addWidget(cmdCopy);
    buttons->addStretch(1);
    buttons->addWidget(cmdSaveAs);
    buttons->addWidget(cmdOpenDesktop);
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNote);
    layout->addWidget(m_editor, 1);
    layout->addWidget(frFind);
    layout->addLayout(buttons);

    // Opening with the desktop stays enabled during formatting because it works from the stored
    // text, not from the editor.
    for (QPushButton* b : {cmdFind, cmdCopy, cmdSaveAs})
        b->setEnabled(false); // until the text is in the editor
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &RecordViewer::showFindBar);
    auto* findAgain = new QShortcut(QKeySequence::FindNext, this);
    connect(findAgain, &QShortcut::activated, this, [this] { findNext(true); });
    connect(cmdFind, &QPushButton::clicked, this, &RecordViewer::showFindBar);
    connect(cmdCopy, &QPushButton::clicked, this, &RecordViewer::cmdCopy_Click);
    connect(cmdSaveAs, &QPushButton::clicked, this, &RecordViewer::cmdSaveAs_Click);
    connect(cmdOpenDesktop, &QPushButton::clicked, this, &RecordViewer::cmdOpenDesktop_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    connect(txtFind, &QLineEdit::returnPressed, this, [this] { findNext(true); });
    // A "Not found" belongs to the word searched for, so it goes as soon as the word changes.
    connect(txtFind, &QLineEdit::textChanged, lblFindResult, &QLabel::clear);
    connect(cmdFindNext, &QPushButton::clicked, this, [this] { findNext(true); });
    connect(cmdFindPrevious, &QPushButton::clicked, this, [this] { findNext(false); });
    connect(cmdFindClose, &QPushButton::clicked, this, [this] {
        frFind->hide();
        m_editor->setFocus();
    });
}

// Runs once the worker's result is in m_pretty. m_formatting is cleared first because updateNote
// and findNext both depend on it.
void RecordViewer::showPretty()
{
    m_formatting = false;
    // The text cannot be edited: keeping no undo for it saves time and memory.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
    m_editor->setText(m_pretty.text);
    m_editor->setCursorPosition(0, 0);
    for (QPushButton* b : {cmdFind, cmdCopy, cmdSaveAs})
        b->setEnabled(true);
    updateNote();
    // Emitted last, so a listener can already read the final shownText and noteText.
    Q_EMIT ready();
}

// Builds the label from up to three lines: the caller's note, the state of the formatting, and the
// formatter's own note. The result in m_pretty is consulted only after formatting has ended. A
// text that is neither formatted nor has a problem gets no state line.
void RecordViewer::updateNote()
{
    QStringList lines;
    if (!m_givenNote.isEmpty())
        lines << m_givenNote;
    if (m_formatting)
        lines << QStringLiteral("Formatting the record (%1 characters)...").arg(m_stored.size());
    else if (!m_pretty.formatted && !m_pretty.problem.isEmpty())
        lines << QStringLiteral("The record is not well-formed XML and is shown as it is stored: "
                                "%1.")
                     .arg(m_pretty.problem);
    else if (m_pretty.formatted)
        lines << QStringLiteral("Shown formatted; the stored record is unchanged.");
    if (!m_formatting && !m_pretty.note.isEmpty())
        lines << m_pretty.note;
    lblNote->setText(lines.join(QLatin1Char('\n')));
}

// This is the text as formatted for display; it is empty until showPretty has run.
QString RecordViewer::shownText() const
{
    return m_editor->text();
}

QString RecordViewer::noteText() const
{
    return lblNote->text();
}

void RecordViewer::showFindBar()
{
    frFind->show();
    // A selection within one line becomes the search word; one that spans lines cannot be held by
    // the single-line field, so the previous word stays.
    if (m_editor->hasSelectedText() && !m_editor->selectedText().contains(QLatin1Char('\n')))
        txtFind->setText(m_editor->selectedText());
    txtFind->setFocus();
    txtFind->selectAll();
}

// Searches for plain text, wrapping round at the ends of the record. Returns false without
// searching when the word is empty or the editor is not filled yet, which the shortcuts can reach
// even while the Find button is disabled.
bool RecordViewer::findNext(bool forward)
{
    const QString word = txtFind->text();
    if (word.isEmpty() || m_formatting)
        return false;
    // A line and index of -1 make findFirst start at the cursor, which after a forward match
    // stands at its end, so repeated calls move on.
    int line = -1;
    int index = -1;
    if (!forward && m_editor->hasSelectedText()) {
        // Backwards from the start of the current match, not from its end.
        int lineTo = 0;
        int indexTo = 0;
        // With a match on columns 4 to 9, a backward search from 9 would find the same match
        // again; starting from 4 finds the one before.
        m_editor->getSelection(&line, &index, &lineTo, &indexTo);
    }
    const bool found = m_editor->findFirst(word, false, chkMatchCase->isChecked(), false, true,
                                           forward, line, index, true);
    lblFindResult->setText(found ? QString() : QStringLiteral("Not found"));
    return found;
}

void RecordViewer::keyPressEvent(QKeyEvent* event)
{
    // The first Escape only closes the find bar; with the bar hidden the key gets the default
    // handling.
    if (event->key() == Qt::Key_Escape && frFind->isVisible()) {
        frFind->hide();
        m_editor->setFocus();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Copies what the editor shows, which is the formatted text, unlike saving, which writes the
// stored one.
void RecordViewer::cmdCopy_Click()
{
    if (m_editor->hasSelectedText())
        m_editor->copy();
    else
        QApplication::clipboard()->setText(m_editor->text());
}

void RecordViewer::cmdSaveAs_Click()
{
    installDialogFileChooser();
    // Only the name of the detail file is reused; the suggestion lies in the home directory, not
    // in that file's folder.
    const QString suggested =
        QDir(QDir::homePath()).filePath(QFileInfo(m_detailFile).fileName());
    const std::optional<QString> path = fileChooser().saveFileName(
        QStringLiteral("Save record as"), suggested,
        QStringLiteral("XML files (*.xml);;All files (*)"));
    if (!path || path->isEmpty())
        return;
    try {
        if (declaresLatin1(m_stored)) {
            monitor::writeLatin1File(*path, m_stored);
            return;
        }
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves an existing file as it was.
        QSaveFile file(*path);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_stored.toUtf8()) < 0 ||
            !file.commit())
            throw Failure(QStringLiteral("The record could not be saved to %1: %2")
                              .arg(QDir::toNativeSeparators(*path), file.errorString()));
    } catch (const Failure& failure) {
        showFailure(failure);
    }
}

// Rewrites the detail file on each click from the stored text, with its declaration passed through
// fixDeclaration and a line break at the end, then hands it to the installed opener.
void RecordViewer::cmdOpenDesktop_Click()
{
    installDesktopDocumentOpener();
    try {
        // The detail file holds the text trimmed, as the double click writes it.
        monitor::clearReadOnly(m_detailFile);
        monitor::writePrivateLatin1File(
            m_detailFile, monitor::fixDeclaration(m_stored.trimmed()) + QStringLiteral("\r\n"));
    } catch (const Failure& failure) {
        showFailure(failure);
        // Without this return a file left from an earlier write could be opened as if it were this
        // record.
        return;
    }
    // The file stays on disk when no program starts, so the message gives its path for opening it
    // by hand.
    if (!monitor::documentOpener().openDocument(m_detailFile))
        showMessage(QStringLiteral("The record was written to %1, but no program could be started "
                                   "to show that file. Please check that a program is registered "
                                   "for XML files.")
                        .arg(QDir::toNativeSeparators(m_detailFile)));
}

} // namespace kestro::gui
