/*
 * Reads and writes the broker's configuration documents through accessBrokerFile, and looks up the
 * event database's connection string in them. The interface name in the global appState() decides
 * which script statement is sent, so useInterface() has to run before the call under test. Results
 * are checked against the statements the broker logged, the document in its state folder and the
 * messages ScriptedPrompter caught. Failures are arranged beforehand by marking a script in the
 * broker's tree or by storing an unsuitable document directly.
 */
#include "BrokerFileState.h"
#include "broker/BrokerFiles.h"
#include "broker/CoveredInterfaces.h"
#include "broker/Runner.h"
#include "base/ApplicationState.h"
#include "support/DevBroker.h"
#include "support/ScriptedPrompter.h"
#include "support/TestMain.h"

using namespace kestro;
using namespace kestro::broker;

namespace {
// The data tables hold plain bools, which spares the broker's enums a metatype declaration. These
// two helpers translate them at the call.
BrokerFileKind kindOf(bool parameterFile)
{
    return parameterFile ? BrokerFileKind::Parameters : BrokerFileKind::Configuration;
}
BrokerFileAccess accessOf(bool write)
{
    return write ? BrokerFileAccess::Write : BrokerFileAccess::Read;
}

// A document with a CR LF pair, a tab, a lone LF, backslashes and double quotes in an attribute.
const QString document = QStringLiteral("<?xml version=\"1.0\"?>\r\n<Cfg note='say \"hi\"'>\r\n"
                                        "\t<Path>D:\\Broker\\x</Path>\n</Cfg>");
// The same, as it must stand between the write script's double quotes.
const QString escapedDocument =
    QStringLiteral(R"(<?xml version=\"1.0\"?><Cfg note='say \"hi\"'><Path>D:\\Broker\\x</Path>)") +
    QStringLiteral("\n</Cfg>");
// What the broker stores: the pair and the tab are gone, everything else is as typed.
const QString storedText = QStringLiteral("<?xml version=\"1.0\"?><Cfg note='say \"hi\"'>"
                                          "<Path>D:\\Broker\\x</Path>\n</Cfg>");
} // namespace

class BrokerFilesTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::DevBroker> m_broker;

    // Replaces the whole state, then lets the broker fill in its connection values. A test that
    // needs a special password or location must set it after this call, or it is lost.
    void useInterface(const QString& name)
    {
        appState() = ApplicationState{};
        appState().interfaceName = name;
        m_broker->applyToState();
    }

private Q_SLOTS:
    void init()
    {
        m_broker = std::make_unique<test::DevBroker>();
        QVERIFY2(m_broker->isRunning(), qPrintable(m_broker->errorText()));
        // The default for tests that name no interface; their expected statements and files are
        // therefore those of \CRVWMS and fidaware-config.xml.
        useInterface(QStringLiteral("fidaware"));
    }
    void cleanup() { m_broker.reset(); }

    // Resax, Lon, EPOS, Twin and the finance group share two finance documents. There and for
    // Alcoa the argument of run() picks the document, 1 for parameters and 2 for configuration.
    // The other interfaces have a single document and call run() without an argument.
    void readSendsTheInterfacesReadStatement_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<bool>("parameterFile");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("file");
        const QString financeParams =
            QStringLiteral(R"(\CRVFinance\GlobalScripts\readConfigFile.run(1))");
        const QString financeConfig =
            QStringLiteral(R"(\CRVFinance\GlobalScripts\readConfigFile.run(2))");
        QTest::newRow("Resax parameters")
            << "Resax" << true << financeParams << "finance-parameters.xml";
        QTest::newRow("Lon configuration")
            << "Lon" << false << financeConfig << "finance-config.xml";
        QTest::newRow("EPOS parameters")
            << "EPOS" << true << financeParams << "finance-parameters.xml";
        QTest::newRow("Twin configuration")
            << "Twin" << false << financeConfig << "finance-config.xml";
        QTest::newRow("finance group, parameters")
            << "Finance" << true << financeParams << "finance-parameters.xml";
        QTest::newRow("finance group, configuration")
            << "Finance" << false << financeConfig << "finance-config.xml";
        QTest::newRow("ProduktGuiden")
            << "ProduktGuiden" << false << R"(\CRVProduktGuiden\GlobalScripts\readConfigFile.run())"
            << "produktguiden-config.xml";
        // Asks for parameters and still expects the configuration document, since this interface
        // has only one.
        QTest::newRow("Fidaware, either kind")
            << "Fidaware" << true << R"(\CRVWMS\GlobalScripts\readConfigFile.run())"
            << "fidaware-config.xml";
        QTest::newRow("ESCON") << "ESCON" << false
                               << R"(\CRVESCON\GlobalScripts\readConfigFile.run())"
                               << "escon-config.xml";
        QTest::newRow("Alcoa parameters")
            << "Alcoa" << true << R"(\CRVAlcoa\GlobalScripts\readConfigFile.run(1))"
            << "alcoa-parameters.xml";
        QTest::newRow("Alcoa configuration")
            << "Alcoa" << false << R"(\CRVAlcoa\GlobalScripts\readConfigFile.run(2))"
            << "alcoa-config.xml";
        // The one interface here whose script lies under Common and not under GlobalScripts.
        QTest::newRow("EDIMAN") << "EDIMAN" << false << R"(\CRVEDI\Common\readConfigFile.run())"
                                << "ediman-config.xml";
    }
    void readSendsTheInterfacesReadStatement()
    {
        QFETCH(QString, interfaceName);
        QFETCH(bool, parameterFile);
        QFETCH(QString, statement);
        QFETCH(QString, file);
        useInterface(interfaceName);
        test::ScriptedPrompter prompts;
        const BrokerFileAnswer answer =
            accessBrokerFile(kindOf(parameterFile), BrokerFileAccess::Read);
        // Comparing the whole list also proves that a read sends one statement and no reload.
        QCOMPARE(m_broker->statements(), QStringList{statement});
        QVERIFY(answer.succeeded());
        // storedDocument() returns an empty string when the file cannot be opened, so without this
        // check two empty texts would pass as equal.
        QVERIFY(!answer.text.isEmpty());
        QCOMPARE(answer.text, test::storedDocument(*m_broker, file));
        QVERIFY(prompts.messages.isEmpty());
    }

    // The prefix column ends at the opening quote of the script's argument; the test adds the
    // escaped document and the closing part. Names are spelled here in other cases than in the
    // read table, such as "finance" and "alcoa", and must lead to the same files.
    void writeSendsTheEscapedDocumentThenTheReload_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<bool>("parameterFile");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("reload");
        QTest::addColumn<QString>("file");
        const QString financeParamsReload =
            QStringLiteral(R"(\CRVFinance\GlobalObjects\ParameterFile\getFinanceParameters.run())");
        const QString financeConfigReload = QStringLiteral(
            R"(\CRVFinance\GlobalObjects\ConfigurationParameters\getFinanceConfigParams.run())");
        QTest::newRow("Resax parameters")
            << "Resax" << true << "\\CRVFinance\\GlobalScripts\\writeParamFile.run(\""
            << financeParamsReload << "finance-parameters.xml";
        QTest::newRow("EPOS configuration")
            << "EPOS" << false << "\\CRVFinance\\GlobalScripts\\writeConfigFile.run(\""
            << financeConfigReload << "finance-config.xml";
        QTest::newRow("finance group, configuration")
            << "finance" << false << "\\CRVFinance\\GlobalScripts\\writeConfigFile.run(\""
            << financeConfigReload << "finance-config.xml";
        QTest::newRow("ProduktGuiden")
            << "ProduktGuiden" << false
            << "\\CRVProduktGuiden\\GlobalScripts\\writeConfigFile.run(\""
            << R"(\CRVProduktGuiden\GlobalObjects\ConfigurationParameters\getConfigParameters.run())"
            << "produktguiden-config.xml";
        QTest::newRow("Fidaware")
            << "fidaware" << false << "\\CRVWMS\\GlobalScripts\\writeConfigFile.run(\""
            << R"(\CRVWMS\GlobalObjects\ConfigurationParameters\getConfigParameters.run())"
            << "fidaware-config.xml";
        QTest::newRow("ESCON")
            << "escon" << false << "\\CRVESCON\\GlobalScripts\\writeConfigFile.run(\""
            << R"(\CRVESCON\GlobalObjects\ConfigurationParameters\getConfigParameters.run())"
            << "escon-config.xml";
        // The document goes to Alcoa's own file, while the reload is the script of the finance
        // parameters.
        QTest::newRow("Alcoa parameters reload the finance parameters")
            << "alcoa" << true << "\\CRVAlcoa\\GlobalScripts\\writeParamFile.run(\""
            << financeParamsReload << "alcoa-parameters.xml";
        // The test still expects two statements for this row and compares the second with the
        // reload column, as it does for EDIMAN.
        QTest::newRow("Alcoa configuration has no reload")
            << "alcoa" << false << "\\CRVAlcoa\\GlobalScripts\\writeConfigFile.run(\""
            << ""
            << "alcoa-config.xml";
        QTest::newRow("EDIMAN has no reload")
            << "ediman" << false << "\\CRVEDI\\Common\\writeConfigFile.run(\""
            << ""
            << "ediman-config.xml";
    }
    void writeSendsTheEscapedDocumentThenTheReload()
    {
        QFETCH(QString, interfaceName);
        QFETCH(bool, parameterFile);
        QFETCH(QString, prefix);
        QFETCH(QString, reload);
        QFETCH(QString, file);
        useInterface(interfaceName);
        test::ScriptedPrompter prompts;
        const BrokerFileAnswer answer =
            accessBrokerFile(kindOf(parameterFile), BrokerFileAccess::Write, document);
        const QStringList sent = m_broker->statements();
        // Checked first, because a shorter list would make the index accesses below run past its
        // end.
        QCOMPARE(sent.size(), 2);
        // The document has to arrive as one quoted script argument. Each quote and backslash
        // inside it gains a backslash, so D:\Broker\x travels as D:\\Broker\\x and an inner quote
        // cannot end the argument early.
        QCOMPARE(sent[0], prefix + escapedDocument + QStringLiteral("\")"));
        QCOMPARE(sent[1], reload);
        QVERIFY(answer.succeeded());
        QVERIFY(prompts.messages.isEmpty());
        // Compared with storedText and not with document: the added backslashes are undone on the
        // broker's side, but the removed line breaks and the tab do not come back.
        QCOMPARE(test::storedDocument(*m_broker, file), storedText);
    }

    void cancelledConnectionWindowSendsNothing_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void cancelledConnectionWindowSendsNothing()
    {
        QFETCH(bool, write);
        test::ScriptedPrompter prompts;
        // An empty password makes the connection window open before any logon, and the hook below
        // answers it with cancel.
        appState().brokerPassword.clear();
        prompts.onConnectionParameters = [] { return false; };
        const BrokerFileAnswer answer = accessBrokerFile(
            BrokerFileKind::Configuration, accessOf(write), write ? document : QString());
        QCOMPARE(prompts.connectionParameterWindows, 1);
        // Cancelling is the user's own choice, so it comes back as NotSent and no message is
        // shown.
        QCOMPARE(answer.outcome, BrokerFileOutcome::NotSent);
        QVERIFY(answer.text.isEmpty());
        QVERIFY(m_broker->statements().isEmpty());
        QVERIFY(prompts.messages.isEmpty());
    }

    // "All" is a group without a document of its own. This is found out before a connection is
    // needed, so no connection window opens, but the user is told why nothing happened.
    void groupAllHasNoFileAndSendsNothing()
    {
        useInterface(QStringLiteral("All"));
        test::ScriptedPrompter prompts;
        const BrokerFileAnswer answer =
            accessBrokerFile(BrokerFileKind::Parameters, BrokerFileAccess::Read);
        QCOMPARE(answer.outcome, BrokerFileOutcome::NotSent);
        // Comparing the complete list of texts also ensures that messages[0] exists for the next
        // check.
        QCOMPARE(prompts.texts(), QStringList{noOwnBrokerFilesMessage(QStringLiteral("All"))});
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Velk"));
        QCOMPARE(prompts.connectionParameterWindows, 0);
        QVERIFY(m_broker->statements().isEmpty());
    }

    void refusedLogonIsToldAndAsksForParameters()
    {
        test::ScriptedPrompter prompts;
        appState().brokerPassword = QStringLiteral("wrong");
        const BrokerFileAnswer answer =
            accessBrokerFile(BrokerFileKind::Configuration, BrokerFileAccess::Read);
        // Here a refused logon counts as Failed, while startProcess has a kind of its own for it.
        // The window opens once, but no second attempt follows in this call.
        QCOMPARE(answer.outcome, BrokerFileOutcome::Failed);
        QVERIFY(answer.text.isEmpty());
        QCOMPARE(prompts.texts(), QStringList{refusedLoginMessage});
        QCOMPARE(prompts.messages[0].icon, MessageIcon::Error);
        QCOMPARE(prompts.connectionParameterWindows, 1);
        QVERIFY(m_broker->statements().isEmpty());
    }

    void scriptErrorIsToldByItsDescription_data()
    {
        QTest::addColumn<QString>("failingStatement");
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << R"(\CRVWMS\GlobalScripts\readConfigFile.run())" << false;
        // markScript() compares this text for equality with a script's "statement" in tree.json.
        // It must therefore stop at the opening quote like the entry there, without a document
        // behind it.
        QTest::newRow("write") << "\\CRVWMS\\GlobalScripts\\writeConfigFile.run(\"" << true;
    }
    void scriptErrorIsToldByItsDescription()
    {
        QFETCH(QString, failingStatement);
        QFETCH(bool, write);
        // Taken before the access, so that the last check can show that the failed script left the
        // document alone.
        const QString before =
            test::storedDocument(*m_broker, QStringLiteral("fidaware-config.xml"));
        QVERIFY(test::markScriptError(*m_broker, failingStatement,
                                      QStringLiteral("The disk D: is full")));
        test::ScriptedPrompter prompts;
        const BrokerFileAnswer answer = accessBrokerFile(
            BrokerFileKind::Configuration, accessOf(write), write ? document : QString());
        QCOMPARE(answer.outcome, BrokerFileOutcome::Failed);
        QVERIFY(!answer.stored());
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("The disk D: is full")});
        // A script's own error text is shown without an icon, unlike the refused logon, which
        // carries the Error icon.
        QCOMPARE(prompts.messages[0].icon, MessageIcon::None);
        QCOMPARE(test::storedDocument(*m_broker, QStringLiteral("fidaware-config.xml")), before);
    }

    // The file was stored, only the reload after it failed: that is its own outcome, carrying
    // the reason, and nothing is told here (the caller tells it once, as a save).
    void reloadFailureAfterAStoredWrite()
    {
        // Only the reload script is marked, so the write before it succeeds and the failure falls
        // between storing and reloading.
        QVERIFY(test::markScriptError(
            *m_broker,
            QStringLiteral(R"(\CRVWMS\GlobalObjects\ConfigurationParameters\getConfigParameters.run())"),
            QStringLiteral("The disk D: is full")));
        test::ScriptedPrompter prompts;
        const BrokerFileAnswer answer =
            accessBrokerFile(BrokerFileKind::Configuration, BrokerFileAccess::Write, document);
        QCOMPARE(answer.outcome, BrokerFileOutcome::ReloadFailed);
        // stored() is what separates this case from Failed: the new document is in place although
        // the call did not fully succeed.
        QVERIFY(answer.stored());
        // The reason travels in reloadFailure, so that the caller can word its own message.
        QCOMPARE(answer.reloadFailure, QStringLiteral("The disk D: is full"));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(test::storedDocument(*m_broker, QStringLiteral("fidaware-config.xml")), storedText);
    }

    // A write script that reports its failure answers "0" and leaves failure texts: the write is
    // a failure, told by those texts, and the broker is not asked to reload the file.
    void writeReportedAsFailedIsAFailure()
    {
        // Kept for the final comparison, since a write reported as failed must leave the old
        // document in place.
        const QString before =
            test::storedDocument(*m_broker, QStringLiteral("fidaware-config.xml"));
        QVERIFY(test::markScriptFailing(
            *m_broker, QStringLiteral("\\CRVWMS\\GlobalScripts\\writeConfigFile.run(\""),
            QStringLiteral("the file is locked")));
        test::ScriptedPrompter prompts;
        const BrokerFileAnswer answer =
            accessBrokerFile(BrokerFileKind::Configuration, BrokerFileAccess::Write, document);
        QCOMPARE(answer.outcome, BrokerFileOutcome::Failed);
        // The script itself ran, so its raw answer is still handed back along with the failure.
        QCOMPARE(answer.text, QStringLiteral("0"));
        QCOMPARE(prompts.messages.size(), 1);
        // Only the end of the message is fixed; what stands before " EXP " is not checked.
        QVERIFY2(prompts.messages[0].text.endsWith(QLatin1String(" EXP the file is locked")),
                 qPrintable(prompts.messages[0].text));
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Velk"));
        // One statement instead of the usual two, which shows that the reload was left out.
        QCOMPARE(m_broker->statements().size(), 1);
        QCOMPARE(test::storedDocument(*m_broker, QStringLiteral("fidaware-config.xml")), before);
    }

    void eventDbConnectionStringByInterface_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        // The one row that expects the DSNPG element. All rows store the same document, so only
        // the interface name decides which element is used.
        QTest::newRow("ProduktGuiden takes DSNPG") << "ProduktGuiden"
                                                   << "produktguiden-config.xml"
                                                   << "pg text";
        QTest::newRow("ESCON takes DSN") << "escon"
                                         << "escon-config.xml"
                                         << "dsn text";
        // EPOS has no configuration document of its own, so the text is stored in the shared
        // finance one.
        QTest::newRow("EPOS takes DSN") << "EPOS"
                                        << "finance-config.xml"
                                        << "dsn text";
    }
    void eventDbConnectionStringByInterface()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        useInterface(interfaceName);
        // The document holds two DSN elements, one nested in Section and one directly under the
        // root. The expected "dsn text" is the nested one, so the first in document order counts,
        // whatever its depth. "later" must not be returned.
        QVERIFY(test::storeDocument(
            *m_broker, file,
            QStringLiteral("<?xml version=\"1.0\"?><Cfg><DSNPG>pg text</DSNPG>"
                           "<Section><DSN>dsn text</DSN></Section><DSN>later</DSN></Cfg>")));
        test::ScriptedPrompter prompts;
        QCOMPARE(eventDbConnectionString(), expected);
        QVERIFY(prompts.messages.isEmpty());
    }

    // "all" has no file of its own: the covered interfaces' configuration files are read in turn
    // (Fidaware's first) and the first that names an event database serves, without a message.
    void allTakesTheFirstConfigurationThatNamesTheEventDatabase()
    {
        useInterface(QStringLiteral("all"));
        // Set after useInterface(), which would otherwise reset it.
        appState().location = QStringLiteral("Sweden");
        // Well-formed but without a DSN element. For a login to this interface alone that is worth
        // a message, as eventDbConnectionStringProblemsAreTold() shows, but here the search moves
        // on silently.
        QVERIFY(test::storeDocument(*m_broker, QStringLiteral("fidaware-config.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?><Cfg/>")));
        QVERIFY(test::storeDocument(
            *m_broker, QStringLiteral("escon-config.xml"),
            QStringLiteral("<?xml version=\"1.0\"?><Cfg><DSN>sqlite:/events.db</DSN></Cfg>")));
        test::ScriptedPrompter prompts;
        QCOMPARE(eventDbConnectionString(), QStringLiteral("sqlite:/events.db"));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join('|')));
        // The exact list fixes the order and also shows that reading stops at the first hit, with
        // no statement after ESCON's.
        QCOMPARE(m_broker->statements(),
                 (QStringList{QStringLiteral("\\CRVWMS\\GlobalScripts\\readConfigFile.run()"),
                              QStringLiteral("\\CRVESCON\\GlobalScripts\\readConfigFile.run()")}));
    }

    // A group login's ERP parameter sets live in their interfaces' parameter files; a login of
    // one interface keeps its own file.
    void parameterFileOfAParameterSet_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("file");
        QTest::newRow("all, alcoa") << "all" << "alcoa" << "alcoa";
        // The name of a set need not equal that of its interface: EPOSBankTrans belongs to epos.
        // The results are expected in lower case.
        QTest::newRow("all, EPOS bank transactions") << "all" << "EPOSBankTrans" << "epos";
        QTest::newRow("finance, lon") << "finance" << "lon" << "lon";
        // The set is ignored for a login of one interface, so "alcoa" has no effect and "Lon"
        // comes back as "lon".
        QTest::newRow("lon keeps its own") << "Lon" << "alcoa" << "lon";
    }
    void parameterFileOfAParameterSet()
    {
        QFETCH(QString, login);
        QFETCH(QString, set);
        QFETCH(QString, file);
        // A plain mapping from two names to one, which needs neither a logon nor a statement.
        QCOMPARE(parameterFileInterface(login, set), file);
    }

    void eventDbConnectionStringProblemsAreTold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("messageStart");
        // The closing tag of Cfg is missing. Only the start of the message is given, because the
        // detail that follows it is not fixed here.
        QTest::newRow("not well-formed") << "<Cfg><DSN>x</DSN>"
                                         << "The broker configuration file could not be read: ";
        QTest::newRow("no DSN element") << "<Cfg><DSNPG>x</DSNPG></Cfg>"
                                        << "The broker configuration file has no \"DSN\" element.";
        // A row without a message start expects no message at all; the test branches on that
        // below.
        QTest::newRow("empty file") << ""
                                    << "";
    }
    void eventDbConnectionStringProblemsAreTold()
    {
        QFETCH(QString, text);
        QFETCH(QString, messageStart);
        // Written straight into the broker's folder and not through its write script, so the
        // broken text arrives exactly as given.
        QVERIFY(test::storeDocument(*m_broker, QStringLiteral("fidaware-config.xml"), text));
        test::ScriptedPrompter prompts;
        // Each of these problems yields an empty string, so a caller can tell them from a found
        // connection without looking at the messages.
        QCOMPARE(eventDbConnectionString(), QString());
        if (messageStart.isEmpty()) {
            QVERIFY(prompts.messages.isEmpty());
        } else {
            QCOMPARE(prompts.messages.size(), 1);
            QVERIFY2(prompts.messages[0].text.startsWith(messageStart),
                     qPrintable(prompts.messages[0].text));
        }
    }
};

KESTRO_TEST_MAIN(BrokerFilesTest)
#include "tst_brokerfiles.moc"
