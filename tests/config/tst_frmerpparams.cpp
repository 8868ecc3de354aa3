#include "BrokerFileState.h"
#include "EditorFixture.h"
#include "config/ErpLayout.h"
#include "config/gui/frmERPParams.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QDomElement>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

using kestro::test::child;

using namespace kestro;
using kestro::gui::frmERPParams;

namespace {
const QString financeParameters = QStringLiteral("finance-parameters.xml");
const QString financeRead = QStringLiteral("\\CRVFinance\\GlobalScripts\\readConfigFile.run(1)");
const QString financeWrite = QStringLiteral("\\CRVFinance\\GlobalScripts\\writeParamFile.run(\"");
const QString financeReload =
    QStringLiteral("\\CRVFinance\\GlobalObjects\\ParameterFile\\getFinanceParameters.run()");
const QString savedMessage = QStringLiteral("Parameters saved successfully!");

int pixels(double twips)
{
    return static_cast<int>(std::lround(twips / 15));
}

// A parameter document with one section "Test" of the given number of children.
QString sectionOfSize(int children)
{
    QString text = QStringLiteral(
        "<?xml version=\"1.0\"?><Parameters><Test><InterfaceName>Test</InterfaceName>");
    for (int i = 1; i < children; ++i)
        text += QStringLiteral("<Value%1>v%1</Value%1>").arg(i);
    return text + QStringLiteral("</Test></Parameters>");
}

QDomElement storedSection(const test::DevBroker& broker, const QString& tag)
{
    return test::parsed(test::storedDocument(broker, financeParameters))
        .documentElement()
        .firstChildElement(tag);
}

// The widget that Tab moves to from this one.
QWidget* nextOnTab(QWidget* widget)
{
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

QStringList names(const frmERPParams& window)
{
    QStringList list;
    for (const QLabel* label : window.rowLabels())
        list.append(label->text());
    return list;
}
} // namespace

class FrmErpParamsTest : public QObject {
    Q_OBJECT
private:
    QPointer<frmERPParams> open(const QString& key)
    {
        QPointer<frmERPParams> window = frmERPParams::load();
        window->strLInterface = key;
        window->getFormControls();
        return window;
    }

private Q_SLOTS:
    void buildsOneRowPerElement_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("key matches a lower-cased InterfaceName")
            << "EPOS"
            << "EPOSBankTrans"
            << QStringList{"InterfaceName", "Company",  "FinancialCompany", "TransactionType",
                           "BankAccount",   "Currency", "LedgerAccount"};
        QTest::newRow("Alcoa's own parameter file")
            << "Alcoa"
            << "alcoa" << QStringList{"InterfaceName", "Company",      "PurchaseOffice", "Buyer",
                                      "Supplier",      "Warehouse",    "OrderType",      "Currency",
                                      "InboundFolder", "ArchiveFolder"};
    }
    void buildsOneRowPerElement()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, key);
        QFETCH(QStringList, rows);
        test::EditorFixture fixture(interfaceName);
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(key);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(names(*window), rows);
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(child<QLabel>(*window, QStringLiteral("lbl%1").arg(i)),
                     window->rowLabels()[i]);
            auto* box = child<QLineEdit>(*window, QStringLiteral("txt%1").arg(i));
            QCOMPARE(box, window->rowBoxes()[i]);
            // Only the InterfaceName row is read-only.
            QCOMPARE(box->isEnabled(), i != 0);
            QCOMPARE(box->font().family(), QStringLiteral("Arial"));
            QVERIFY(box->font().bold());
        }
        // Tab runs down the rows in their order, then to Save.
        for (int i = 0; i + 1 < rows.size(); ++i)
            QCOMPARE(nextOnTab(window->rowBoxes()[i]), window->rowBoxes()[i + 1]);
        QCOMPARE(nextOnTab(window->rowBoxes().last()),
                 child<QPushButton>(*window, "cmdSave"));
        QCOMPARE(window->rowBoxes()[0]->text(), key.toLower() == u"eposbanktrans"
                                                    ? QStringLiteral("eposbanktrans")
                                                    : QStringLiteral("alcoa"));
    }

    // Lon has 12 rows (two columns); the test section has 5 (one centred column).
    void rowsArePlacedByTheLayout_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("rows");
        QTest::newRow("12 rows") << QString() << "lon" << 12;
        QTest::newRow("5 rows") << sectionOfSize(5) << "Test" << 5;
    }
    void rowsArePlacedByTheLayout()
    {
        QFETCH(QString, document);
        QFETCH(QString, key);
        QFETCH(int, rows);
        test::EditorFixture fixture(QStringLiteral("Lon"));
        if (!document.isEmpty())
            QVERIFY(test::storeDocument(*fixture.broker, financeParameters, document));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(key);
        QCOMPARE(window->rowBoxes().size(), rows);
        std::vector<double> widths;
        for (const QLabel* label : window->rowLabels())
            widths.push_back(label->width() * 15.0);
        const auto places = config::layoutErpRows(3870, 8775, widths);
        for (int i = 0; i < rows; ++i) {
            const config::ErpRowPlace& place = places[size_t(i)];
            const QRect box = window->rowBoxes()[i]->geometry();
            QCOMPARE(box, QRect(pixels(place.boxLeft), pixels(place.boxTop), 120, 21));
            QCOMPARE(window->rowLabels()[i]->pos(),
                     QPoint(pixels(place.labelLeft), pixels(place.labelTop)));
        }
        if (rows == 12) {
            QCOMPARE(window->rowBoxes()[8]->y(), pixels(3520));
            QCOMPARE(window->rowBoxes()[9]->y(), pixels(200));
            QCOMPARE(window->rowBoxes()[9]->x(), pixels(8775 - 2100));
        } else {
            QCOMPARE(window->rowBoxes()[0]->y(), pixels(998));
            QCOMPARE(window->rowBoxes()[0]->x(), pixels(8775 / 2.0));
        }
    }

    void largeSectionStaysReachable()
    {
        test::EditorFixture fixture(QStringLiteral("Twin"));
        QVERIFY(test::storeDocument(*fixture.broker, financeParameters, sectionOfSize(120)));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(QStringLiteral("test"));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(window->rowBoxes().size(), 120);
        QLineEdit* last = window->rowBoxes().last();
        QVERIFY(window->rowArea()->height() >= last->geometry().bottom());
        auto* scroll = window->findChild<QScrollArea*>();
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->ensureWidgetVisible(last);
        QVERIFY(last->visibleRegion().isEmpty() == false);
    }

    void saveWritesBackByPositionThenReloads()
    {
        test::EditorFixture fixture(QStringLiteral("Resax"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(QStringLiteral("Resax"));
        const int currency = int(names(*window).indexOf(QStringLiteral("Currency")));
        QVERIFY(currency > 0);
        window->rowBoxes()[currency]->setText(QStringLiteral(" EUR "));
        test::answerSavePreview();
        child<QPushButton>(*window, "cmdSave")->click();
        QCOMPARE(prompts.texts(), QStringList{savedMessage});
        const QStringList sent = fixture.broker->statements();
        QCOMPARE(sent.size(), 4);
        QCOMPARE(sent[0], financeRead);
        QCOMPARE(sent[1], financeRead);
        QVERIFY(sent[2].startsWith(financeWrite));
        QCOMPARE(sent[3], financeReload);
        const QDomElement section = storedSection(*fixture.broker, QStringLiteral("Resax"));
        QCOMPARE(section.firstChildElement(QStringLiteral("Currency")).text(),
                 QStringLiteral(" EUR "));
        QCOMPARE(section.firstChildElement(QStringLiteral("InterfaceName")).text(),
                 QStringLiteral("Resax"));
        QCOMPARE(storedSection(*fixture.broker, QStringLiteral("Lon"))
                     .firstChildElement(QStringLiteral("Currency"))
                     .text(),
                 QStringLiteral("SEK"));
    }

    void saveSkipsRowsWhoseNamesNoLongerLineUp()
    {
        test::EditorFixture fixture(QStringLiteral("Twin"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(QStringLiteral("twin"));
        QCOMPARE(names(*window),
                 (QStringList{"InterfaceName", "Company", "FinancialCompany", "TransactionType",
                              "Currency", "LedgerAccount", "BatchUser"}));
        // Meanwhile the broker's file gained an element in front of TransactionType.
        QString text = test::storedDocument(*fixture.broker, financeParameters);
        text.replace(QStringLiteral("<TransactionType>TWN"),
                     QStringLiteral("<Region>NORD</Region><TransactionType>TWN"));
        QVERIFY(test::storeDocument(*fixture.broker, financeParameters, text));
        for (int i = 1; i < window->rowBoxes().size(); ++i)
            window->rowBoxes()[i]->setText(QStringLiteral("new%1").arg(i));
        test::answerSavePreview();
        window->cmdSave_Click();
        QCOMPARE(prompts.texts(), QStringList{savedMessage});
        const QDomElement section = storedSection(*fixture.broker, QStringLiteral("Twin"));
        QCOMPARE(section.firstChildElement(QStringLiteral("Company")).text(),
                 QStringLiteral("new1"));
        QCOMPARE(section.firstChildElement(QStringLiteral("FinancialCompany")).text(),
                 QStringLiteral("new2"));
        QCOMPARE(section.firstChildElement(QStringLiteral("Region")).text(),
                 QStringLiteral("NORD"));
        QCOMPARE(section.firstChildElement(QStringLiteral("TransactionType")).text(),
                 QStringLiteral("TWN"));
        QCOMPARE(section.firstChildElement(QStringLiteral("Currency")).text(),
                 QStringLiteral("SEK"));
        QCOMPARE(section.firstChildElement(QStringLiteral("BatchUser")).text(),
                 QStringLiteral("brokerse"));
    }

    void brokerFailureDuringSaveIsNotFollowedBySuccess()
    {
        test::EditorFixture fixture(QStringLiteral("Lon"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(QStringLiteral("lon"));
        const QString before = test::storedDocument(*fixture.broker, financeParameters);
        QVERIFY(test::markScriptError(*fixture.broker, financeWrite,
                                      QStringLiteral("Permission denied")));
        window->rowBoxes()[1]->setText(QStringLiteral("999"));
        test::answerSavePreview();
        window->cmdSave_Click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Permission denied")});
        QCOMPARE(test::storedDocument(*fixture.broker, financeParameters), before);
    }

    void loadProblemsAreTold_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("unloaded");
        QTest::newRow("empty file") << ""
                                    << "lon"
                                    << "ERP parameter file not found!" << true;
        QTest::newRow("not well-formed") << "<FinanceParameters><Lon>"
                                         << "lon"
                                         << "No ERP parameters found for this interface. Please "
                                            "make sure that Broker address is valid."
                                         << false;
        QTest::newRow("no such section") << QString() << "Payroll"
                                         << "No ERP parameters found for this interface." << false;
    }
    void loadProblemsAreTold()
    {
        QFETCH(QString, document);
        QFETCH(QString, key);
        QFETCH(QString, message);
        QFETCH(bool, unloaded);
        test::EditorFixture fixture(QStringLiteral("Lon"));
        if (!document.isNull())
            QVERIFY(test::storeDocument(*fixture.broker, financeParameters, document));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(key);
        QCOMPARE(prompts.texts(), QStringList{message});
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Velk"));
        test::EditorFixture::flushDeletes();
        QCOMPARE(window.isNull(), unloaded);
        if (window)
            QVERIFY(window->rowBoxes().isEmpty());
    }

    void saveProblemsAreToldAndWriteNothing_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("file gone")
            << ""
            << "ERP parameter file not found. Please give a valid Broker address!";
        QTest::newRow("not well-formed") << "<FinanceParameters>"
                                         << "The ERP parameter file could not be read: ";
        QTest::newRow("section gone") << "<FinanceParameters/>"
                                      << "";
    }
    void saveProblemsAreToldAndWriteNothing()
    {
        QFETCH(QString, document);
        QFETCH(QString, messageStart);
        test::EditorFixture fixture(QStringLiteral("Lon"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(QStringLiteral("lon"));
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(test::storeDocument(*fixture.broker, financeParameters, document));
        window->cmdSave_Click();
        if (messageStart.isEmpty()) {
            QVERIFY(prompts.messages.isEmpty());
        } else {
            QCOMPARE(prompts.messages.size(), 1);
            QVERIFY2(prompts.messages[0].text.startsWith(messageStart),
                     qPrintable(prompts.messages[0].text));
        }
        for (const QString& statement : fixture.broker->statements())
            QVERIFY(!statement.startsWith(financeWrite));
    }
};

KESTRO_GUI_TEST_MAIN(FrmErpParamsTest)
#include "tst_frmerpparams.moc"
