/*
 * Shows the kept versions of one broker file in a modal dialog, compares the chosen one with what
 * the broker holds now and can write it back. reload() fills the shared state, which is the
 * version list, the broker's current text and the two failure flags; showChosen() then derives the
 * comparison and the Restore button from that state and the two selections. A restore goes through
 * config::writeKeepingHistory, so it is kept as a version too, and ends in another reload(). Tree
 * rows and m_versions must stay in the same order, because a row finds its version by position.
 */
#include "config/gui/frmHistory.h"

#include "config/gui/DiffView.h"
#include "config/history/BrokerFileHistory.h"
#include "base/ApplicationState.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"
#include "base/gui/Controls.h"
#include "base/gui/Modal.h"
#include "base/gui/WindowFit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kestro::gui {

using broker::BrokerFileAccess;

// The widgets are built first and reload() runs last, because it ends in showChosen(), which needs
// the tree, the combo box, the comparison and the Restore button.
frmHistory::frmHistory(broker::BrokerFileKind kind, QWidget* parent) : QDialog(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("History of the %1").arg(config::fileKindInText(kind)));
    lblFile = controls::label(this, "lblFile", QString());
    lblFile->setWordWrap(true);

    lstVersions = new QTreeWidget(this);
    lstVersions->setObjectName(QStringLiteral("lstVersions"));
    lstVersions->setAccessibleName(QStringLiteral("Versions"));
    lstVersions->setRootIsDecorated(false);
    lstVersions->setUniformRowHeights(true);
    lstVersions->setHeaderLabels({QStringLiteral("Saved"), QStringLiteral("Operator"),
                                  QStringLiteral("Interface"), QStringLiteral("File"),
                                  QStringLiteral("Broker"), QStringLiteral("Written")});
    lstVersions->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* sideLabel = controls::label(this, "lblSide", QStringLiteral("&Compare:"));
    cmbSide = new QComboBox(this);
    cmbSide->setObjectName(QStringLiteral("cmbSide"));
    // The order counts: chosenText() and showChosen() take index 0 as the written text and the
    // other entry as the text before it.
    cmbSide->addItems({QStringLiteral("the text written by this version"),
                       QStringLiteral("the text the broker held before it")});
    sideLabel->setBuddy(cmbSide);
    auto* sideNote = controls::label(this, "lblSideNote",
                                     QStringLiteral("with the broker's current text"));
    sideNote->setWordWrap(true); // a large font wraps it rather than widen the window
    m_diff = new DiffView(this);

    cmdRestore = controls::button(this, "cmdRestore", QStringLiteral("&Restore"));
    cmdRestore->setToolTip(QStringLiteral("Writes the compared text back to the Broker server"));
    cmdClose = controls::button(this, "cmdClose", QStringLiteral("Close"));
    // Enter closes; restoring overwrites the broker's file and takes its own click.
    cmdRestore->setAutoDefault(false);
    cmdClose->setDefault(true);

    auto* compare = new QHBoxLayout;
    compare->addWidget(sideLabel);
    compare->addWidget(cmbSide);
    compare->addWidget(sideNote);
    compare->addStretch(1);
    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addLayout(compare);
    lowerLayout->addWidget(m_diff, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(lstVersions);
    split->addWidget(lower);
    // Added height goes mostly to the comparison: of 40 more pixels the list gets about 10 and the
    // lower pane about 30.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdRestore);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFile);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    resize(textWindowSize(*this, 120, 36)); // within the main window when shown

    // Both signals carry arguments that showChosen() does not take; Qt drops the surplus ones.
    connect(lstVersions, &QTreeWidget::currentItemChanged, this, &frmHistory::showChosen);
    connect(cmbSide, &QComboBox::currentIndexChanged, this, &frmHistory::showChosen);
    connect(cmdRestore, &QPushButton::clicked, this, &frmHistory::cmdRestore_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    reload();
}

// The answer comes from restored(), not from the dialog's result, so it is the same however the
// operator closes the window.
bool frmHistory::showFor(broker::BrokerFileKind kind)
{
    frmHistory history(kind, mainWindow());
    showModal(history);
    return history.restored();
}

namespace {
const QString notWritten = QStringLiteral("not written");

QString versionsKept(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("no versions kept yet");
    if (count == 1)
        return QStringLiteral("1 version kept");
    return QStringLiteral("%1 versions kept, newest first").arg(count);
}
} // namespace

void frmHistory::reload()
{
    // Emptied first, so that a failed read leaves no versions of an earlier load behind.
    m_versions.clear();
    m_historyFailed = !guarded([this] {
        const config::HistoryStore store;
        m_versions = store.versions(config::brokerFileKey(m_kind));
        return true;
    });
    // The broker is asked even when the history failed. The two results are kept apart so that
    // showChosen() can say which of them is missing.
    const broker::BrokerFileAnswer current = broker::accessBrokerFile(m_kind, BrokerFileAccess::Read);
    m_currentRead = current.succeeded();
    m_current = current.text;
    lblFile->setText(QStringLiteral("%1 of interface %2 on the Broker server %3: %4.")
                         .arg(config::fileKindName(m_kind), config::fileInterfaceName(),
                              appState().brokerAddress(),
                              m_historyFailed ? QStringLiteral("the history could not be read")
                                              : versionsKept(m_versions.size())));
    // Clearing and refilling would otherwise fire currentItemChanged while rows and m_versions do
    // not match yet. The blocker holds to the end of the function.
    const QSignalBlocker blocker(lstVersions);
    lstVersions->clear();
    const QLocale locale;
    // One row per version in list order, as chosenVersion() requires. The texts of columns 0 and 1
    // are read again for the restore question, so moving a column changes that question too.
    for (const config::FileVersion& v : m_versions) {
        auto* item = new QTreeWidgetItem(
            lstVersions, {locale.toString(v.savedAt, QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                          v.userId, v.interfaceName, v.fileKind, v.brokerAddress,
                          v.confirmed ? QStringLiteral("yes") : notWritten});
        item->setData(0, Qt::UserRole, v.id);
    }
    // The list is newest first, so row 0 is the latest version. An earlier selection is not kept
    // across a reload.
    if (lstVersions->topLevelItemCount() > 0)
        lstVersions->setCurrentItem(lstVersions->topLevelItem(0));
    // Called by hand because the tree's signals are blocked here, and because an empty list needs
    // its note as well.
    showChosen();
}

// Maps the current row to its version by position; no current item gives -1 and so a null pointer.
// The pointer leads into m_versions and is valid only until the next reload() clears that list.
const config::FileVersion* frmHistory::chosenVersion() const
{
    const int row = lstVersions->currentItem()
                        ? lstVersions->indexOfTopLevelItem(lstVersions->currentItem())
                        : -1;
    if (row < 0 || row >= m_versions.size())
        return nullptr;
    return &m_versions[row];
}

// Returns an empty string when nothing is chosen, which looks the same as a version whose text is
// empty. Callers therefore make sure first that a version is chosen.
QString frmHistory::chosenText() const
{
    const config::FileVersion* version = chosenVersion();
    if (!version)
        return {};
    return cmbSide->currentIndex() == 0 ? version->written : version->before;
}

// Sets the Restore button first, then shows either one note or the comparison. The checks run from
// the widest cause to the narrowest: history unreadable, broker text unreadable, no versions, no
// selection. Only past all four are there two texts to compare.
void frmHistory::showChosen()
{
    const config::FileVersion* version = chosenVersion();
    // A version whose write never finished is no text the broker is known to have held.
    const bool unwritten = version && !version->confirmed && cmbSide->currentIndex() == 0;
    // For an unconfirmed version, index 0 disables the button and index 1 enables it again, since
    // the text before the write does not depend on that write having finished.
    cmdRestore->setEnabled(version && !readFailed() && !unwritten);
    if (m_historyFailed) {
        m_diff->showNote(QStringLiteral("The history could not be read; nothing to compare."));
        return;
    }
    if (!m_currentRead) {
        m_diff->showNote(
            QStringLiteral("The broker's current text could not be read; nothing to compare."));
        return;
    }
    if (m_versions.isEmpty()) {
        m_diff->showNote(QStringLiteral("No versions kept yet: the console keeps one each time "
                                        "it saves this file."));
        return;
    }
    if (!version) {
        m_diff->showNote(QStringLiteral("Choose a version to compare."));
        return;
    }
    const QString saved = lstVersions->currentItem()->text(0);
    // The broker's text comes first and the version second, and the two titles follow the same
    // order. An unwritten version can still be compared, but its title says so.
    m_diff->setTexts(m_current, chosenText(), QStringLiteral("the broker's current text"),
                     unwritten ? QStringLiteral("the version of %1 (%2)").arg(saved, notWritten)
                               : QStringLiteral("the version of %1").arg(saved));
}

// This method is public and can be called without a click, so it checks the button's state itself.
// That one check covers a failed read and an unwritten version, as showChosen() worked them into
// it.
void frmHistory::cmdRestore_Click()
{
    QTreeWidgetItem* item = lstVersions->currentItem();
    if (!item || !cmdRestore->isEnabled())
        return;
    // Taken before the question is asked, so the text written is the one that was chosen when the
    // operator was asked.
    const QString text = chosenText();
    if (showMessage(QStringLiteral("Restore the version of %1 by %2? The %3 on the Broker server "
                                   "will be replaced by it.")
                        .arg(item->text(0), item->text(1), config::fileKindInText(m_kind)),
                    QStringLiteral("Velk"), MessageButtons::YesNoDefaultNo,
                    MessageIcon::Question) != MessageAnswer::Yes)
        return;
    // What the broker holds right now is kept as the version's "before".
    const broker::BrokerFileAnswer before = broker::accessBrokerFile(m_kind, BrokerFileAccess::Read);
    // m_current may be older than the broker's file by now, hence the fresh read. If it fails, the
    // restore ends before anything is written, as the version would have no text for its "before".
    if (!before.succeeded())
        return;
    const config::WriteResult result = config::writeKeepingHistory(m_kind, before.text, text);
    if (!result.stored())
        return;
    // Set also when only the broker's reload failed, because the stored file has changed then too.
    // It is not reset, so one stored restore is enough for showFor() to return true.
    m_restored = true;
    showMessage(result.outcome == config::WriteOutcome::Written
                    ? QStringLiteral("The version was restored.")
                    : config::savedButNotReloadedMessage(m_kind, result.reloadFailure));
    // Brings in the version this restore has just added and the broker's new current text.
    reload();
}

} // namespace kestro::gui
