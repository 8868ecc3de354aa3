/*
 * Checks that broker XML can be edited without disturbing the text around the edit. Most tests
 * read a source into an EditedDocument, pick elements through its DOM, change them directly with
 * setText and moveToEnd or through saveObject and writeParameterRows, and compare writtenText with
 * the exact text expected. A document that cannot be read or written yields an empty optional and
 * a message, and those messages are checked as well. The limits on depth and length are run
 * through both EditedDocument::read and the broker's own parser, which must agree.
 */
#include "broker/BrokerFiles.h"
#include "config/ConfigDocument.h"
#include "config/EditedDocument.h"
#include "config/ErpParameters.h"
#include "support/TestMain.h"

#include <QRegularExpression>
#include <QTest>

using namespace kestro;
using namespace kestro::config;

namespace {
// Read failures begin with this text, and the expected messages in documentLimits_data spell it
// out, so the two must change together.
const QString what = QStringLiteral("The broker configuration file");

// Stops the whole test program when the text is not read: QVERIFY cannot be used here, because it
// leaves with a plain return and this function returns a value.
EditedDocument readOrFail(const QString& text)
{
    QString failure;
    std::optional<EditedDocument> document = EditedDocument::read(text, what, &failure);
    if (!document)
        qFatal("not read: %s", qPrintable(failure));
    // Without the move, returning the optional's content would copy the document, since *document
    // is an lvalue.
    return std::move(*document);
}

// Takes the first match in document order at any depth. With no match, item(0) is a null node and
// the result a null element.
QDomElement first(const EditedDocument& document, const char* tag)
{
    return document.dom().elementsByTagName(QLatin1String(tag)).item(0).toElement();
}

// Elements nested `depth` deep, the innermost holding a text.
QString nested(int depth)
{
    // nested(2) gives <d><d>x</d></d>, so depth counts the elements and not the text inside them.
    return QStringLiteral("<d>").repeated(depth) + QStringLiteral("x") +
           QStringLiteral("</d>").repeated(depth);
}

// A configuration as an operator's broker may keep it: its own declaration, comments, single
// quotes, an entity, CDATA, an empty-element tag and its own indentation.
const QString wms = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<!-- Velk WMS broker configuration -->\n"
                                   "<WMSConfiguration>\n"
                                   "    <DSN>sqlite:/data/events.db</DSN>\n"
                                   "    <ErrorFile>D:\\Broker\\Errors.xml</ErrorFile>\n"
                                   "    <Object kind='list'>\n"
                                   "        <ObjectName>A</ObjectName>\n"
                                   "        <MethodName>List</MethodName>\n"
                                   "        <BusComponentName>A &amp; Co</BusComponentName>\n"
                                   "        <Email/>\n"
                                   "        <TimeOut>30000</TimeOut>\n"
                                   "    </Object>\n"
                                   "    <!-- B follows -->\n"
                                   "    <Object>\n"
                                   "        <ObjectName>B</ObjectName>\n"
                                   "        <MethodName>List</MethodName>\n"
                                   "        <Note><![CDATA[<raw>]]></Note>\n"
                                   "        <TimeOut>60000</TimeOut>\n"
                                   "    </Object>\n"
                                   "</WMSConfiguration>\n");
} // namespace

// Qt Test runs each private slot as a test. A slot named with the ending _data fills the rows for
// the slot of the same name without it, so the two must be renamed together.
class EditedDocumentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutEditsTheTextIsTheSource()
    {
        const EditedDocument document = readOrFail(wms);
        QVERIFY(!document.hasEdits());
        QCOMPARE(document.writtenText(nullptr), std::optional<QString>(wms));
    }

    // Only the edited content changes, and the edited object moves with its indentation behind
    // the last node of its parent; everything else stays as it was.
    void objectSaveKeepsEverythingElse()
    {
        EditedDocument document = readOrFail(wms);
        // The lookup ignores case: "a" and "list" find ObjectName A with MethodName List. Both
        // objects have the method List, so the object name decides. The values go in the order
        // business component, DSN, e-mail, error file, timeout.
        const EditResult result =
            saveObject(document, QStringLiteral("a"), QStringLiteral("list"), false,
                       {QStringLiteral("A & Co"), QStringLiteral("sqlite:/data/events.db"),
                        QStringLiteral("a@velk.local"), QStringLiteral("D:\\Broker\\Errors.xml"),
                        QStringLiteral("45000")});
        QVERIFY(result.found);
        QVERIFY(result.changed);
        // Only Email and TimeOut differ from the source. "A & Co" equals the decoded text of A
        // &amp; Co, so that element keeps its spelling, and <Email/> opens into a pair of tags to
        // take its text. The comment before B stays where it was, although A no longer precedes
        // it.
        const QString expected =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!-- Velk WMS broker configuration -->\n"
                           "<WMSConfiguration>\n"
                           "    <DSN>sqlite:/data/events.db</DSN>\n"
                           "    <ErrorFile>D:\\Broker\\Errors.xml</ErrorFile>\n"
                           "    <!-- B follows -->\n"
                           "    <Object>\n"
                           "        <ObjectName>B</ObjectName>\n"
                           "        <MethodName>List</MethodName>\n"
                           "        <Note><![CDATA[<raw>]]></Note>\n"
                           "        <TimeOut>60000</TimeOut>\n"
                           "    </Object>\n"
                           "    <Object kind='list'>\n"
                           "        <ObjectName>A</ObjectName>\n"
                           "        <MethodName>List</MethodName>\n"
                           "        <BusComponentName>A &amp; Co</BusComponentName>\n"
                           "        <Email>a@velk.local</Email>\n"
                           "        <TimeOut>45000</TimeOut>\n"
                           "    </Object>\n"
                           "</WMSConfiguration>\n");
        QCOMPARE(document.writtenText(nullptr), std::optional<QString>(expected));
    }

    void valuesAsReadChangeNothing()
    {
        EditedDocument document = readOrFail(wms);
        // B has neither a BusComponentName nor an Email. The null strings passed for them count as
        // equal to a missing element, so nothing is added and the save reports the object as found
        // but unchanged.
        const EditResult result =
            saveObject(document, QStringLiteral("B"), QStringLiteral("List"), false,
                       {QString(), QStringLiteral("sqlite:/data/events.db"), QString(),
                        QStringLiteral("D:\\Broker\\Errors.xml"), QStringLiteral("60000")});
        QVERIFY(result.found);
        QVERIFY(!result.changed);
        QVERIFY(result.problem.isEmpty());
        QVERIFY(!document.hasEdits());
        QCOMPARE(document.writtenText(nullptr), std::optional<QString>(wms));
    }

    void textsAreWrittenAsXml_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // A parser turns a literal carriage return into a line feed, so it has to be written as
        // &#13; to come back as the same character. The > of ]]> is escaped because XML does not
        // allow that sequence in character data.
        QTest::newRow("characters XML would read otherwise")
            << "<r><v>old</v></r>"
            << "a & <b> ]]> \r c"
            << "<r><v>a &amp; &lt;b&gt; ]]&gt; &#13; c</v></r>";
        // Opening the tag removes the slash and the blank before it, while the attribute keeps its
        // own text.
        QTest::newRow("empty-element tag with attributes") << "<r><v id=\"1\" /></r>"
                                                           << "x"
                                                           << "<r><v id=\"1\">x</v></r>";
        // An element that loses its text keeps both tags and does not collapse to <v/>.
        QTest::newRow("emptied element") << "<r><v>old</v></r>"
                                         << ""
                                         << "<r><v></v></r>";
        // Setting a text replaces the whole content: the child w goes along with the loose t.
        QTest::newRow("element with children") << "<r><v><w>1</w>t</v></r>"
                                               << "n"
                                               << "<r><v>n</v></r>";
        QTest::newRow("prefixed element") << "<r xmlns:p=\"urn:x\"><p:v>1</p:v></r>"
                                          << "2"
                                          << "<r xmlns:p=\"urn:x\"><p:v>2</p:v></r>";
        // The instruction comes before v and must come through unchanged. The test still edits v,
        // because firstChildElement passes over nodes that are not elements.
        QTest::newRow("processing instruction the reader takes as it stands")
            << QStringLiteral("<r><?p\uFFFD?><v>1</v></r>") << "2"
            << QStringLiteral("<r><?p\uFFFD?><v>2</v></r>");
    }
    void textsAreWrittenAsXml()
    {
        QFETCH(QString, source);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        EditedDocument document = readOrFail(source);
        const QDomElement v = document.dom().documentElement().firstChildElement();
        document.setText(v, value);
        const std::optional<QString> written = document.writtenText(nullptr);
        QCOMPARE(written, std::optional<QString>(expected));
        // Reading the result back proves that the escaping is reversible: the parsed text must
        // equal the value that was set, including its carriage return.
        const EditedDocument again = readOrFail(*written);
        QCOMPARE(again.dom().documentElement().firstChildElement().text(), value);
    }

    // Both edits fall on the same element, so the moved copy must carry the new text 2 and not the
    // source's 1. The end of the parent lies behind its last node of any kind, here a comment.
    void movesWithoutIndentation()
    {
        EditedDocument document = readOrFail(QStringLiteral("<r><a>1</a><b/><!--c--></r>"));
        document.setText(first(document, "a"), QStringLiteral("2"));
        document.moveToEnd(first(document, "a"));
        QCOMPARE(document.writtenText(nullptr),
                 std::optional<QString>(QStringLiteral("<r><b/><!--c--><a>2</a></r>")));
    }

    void refusesWhatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("control character") << "<r><v>1</v></r>"
                                           << "a\x01"
                                           << "The edited document cannot be written";
        // The write drops tabs: here one separates an attribute from the name.
        QTest::newRow("tab inside a tag") << "<r><v\tk=\"1\">1</v></r>"
                                          << "2"
                                          << "The document holds a line break (CR LF) or a tab";
    }
    // The two rows fail for different reasons: in the first the new value holds a character XML
    // 1.0 forbids, in the second the value is harmless and the source's own tag is at fault.
    // Dropping that tab would join the name and the attribute into <vk="1">. Tabs used as
    // indentation between elements do not cause a refusal, as the parameter rows below show.
    void refusesWhatCannotBeWritten()
    {
        QFETCH(QString, source);
        QFETCH(QString, value);
        QFETCH(QString, messageStart);
        EditedDocument document = readOrFail(source);
        document.setText(document.dom().documentElement().firstChildElement(), value);
        QString failure;
        QCOMPARE(document.writtenText(&failure), std::nullopt);
        // Only the start of the message is fixed; the whole text is printed if it differs.
        QVERIFY2(failure.startsWith(messageStart), qPrintable(failure));
    }

    // The erp rows write only what differs, by position.
    void parameterRowsWriteOnlyChangedValues()
    {
        const QString source = QStringLiteral(
            "<?xml version='1.0'?>\n<P>\n\t<S>\n\t\t<InterfaceName>s</InterfaceName>\n"
            "\t\t<Currency> SEK </Currency>\n\t\t<Company>100</Company>\n\t</S>\n</P>\n");
        EditedDocument document = readOrFail(source);
        const QDomElement section = findInterfaceSection(document.dom(), QStringLiteral("S"));
        QList<ErpRow> rows = parameterRows(section);
        // Writing back the rows just read must count no change, even for Currency, whose value has
        // blanks around it in the source.
        QCOMPARE(writeParameterRows(document, section, rows), 0);
        QVERIFY(!document.hasEdits());
        // Rows follow the order of the elements: InterfaceName is 0, Currency 1 and Company 2.
        // Since they are matched by position, the list must keep the order and length in which it
        // was read.
        rows[2].value = QStringLiteral("200");
        QCOMPARE(writeParameterRows(document, section, rows), 1);
        QString expected = source;
        expected.replace(QStringLiteral("<Company>100<"), QStringLiteral("<Company>200<"));
        QCOMPARE(document.writtenText(nullptr), std::optional<QString>(expected));
    }

    void storedFormDropsWhatTheWriteDrops()
    {
        // CR LF pairs and tabs go in a single pass. After b, the text \r\r\n\n loses its middle
        // pair, and the CR and LF left over now stand side by side; that new pair stays, which
        // gives ab\r\nc\n.
        QCOMPARE(storedForm(QStringLiteral("a\r\n\tb\r\r\n\nc\n")), QStringLiteral("ab\r\nc\n"));
    }

    // A document is read up to the limits, and refused past them with a message naming the limit;
    // the document at the depth limit is written (the serialiser's recursion stays bounded).
    void documentLimits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("256 levels") << nested(broker::maxDocumentDepth) << QString();
        // The message names the limit and not the depth found, so 257 and 5000 levels give the
        // same text. The row names and messages hold the numbers as literals and must follow a
        // change of the constants.
        QTest::newRow("257 levels") << nested(broker::maxDocumentDepth + 1)
                                    << "The broker configuration file is nested deeper than 256 "
                                       "levels, the most this console reads; it was not opened.";
        QTest::newRow("5000 levels") << nested(5000)
                                     << "The broker configuration file is nested deeper than 256 "
                                        "levels, the most this console reads; it was not opened.";
        // The tags <r> and </r> take 7 characters, so the text is exactly 4194304 long. The blank
        // added in the next row is still well-formed XML, which leaves the length as the only
        // reason for refusal.
        const QString fits = QStringLiteral("<r>") +
                             QString(broker::maxDocumentChars - 7, QLatin1Char('x')) +
                             QStringLiteral("</r>");
        QTest::newRow("4 MiB") << fits << QString();
        QTest::newRow("4 MiB and one") << fits + QLatin1Char(' ')
                                       << "The broker configuration file has 4194305 characters, "
                                          "more than the 4194304 (4 MiB) this console reads; it "
                                          "was not opened.";
    }
    void documentLimits()
    {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QString failure;
        std::optional<EditedDocument> document = EditedDocument::read(text, what, &failure);
        QCOMPARE(failure, problem);
        QCOMPARE(document.has_value(), problem.isEmpty());
        QString parsed;
        // The broker's parser must accept and refuse the same texts with the same messages as the
        // editor's reader.
        QCOMPARE(broker::parseBrokerDocument(text, what, &parsed).has_value(), problem.isEmpty());
        QCOMPARE(parsed, problem);
        if (!document)
            return;
        // Only accepted rows get here. The loop goes down to the element holding the text, 255
        // steps at the depth limit and none for the long flat document.
        QDomElement innermost = document->dom().documentElement();
        while (!innermost.firstChildElement().isNull())
            innermost = innermost.firstChildElement();
        document->setText(innermost, QStringLiteral("y"));
        const std::optional<QString> written = document->writtenText(nullptr);
        QVERIFY(written.has_value());
        QString expected = text;
        // One pattern serves both kinds of row: the single x of the nested text and the run of x
        // that fills the long one.
        expected.replace(QRegularExpression(QStringLiteral(">x+<")), QStringLiteral(">y<"));
        QCOMPARE(*written, expected);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here to be compiled with it.
KESTRO_TEST_MAIN(EditedDocumentTest)
#include "tst_editeddocument.moc"
