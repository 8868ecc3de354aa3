/*
 * Checks how edits to broker files are previewed, written and kept as versions, and how an earlier
 * version is shown and restored. The tests save through the editor windows or call
 * writeKeepingHistory() directly, then compare the broker's stored document with what a freshly
 * opened HistoryStore returns. Modal dialogs are handled by hooks that must be queued before the
 * click that opens them, since that click blocks until the dialog closes. A version is entered
 * unconfirmed before the write and confirmed once the file is stored; several tests interrupt or
 * refuse the write at different points to hold that order in place. Others cover the store alone:
 * its limit per key, reopening and its access rights.
 */
#include "BrokerFileState.h"
#include "EditorFixture.h"
#include "config/gui/DiffView.h"
#include "config/gui/SavePreview.h"
#include "config/gui/frmConfig.h"
#include "config/gui/frmERPParams.h"
#include "config/gui/frmHistory.h"
#include "config/history/BrokerFileHistory.h"
#include "config/history/HistoryStore.h"
#include "config/history/TextDiff.h"
#include "base/Settings.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QFileInfo>

#include <QProcess>
#include <QScopeGuard>
#include <QProcessEnvironment>
#include <QElapsedTimer>

#include <csignal>
#include <sys/stat.h>

using kestro::test::child;

using namespace kestro;
using broker::BrokerFileKind;
using gui::frmERPParams;

namespace {
const QString financeParameters = QStringLiteral("finance-parameters.xml");
const QString financeWrite = QStringLiteral("\\CRVFinance\\GlobalScripts\\writeParamFile.run(\"");
const QString financeReload =
    QStringLiteral("\\CRVFinance\\GlobalObjects\\ParameterFile\\getFinanceParameters.run()");

// Needs a fixture already in place. The key is set before getFormControls() because the rows are
// built from it.
QPointer<frmERPParams> openResax()
{
    QPointer<frmERPParams> window = frmERPParams::load();
    window->strLInterface = QStringLiteral("Resax");
    window->getFormControls();
    return window;
}

// Finds the box by its label, relying on labels and boxes sharing an index. A missing name ends
// the program through qFatal(), which doesn't return, so callers use the result without a null
// check.
QLineEdit* row(const frmERPParams& window, const QString& name)
{
    for (qsizetype i = 0; i < window.rowLabels().size(); ++i)
        if (window.rowLabels()[i]->text() == name)
            return window.rowBoxes()[i];
    qFatal("no row %s", qPrintable(name));
}

// Counts the write statements among everything the broker has received since it started, so
// callers compare totals: two saves and a refused restore still give 2.
int writes(const test::DevBroker& broker)
{
    int count = 0;
    for (const QString& statement : broker.statements())
        count += statement.startsWith(financeWrite) ? 1 : 0;
    return count;
}

// Opens a new store on each call, so the answer comes from what was kept on disk, including
// versions entered by another process. The newest version is first.
QList<config::FileVersion> parameterVersions()
{
    return config::HistoryStore().versions(config::brokerFileKey(BrokerFileKind::Parameters));
}

// Opens the history of the Resax parameter file, lets check look at it, then closes it.
void inHistory(frmERPParams& window, const std::function<void(gui::frmHistory&)>& check)
{
    // The hook runs inside the click below, while the dialog is open. Another kind of dialog makes
    // the reference cast throw instead of being taken for the history. A failing QVERIFY in check
    // returns from check alone, so the Close click still follows and the test doesn't hang in the
    // dialog.
    gui::queueModalHook([check](QDialog& dialog) {
        auto& history = dynamic_cast<gui::frmHistory&>(dialog);
        check(history);
        child<QPushButton>(history, "cmdClose")->click();
    });
    child<QPushButton>(window, "cmdHistory")->click();
}

// Saves the Resax currency through the window, answering the preview with Save.
void saveCurrency(frmERPParams& window, const QString& currency)
{
    // The currency must differ from the one the broker holds: an unchanged document brings a
    // message and no preview, and the answer queued here would have nothing to act on.
    row(window, QStringLiteral("Currency"))->setText(currency);
    test::answerSavePreview();
    window.cmdSave_Click();
}
} // namespace

class tst_History : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Hooks left by a test that stopped early are dropped so that they can't answer a dialog of
    // the next one. The count after each test must be zero, which turns a dialog that was expected
    // but never opened into a failure.
    void init() { gui::clearModalHooks(); }
    void cleanup() { QCOMPARE(gui::pendingModalHooks(), 0); }

    void unifiedAndSideBySide()
    {
        const QString before = QStringLiteral("<A>\n  <B>1</B>\n  <C>2</C>\n  <D>3</D>\n</A>\n");
        const QString after = QStringLiteral("<A>\n  <B>1</B>\n  <C>9</C>\n  <D>3</D>\n  <E/>\n</A>\n");
        // The header follows from the line counts: five lines before and six after, as <E/> is
        // added, give "-1,5 +1,6". The changed <C> line appears as a removal followed by an
        // addition.
        QCOMPARE(config::unifiedDiff(before, after, QStringLiteral("old"), QStringLiteral("new")),
                 QStringLiteral("--- old\n+++ new\n@@ -1,5 +1,6 @@\n <A>\n   <B>1</B>\n"
                                "-  <C>2</C>\n+  <C>9</C>\n   <D>3</D>\n+  <E/>\n </A>\n"));
        const QList<config::SideBySideRow> rows = sideBySide(config::diffLines(before, after));
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[2].kind, config::SideBySideRow::Changed);
        QCOMPARE(rows[2].left, QStringLiteral("  <C>2</C>"));
        QCOMPARE(rows[2].right, QStringLiteral("  <C>9</C>"));
        QCOMPARE(rows[4].kind, config::SideBySideRow::Added);
        QCOMPARE(rows[4].rightLine, 5);
        // Equal texts give an empty string, without even the two header lines, so an empty result
        // can be read as "no change".
        QCOMPARE(config::unifiedDiff(before, before, QStringLiteral("a"), QStringLiteral("b")),
                 QString());
    }

    // The preview shows the changed element against the broker's text; "Cancel" writes nothing
    // and keeps no version.
    void previewShowsTheChangeAndCancelWritesNothing()
    {
        test::EditorFixture fixture(QStringLiteral("Resax"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = openResax();
        const QString before = test::storedDocument(*fixture.broker, financeParameters);
        row(*window, QStringLiteral("Currency"))->setText(QStringLiteral("EUR"));
        QString sideBySide;
        QString unified;
        int changed = 0;
        // Capturing by reference works because the hook runs before cmdSave_Click() returns. The
        // side-by-side text has to be taken before setUnified(true), which changes what
        // shownText() returns.
        gui::queueModalHook([&](QDialog& dialog) {
            auto& preview = dynamic_cast<gui::SavePreview&>(dialog);
            sideBySide = preview.diff()->shownText();
            changed = preview.diff()->changedLines();
            preview.diff()->setUnified(true);
            unified = preview.diff()->shownText();
            child<QPushButton>(preview, "cmdCancelSave")->click();
        });
        window->cmdSave_Click();
        // A single edited element counts as two lines, the one removed and the one added.
        QCOMPARE(changed, 2);
        QVERIFY2(sideBySide.contains(QLatin1String("<Currency>SEK</Currency>")) &&
                     sideBySide.contains(QLatin1String("<Currency>EUR</Currency>")),
                 qPrintable(sideBySide));
        QVERIFY2(unified.contains(QLatin1String("-    <Currency>SEK</Currency>\n+    "
                                                "<Currency>EUR</Currency>")),
                 qPrintable(unified));
        QCOMPARE(prompts.texts(), QStringList());
        QCOMPARE(writes(*fixture.broker), 0);
        QCOMPARE(test::storedDocument(*fixture.broker, financeParameters), before);
        // Cancelling must come before a version is entered: a cancelled save leaves neither a
        // write nor a trace in the history.
        QVERIFY(parameterVersions().isEmpty());
    }

    void configurationPreviewCancelWritesNothing()
    {
        test::EditorFixture fixture(QStringLiteral("Lon"));
        test::ScriptedPrompter prompts;
        const QPointer<gui::frmConfig> window = gui::frmConfig::load();
        const QString before =
            test::storedDocument(*fixture.broker, QStringLiteral("finance-config.xml"));
        child<QLineEdit>(*window, "txtEmail")->setText(QStringLiteral("salary@velk.local"));
        QString shown;
        // Cancels the preview of the other editor window, whose changed element is taken from the
        // unified text before the dialog closes.
        gui::queueModalHook([&shown](QDialog& dialog) {
            auto& preview = dynamic_cast<gui::SavePreview&>(dialog);
            preview.diff()->setUnified(true);
            shown = preview.diff()->shownText();
            child<QPushButton>(preview, "cmdCancelSave")->click();
        });
        window->cmdSave_Click();
        QVERIFY2(shown.contains(QLatin1String("+    <Email>salary@velk.local</Email>")),
                 qPrintable(shown));
        QCOMPARE(prompts.texts(), QStringList());
        QCOMPARE(test::storedDocument(*fixture.broker, QStringLiteral("finance-config.xml")),
                 before);
        // This document goes through a different script from the parameter file, so writes()
        // wouldn't see it; the statements are searched for the script's name instead.
        for (const QString& statement : fixture.broker->statements())
            QVERIFY(!statement.contains(QLatin1String("writeConfigFile")));
    }

    void nothingChangedSaysSoAndWritesNothing()
    {
        test::EditorFixture fixture(QStringLiteral("Resax"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = openResax();
        // No hook is queued, because the save is expected to stop with its message before a
        // preview opens.
        window->cmdSave_Click();
        QCOMPARE(prompts.texts(), QStringList{gui::nothingChangedMessage});
        QCOMPARE(writes(*fixture.broker), 0);
        QVERIFY(parameterVersions().isEmpty());
    }

    void saveKeepsTheTextBeforeAndTheTextWritten()
    {
        test::EditorFixture fixture(QStringLiteral("Resax"));
        appState().userId = QStringLiteral("finance");
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = openResax();
        // Taken before the save so that it can be compared with the version's "before" text;
        // afterwards the broker holds the new document.
        const QString before = test::storedDocument(*fixture.broker, financeParameters);
        saveCurrency(*window, QStringLiteral("EUR"));
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Parameters saved successfully!")});
        const QList<config::FileVersion> versions = parameterVersions();
        QCOMPARE(versions.size(), 1);
        const config::FileVersion& v = versions[0];
        QCOMPARE(v.before, before);
        // The version must hold exactly what the broker stored, not a text rebuilt from the rows,
        // since Restore sends this text back as it is.
        QCOMPARE(v.written, test::storedDocument(*fixture.broker, financeParameters));
        QVERIFY(v.written.contains(QLatin1String("<Currency>EUR</Currency>")));
        QCOMPARE(v.userId, QStringLiteral("finance"));
        QCOMPARE(v.interfaceName, QStringLiteral("Resax"));
        QCOMPARE(v.fileKind, QStringLiteral("ERP parameter file"));
        QCOMPARE(v.brokerAddress, fixture.broker->address());
        QVERIFY(v.savedAt.isValid());
    }

    // A write the broker refuses keeps no version.
    void refusedWriteKeepsNoVersion()
    {
        test::EditorFixture fixture(QStringLiteral("Resax"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = openResax();
        // The start of the write statement is marked, so reading and the preview still work and
        // the refusal comes from the write.
        QVERIFY(test::markScriptError(*fixture.broker, financeWrite,
                                      QStringLiteral("Permission denied")));
        saveCurrency(*window, QStringLiteral("EUR"));
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Permission denied")});
        // A version is entered before the write begins, so an empty list here means that the
        // refusal took it out again. A crash is different: it leaves the entry in place,
        // unconfirmed.
        QVERIFY(parameterVersions().isEmpty());
    }

    // The history lists the versions newest first; Restore, after Yes, sends exactly the chosen
    // text through the normal write and reload, keeps that as a version too, and the editor
    // reads the file again. No restores nothing.
    void historyListsNewestFirstAndRestores()
    {
        test::EditorFixture fixture(QStringLiteral("Resax"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = openResax();
        saveCurrency(*window, QStringLiteral("EUR"));
        // Taken between the two saves, as the exact text the restore has to send later. The next
        // save replaces it on the broker with the USD document.
        const QString eur = test::storedDocument(*fixture.broker, financeParameters);
        saveCurrency(*window, QStringLiteral("USD"));
        // Drops the two success messages so that the counts and indexes below begin with the first
        // restore question.
        prompts.clear();

        QStringList listed;
        QString shown;
        gui::queueModalHook([&](QDialog& dialog) {
            auto& history = dynamic_cast<gui::frmHistory&>(dialog);
            auto* list = child<QTreeWidget>(history, "lstVersions");
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                listed << list->topLevelItem(i)->text(1);
            QCOMPARE(history.versions().size(), 2);
            QVERIFY(history.versions()[0].written.contains(QLatin1String("USD")));
            // Ids grow with each version, so the newer USD entry at index 0 has the larger one.
            QVERIFY(history.versions()[0].id > history.versions()[1].id);
            // Index 1 is the older version because the newest comes first. The comparison runs
            // from the broker's current text to the chosen one, which is why USD appears as
            // removed and EUR as added.
            list->setCurrentItem(list->topLevelItem(1)); // the EUR version
            history.diff()->setUnified(true);
            shown = history.diff()->shownText();
            // After No the total stays at the two writes made by the saves. The next answer is
            // queued right before its own click, so the two questions can't take each other's
            // answer.
            prompts.queueAnswer(MessageAnswer::No);
            child<QPushButton>(history, "cmdRestore")->click();
            QCOMPARE(writes(*fixture.broker), 2);
            prompts.queueAnswer(MessageAnswer::Yes);
            child<QPushButton>(history, "cmdRestore")->click();
            // Restoring adds a third version instead of moving the old one up, and the open dialog
            // already lists it.
            QCOMPARE(history.versions().size(), 3);
            child<QPushButton>(history, "cmdClose")->click();
        });
        child<QPushButton>(*window, "cmdHistory")->click();
        QCOMPARE(listed.size(), 2);
        QVERIFY2(shown.contains(QLatin1String("-    <Currency>USD</Currency>\n+    "
                                              "<Currency>EUR</Currency>")),
                 qPrintable(shown));
        // The three messages are the question answered No, the question answered Yes, and the
        // notice that the version was restored.
        QCOMPARE(prompts.messages.size(), 3);
        QCOMPARE(prompts.messages[0].buttons, MessageButtons::YesNoDefaultNo);
        QCOMPARE(prompts.messages[2].text, QStringLiteral("The version was restored."));
        const QStringList sent = fixture.broker->statements();
        // The first save already sent this same text, so the search runs from the end to find the
        // restore's write. Building the full statement checks the whole document, and the entry
        // right after it must be the reload.
        const qsizetype lastWrite = sent.lastIndexOf(
            broker::configWriteStatement(QStringLiteral("resax"), BrokerFileKind::Parameters, eur));
        QVERIFY(lastWrite > 0);
        QCOMPARE(sent[lastWrite + 1], financeReload);
        QCOMPARE(test::storedDocument(*fixture.broker, financeParameters), eur);
        QCOMPARE(parameterVersions().first().written, eur);
        // The box showed USD before the history was opened, so EUR here proves that the editor
        // read the file again after the restore.
        QCOMPARE(row(*window, QStringLiteral("Currency"))->text(), QStringLiteral("EUR"));
    }

    // A file without versions says so instead of showing its whole text as deleted; the count
    // is told in words; Enter closes, Restore takes its own click and its question focuses No.
    void versionsKeptAreCounted()
    {
        test::EditorFixture fixture(QStringLiteral("Resax"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = openResax();
        // Opens the history anew for each expected ending, so the count is read again after every
        // save. The text is captured by value for the hook.
        const auto expectCount = [&](const QString& count) {
            inHistory(*window, [count](gui::frmHistory& history) {
                const QString file = child<QLabel>(history, "lblFile")->text();
                QVERIFY2(file.endsWith(count), qPrintable(file));
                QVERIFY(child<QPushButton>(history, "cmdClose")->isDefault());
                // Push buttons in a QDialog are auto-default unless told otherwise, so a focused
                // Restore would react to Enter. Close must be the default and Restore must have
                // this switched off.
                QVERIFY(!child<QPushButton>(history, "cmdRestore")->autoDefault());
                // These checks apply to the first of the three openings, before anything has been
                // saved. An empty comparison is required there because the current document set
                // against nothing would look wholly deleted.
                if (history.versions().isEmpty()) {
                    QVERIFY(!child<QPushButton>(history, "cmdRestore")->isEnabled());
                    QVERIFY2(history.diff()->summary().startsWith(QLatin1String("No versions kept yet")),
                             qPrintable(history.diff()->summary()));
                    QCOMPARE(history.diff()->shownText(), QString());
                }
            });
        };
        expectCount(QStringLiteral(": no versions kept yet."));
        saveCurrency(*window, QStringLiteral("EUR"));
        expectCount(QStringLiteral(": 1 version kept."));
        saveCurrency(*window, QStringLiteral("USD"));
        expectCount(QStringLiteral(": 2 versions kept, newest first."));
    }

    // A history or a broker text that cannot be read is told, and Restore is not offered.
    void failedReadsAreToldAndOfferNoRestore_data()
    {
        QTest::addColumn<bool>("historyFails");
        QTest::newRow("the history") << true;
        QTest::newRow("the broker's current text") << false;
    }
    void failedReadsAreToldAndOfferNoRestore()
    {
        QFETCH(bool, historyFails);
        test::EditorFixture fixture(QStringLiteral("Resax"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = openResax();
        // A version is saved first so that there is something to restore; a disabled button then
        // comes from the failed read and not from an empty history.
        saveCurrency(*window, QStringLiteral("EUR"));
        prompts.clear();
        QTemporaryDir dir;
        // The path override outlasts this test, so the former path is remembered here and put back
        // after the dialog closes. Otherwise later tests would open the blocked path.
        const QString kept = config::HistoryStore::defaultPath();
        if (historyFails) { // a folder where the file should be
            const QString blocked = dir.filePath(QStringLiteral("history.db"));
            QVERIFY(QDir().mkpath(blocked));
            config::HistoryStore::overridePathForTesting(blocked);
        }
        else
            QVERIFY(test::markScriptError(*fixture.broker,
                                          QStringLiteral("\\CRVFinance\\GlobalScripts\\readConfigFile.run(1)"),
                                          QStringLiteral("The share is offline")));
        // Both causes lead to the same state in the dialog: the failure flag set, Restore disabled
        // and the reason in the summary. They differ in the message, which is the broker's own
        // text when its read fails.
        inHistory(*window, [&](gui::frmHistory& history) {
            QVERIFY(history.readFailed());
            QVERIFY(!child<QPushButton>(history, "cmdRestore")->isEnabled());
            QVERIFY2(history.diff()->summary().contains(QLatin1String("could not be read")),
                     qPrintable(history.diff()->summary()));
        });
        config::HistoryStore::overridePathForTesting(kept);
        QCOMPARE(prompts.messages.size(), 1);
        if (historyFails)
            QVERIFY2(prompts.messages[0].text.startsWith(QLatin1String("The history of broker files")),
                     qPrintable(prompts.messages[0].text));
        else
            QCOMPARE(prompts.messages[0].text, QStringLiteral("The share is offline"));
    }

    // The broker stored the file and only its reload failed: one message says it was saved and
    // why the reload failed, and the version stays.
    void storedWriteWhoseReloadFailedKeepsItsVersion()
    {
        test::EditorFixture fixture(QStringLiteral("Resax"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = openResax();
        // Marks the reload alone, so the write before it succeeds and the broker holds the new
        // document.
        QVERIFY(test::markScriptError(*fixture.broker, financeReload,
                                      QStringLiteral("The parameter cache is locked")));
        saveCurrency(*window, QStringLiteral("EUR"));
        QCOMPARE(prompts.texts(),
                 QStringList{QStringLiteral("The ERP parameter file was saved on the Broker server, "
                                            "but the broker could not reload it: The parameter "
                                            "cache is locked")});
        const QList<config::FileVersion> versions = parameterVersions();
        QCOMPARE(versions.size(), 1);
        // Confirmed means that the broker stored the file, whatever happened to the reload.
        // Treating this like a refused write would lose the version of a document that is really
        // in place.
        QVERIFY(versions[0].confirmed);
        QCOMPARE(versions[0].written, test::storedDocument(*fixture.broker, financeParameters));
        QVERIFY(versions[0].written.contains(QLatin1String("<Currency>EUR</Currency>")));
    }

    // The version is kept before the write, unconfirmed, and confirmed once the broker stored
    // the file: a program that ends during the write leaves it unconfirmed.
    void versionIsConfirmedOnlyAfterTheWrite()
    {
        test::EditorFixture fixture(QStringLiteral("Resax"));
        test::ScriptedPrompter prompts;
        const QString before = test::storedDocument(*fixture.broker, financeParameters);
        // One added newline is enough to make a different text, and it leaves the XML content as
        // it was.
        const QString text = before + QStringLiteral("\n");
        const QString password = appState().brokerPassword;
        appState().brokerPassword.clear(); // the write asks for it: the version exists by then
        QList<config::FileVersion> duringTheWrite;
        // Runs in the middle of the write, which makes it the place to look at the history between
        // the entry and its confirmation. It puts the password back and returns true so that the
        // write goes on and can succeed.
        prompts.onConnectionParameters = [&] {
            duringTheWrite = parameterVersions();
            appState().brokerPassword = password;
            return true;
        };
        const broker::BrokerFileInterface files(QStringLiteral("resax"));
        const config::WriteResult result =
            config::writeKeepingHistory(BrokerFileKind::Parameters, before, text);
        QCOMPARE(result.outcome, config::WriteOutcome::Written);
        QCOMPARE(duringTheWrite.size(), 1);
        QVERIFY(!duringTheWrite[0].confirmed);
        QCOMPARE(duringTheWrite[0].written, text);
        // Still one version: confirming changes the existing entry and doesn't add a second one.
        QCOMPARE(parameterVersions().size(), 1);
        QVERIFY(parameterVersions()[0].confirmed);
    }

    // Run only as the child of killedSaveLeavesAVersionNotWritten: a save of the Resax
    // parameters against the broker named in the environment, which the parent kills.
    void childSaveThatIsKilled()
    {
        // Expects five parts joined by '|': host, port, user, password and history path, in the
        // order the parent joins them. Splitting an unset variable gives a single empty part, so
        // an ordinary run of this program skips the test. No part may contain the separator
        // itself.
        const QStringList broker = qEnvironmentVariable("KESTRO_TEST_KILLED_SAVE").split('|');
        if (broker.size() != 5)
            QSKIP("run as the child of killedSaveLeavesAVersionNotWritten");
        // Points the child at the parent's history, and must precede the write, or the parent
        // would wait for a version kept elsewhere.
        config::HistoryStore::overridePathForTesting(broker[4]);
        appState() = ApplicationState{};
        appState().interfaceName = QStringLiteral("Resax");
        appState().brokerServer = broker[0];
        appState().brokerPort = broker[1];
        appState().brokerUserId = broker[2];
        appState().brokerPassword = broker[3];
        const broker::BrokerFileInterface files(QStringLiteral("resax"));
        // Stays inside this call while the broker is stopped, until the parent kills the process.
        // "<never/>" is a text the broker is not meant to receive, so the parent can recognise it
        // in the history.
        config::writeKeepingHistory(BrokerFileKind::Parameters, QStringLiteral("<before/>"),
                                    QStringLiteral("<never/>"));
    }

    // kill -9 during a Save: the version kept before the write stays, marked as not written.
    void killedSaveLeavesAVersionNotWritten()
    {
        test::EditorFixture fixture(QStringLiteral("Resax"));
        test::ScriptedPrompter prompts;
        const QString before = test::storedDocument(*fixture.broker, financeParameters);
        // The broker is stopped, so the save waits in its conversation once the version is kept.
        const qint64 brokerPid = fixture.broker->process().processId();
        // SIGSTOP freezes the broker without ending it or closing its connections, so the child
        // waits for a reply instead of getting an error, which would end the save in the ordinary
        // way.
        QVERIFY(::kill(pid_t(brokerPid), SIGSTOP) == 0);
        // Also runs when a failed check returns early, so the broker isn't left frozen. Guards are
        // released in reverse order: the child is killed first and the broker resumed after that,
        // which keeps the child from finishing its write.
        const auto resumeBroker = qScopeGuard([brokerPid] { ::kill(pid_t(brokerPid), SIGCONT); });
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KESTRO_TEST_KILLED_SAVE"),
                           QStringList{fixture.broker->host(), fixture.broker->port(),
                                       fixture.broker->user(), fixture.broker->password(),
                                       config::HistoryStore::defaultPath()}
                               .join('|'));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same test program with one function name as its argument, which makes Qt
        // Test run that function alone.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("childSaveThatIsKilled")});
        QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
        const auto stopChild = qScopeGuard([&child] {
            child.kill();
            child.waitForFinished(5000);
        });
        QElapsedTimer waited;
        waited.start();
        QList<config::FileVersion> versions;
        // Ends as soon as a version appears, after 10 s, or when the child stops by itself.
        // qWait() keeps events running between the looks, which lets the process state be updated.
        while (versions.isEmpty() && waited.elapsed() < 10000 &&
               child.state() == QProcess::Running) {
            QTest::qWait(20);
            versions = parameterVersions();
        }
        QVERIFY2(!versions.isEmpty(), "the child kept no version within 10 s");
        // The child must still be running once its version is visible; had it finished, the kill
        // below would test nothing.
        QCOMPARE(child.state(), QProcess::Running);
        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // Read again after the child's death, to show that the entry survives the kill and is
        // still unconfirmed. A process killed by a signal is reported by QProcess as CrashExit.
        versions = parameterVersions();
        QCOMPARE(versions.size(), 1);
        QVERIFY(!versions[0].confirmed);
        QCOMPARE(versions[0].written, QStringLiteral("<never/>"));
        QCOMPARE(test::storedDocument(*fixture.broker, financeParameters), before);
    }

    // A version whose write never finished shows as not written; its text is not offered for
    // restoring as something the broker held, the text before it is.
    void unconfirmedVersionShowsAsNotWritten()
    {
        test::EditorFixture fixture(QStringLiteral("Resax"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = openResax();
        const QString current = test::storedDocument(*fixture.broker, financeParameters);
        {
            const broker::BrokerFileInterface files(QStringLiteral("resax"));
            // Enters by hand what a killed save leaves behind: the broker's current document as
            // the text before, "<never/>" as the written text, and false for confirmed. The 10 is
            // the number of versions to keep.
            config::HistoryStore().add({0, config::brokerFileKey(BrokerFileKind::Parameters),
                                        QDateTime::currentDateTime(), "u", "Resax",
                                        "ERP parameter file", fixture.broker->address(), current,
                                        QStringLiteral("<never/>"), false},
                                       10);
        }
        inHistory(*window, [](gui::frmHistory& history) {
            auto* list = child<QTreeWidget>(history, "lstVersions");
            QCOMPARE(list->topLevelItemCount(), 1);
            QCOMPARE(list->topLevelItem(0)->text(5), QStringLiteral("not written"));
            // Index 0 of this box is the written text and index 1 the text before it. The first
            // can't be restored here as its write was not confirmed, while the second was held by
            // the broker, so switching sides enables Restore.
            auto* side = child<QComboBox>(history, "cmbSide");
            QCOMPARE(side->currentIndex(), 0);
            QVERIFY(!child<QPushButton>(history, "cmdRestore")->isEnabled());
            QVERIFY2(history.diff()->summary().contains(QLatin1String("(not written)")),
                     qPrintable(history.diff()->summary()));
            side->setCurrentIndex(1);
            QVERIFY(child<QPushButton>(history, "cmdRestore")->isEnabled());
        });
        QVERIFY(prompts.messages.isEmpty());
    }

    // The history holds documents with connection strings: the operator's alone. A file made
    // before with wider rights is narrowed; a folder the console did not make is not its to
    // change.
    void historyFileIsTheOperatorsAlone_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("new") << false;
        QTest::newRow("made before, readable by all") << true;
    }
    void historyFileIsTheOperatorsAlone()
    {
        QFETCH(bool, existed);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        const QString path = folder + QStringLiteral("/history.db");
        // Prepares a file with mode 0644 in a folder with mode 0755, both readable by everyone, so
        // the checks below can tell narrowing from rights that were already tight.
        if (existed) {
            QVERIFY(QDir().mkpath(folder));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadGroup |
                                                      QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther));
        }
        {
            // The block closes the store before the modes are read.
            config::HistoryStore store(path);
            store.add({0, "k", QDateTime::currentDateTime(), "u", "Resax", "", "", "b", "t", true}, 3);
        }
        // Keeps the nine permission bits and drops the file type. A failed stat gives -1, which
        // matches no expected mode, so a missing file fails the comparison.
        const auto mode = [](const QString& name) {
            struct stat info {};
            return ::stat(QFile::encodeName(name).constData(), &info) == 0 ? int(info.st_mode & 0777)
                                                                          : -1;
        };
        QCOMPARE(mode(path), 0600);
        // The folder the console made is narrowed; one it found is left as it was.
        QCOMPARE(mode(folder), existed ? 0755 : 0700);
    }

    void keepsTheNewestUpToTheLimitAndSurvivesARestart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.db"));
        const QString key = QStringLiteral("127.0.0.1:1|\\CRVFinance\\GlobalScripts\\writeParamFile");
        const QString other = QStringLiteral("127.0.0.1:2|\\CRVFinance\\GlobalScripts\\writeParamFile");
        {
            config::HistoryStore store(path);
            // Five versions against a limit of 3: adding "text 4" pushes out "text 1", and "text
            // 5" pushes out "text 2". What is left reads 5, 4, 3 with the newest first.
            for (int i = 1; i <= 5; ++i)
                store.add({0, key, QDateTime::currentDateTime(), "u", "Resax", "ERP parameter file",
                           "127.0.0.1:1", QStringLiteral("before %1").arg(i),
                           QStringLiteral("text %1").arg(i), true},
                          3);
            // The two keys differ in the port alone. This sixth entry must neither push out one of
            // the first key's three nor be counted with them, so the limit applies to each key
            // separately.
            store.add({0, other, QDateTime::currentDateTime(), "u", "Resax", "", "", "b", "t", true}, 3);
        }
        // The first store was destroyed with its block, so this one sees only what reached the
        // file, as after a restart.
        config::HistoryStore reopened(path);
        QStringList written;
        for (const config::FileVersion& v : reopened.versions(key))
            written << v.written;
        QCOMPARE(written, (QStringList{"text 5", "text 4", "text 3"}));
        QCOMPARE(reopened.versions(other).size(), 1);
        QCOMPARE(reopened.versions(key).first().before, QStringLiteral("before 5"));
    }

    void theLimitIsASetting()
    {
        test::EditorFixture fixture(QStringLiteral("Resax"));
        test::ScriptedPrompter prompts;
        const int kept = settings().historyVersions;
        // Set before the saves because each save trims the history to the current setting. With 2,
        // the third save drops the EUR version and leaves NOK and USD.
        settings().historyVersions = 2;
        const QPointer<frmERPParams> window = openResax();
        for (const char* currency : {"EUR", "USD", "NOK"})
            saveCurrency(*window, QLatin1String(currency));
        // Put back before the checks, since a failing check returns at once and would leave the
        // limit at 2 for the tests that follow.
        settings().historyVersions = kept;
        const QList<config::FileVersion> versions = parameterVersions();
        QCOMPARE(versions.size(), 2);
        QVERIFY(versions[0].written.contains(QLatin1String("NOK")));
        QVERIFY(versions[1].written.contains(QLatin1String("USD")));
    }
};

KESTRO_GUI_TEST_MAIN(tst_History)
#include "tst_history.moc"
