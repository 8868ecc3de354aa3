/*
 * Checks conversions that need neither broker nor window: typed text to 16-bit and 32-bit numbers,
 * the week-day mask in both directions, and form fields to one parameter text. Failed conversions
 * arrive as a Failure, and the integer table tells the causes apart by its description.
 */
#include "requests/BatchFrames.h"
#include "requests/Schedule.h"
#include "base/Failure.h"
#include "support/TestMain.h"

using namespace kestro;
using namespace kestro::requests;

// The conversions Start applies to typed numbers, and the week-day mask round trip.
class ScheduleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedIntegers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -99999 marks a failure
        QTest::addColumn<QString>("description");
        QTest::newRow("plain") << "12" << 12 << "";
        QTest::newRow("blanks around") << "  7 " << 7 << "";
        QTest::newRow("negative") << "-3" << -3 << "";
        // This row and the next belong together: 2.5 gives 2 and 3.5 gives 4, whereas rounding
        // halves up would give 3 for the first and truncation 3 for the second.
        QTest::newRow("half rounds to even, down") << "2.5" << 2 << "";
        QTest::newRow("half rounds to even, up") << "3.5" << 4 << "";
        QTest::newRow("largest") << "32767" << 32767 << "";
        QTest::newRow("one too large") << "32768" << -99999 << "Overflow";
        QTest::newRow("empty") << "" << -99999 << "Type mismatch";
        QTest::newRow("blanks only") << "   " << -99999 << "Type mismatch";
        QTest::newRow("letters") << "1a" << -99999 << "Type mismatch";
    }
    void typedIntegers()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(QString, description);
        try {
            const qint16 value = toInteger(text);
            // Reached when the conversion returned a value, so a row that names an error fails
            // here. The catch below covers the reverse: rows meant to succeed have an empty
            // description, which no error text equals.
            QVERIFY2(description.isEmpty(), "the conversion should have failed");
            QCOMPARE(int(value), expected);
        } catch (const Failure& failure) {
            QCOMPARE(failure.description(), description);
        }
    }

    void longTakesLargerCounts()
    {
        // 40000 is beyond the 16-bit limit tested above. 2147483647 is the largest 32-bit value,
        // and one more has to throw.
        QCOMPARE(toLong(QStringLiteral("40000")), 40000);
        QCOMPARE(toLong(QStringLiteral("2147483647")), 2147483647);
        QVERIFY_THROWS_EXCEPTION(Failure, toLong(QStringLiteral("2147483648")));
    }

    void maskRoundTrip()
    {
        // 0 to 127 covers every combination of seven bits; 65, for example, must become the days
        // of 64 and 1 and add up to 65 again.
        for (qint32 mask = 0; mask <= 127; ++mask)
            QCOMPARE(weekDayMask(weekDaysOfMask(mask)), static_cast<qint16>(mask));
        // A negative mask means no days. Its low seven bits must not be taken at face value, as
        // those of -5 would read as 123.
        QVERIFY(weekDaysOfMask(-5) == WeekDays{});
    }

    void parameterTextTrimsBlanksOnly()
    {
        const FrameSpec& general = *batchFrame(QStringLiteral("frGeneral"));
        // The empty third field adds nothing after the last semicolon, and the "x" passed along
        // must not show up in the result.
        const QString text = buildParameterText(
            general, {{"txtGenFrom", "  a b  "}, {"txtGenTo", "\tz "}, {"txtGenSentTo", ""}},
            QStringLiteral("x"));
        // The tab is left for the broker escaping to drop; blanks inside a value stay.
        QCOMPARE(text, QStringLiteral("a b;\tz;"));
    }
};

KESTRO_TEST_MAIN(ScheduleTest)
#include "tst_schedule.moc"
