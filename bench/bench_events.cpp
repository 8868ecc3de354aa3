// Times what the operator waits for in the event viewer, on a large event database: opening the
// Fidaware upload view (page 1), Next from page 1 and from the middle, Previous from the middle,
// Last, a search for one day and Next inside it, and the background count.
//
// Each step is timed three ways, in paired runs that alternate which goes first:
//   drawn  - from the click in a real window until the rows are painted and flushed to the
//            screen (run it under Xvfb with QT_QPA_PLATFORM=xcb);
//   db     - the database step alone: the same move of an EventResult on a connection of its own;
//   anchor - the statements that move ran, in the database's own shell, timed inside the shell
//            (sqlite3 with .timer on, psql with \timing), so its start-up is not counted.
// Prints per step the median with min-max of each, the goals beside them, and the peak memory.
//
//   bench_events --connection CONN --day yyyy-MM-dd [--runs N]
//                (--sqlite3 PATH | --psql "HOST PORT USER DATABASE")   (PGPASSWORD for psql)

#include "CountingPrompter.h"
#include "monitor/EventCatalogue.h"
#include "monitor/EventConnection.h"
#include "monitor/EventResult.h"
#include "monitor/EventSearch.h"
#include "monitor/gui/frmEventViewer.h"
#include "base/ApplicationState.h"
#include "base/Prompter.h"
#include "base/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QMap>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <xcb/xcb.h>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace kestro;
using monitor::EventResult;
using monitor::Statement;

namespace {

// A statement as a shell takes it: the values written in as literals.
QString literal(const Statement& statement, monitor::Dialect dialect)
{
    QString text;
    int next = 0;
    for (const QChar c : statement.text) {
        if (c != u'?' || next >= statement.values.size()) {
            text += c;
            continue;
        }
        const QVariant value = statement.values.at(next++);
        if (value.metaType().id() == QMetaType::QDateTime)
            text += QLatin1Char('\'') +
                    monitor::EventConnection::dateTimeText(value.toDateTime(), dialect) +
                    QLatin1Char('\'');
        else if (value.metaType().id() == QMetaType::Int ||
                 value.metaType().id() == QMetaType::LongLong)
            text += value.toString();
        else
            text += QLatin1Char('\'') + value.toString().replace(u"'"_qs, u"''"_qs) +
                    QLatin1Char('\'');
    }
    return text;
}

// The database's own shell, kept running; each statement is timed inside it.
class Anchor {
public:
    Anchor(const QString& program, const QStringList& arguments, bool psql) : m_psql(psql)
    {
        m_shell.setProcessChannelMode(QProcess::MergedChannels);
        m_shell.start(program, arguments);
        if (!m_shell.waitForStarted(10'000))
            qFatal("cannot start %s", qPrintable(program));
        send(psql ? "\\o /dev/null\n\\timing on\n" : ".output /dev/null\n.timer on\n");
    }
    ~Anchor()
    {
        m_shell.closeWriteChannel();
        m_shell.waitForFinished(10'000);
    }
    // Milliseconds the statements took, summed as the shell reports them. sqlite3 reports whole
    // milliseconds for a line, so each statement goes on one line as often as it takes for the
    // line to last kLineMs (a millisecond is then under 5% of the reading), its time the line's
    // share; psql reports each statement to the microsecond. Either way an untimed first line
    // warms the cache, as the console's untimed first move does.
    double time(const QList<Statement>& statements, monitor::Dialect dialect)
    {
        double total = 0;
        m_lastRepeats = 1;
        for (const Statement& statement : statements) {
            const QByteArray text = literal(statement, dialect).toUtf8() + "; ";
            const int probe = m_psql ? 1 : 20;
            send(text.repeated(probe) + "\n");
            const double estimate = qMax(readTime() / probe, 0.001);
            const int repeats =
                m_psql ? 5 : int(qBound(20.0, std::ceil(kLineMs / estimate), 20000.0));
            double line = 0;
            if (m_psql) {
                // psql times each statement on its own: the median of a few.
                QList<double> each;
                for (int r = 0; r < repeats; ++r) {
                    send(text + "\n");
                    each << readTime();
                }
                std::sort(each.begin(), each.end());
                line = each[each.size() / 2];
            } else {
                send(text.repeated(repeats) + "\n");
                line = readTime() / repeats;
            }
            m_lastRepeats = qMax(m_lastRepeats, repeats);
            total += line;
        }
        return total;
    }
    // How often the last reading ran its longest-running statement's line (its resolution).
    int lastRepeats() const { return m_lastRepeats; }
    static constexpr double kLineMs = 25.0;

private:
    void send(const QByteArray& text)
    {
        m_shell.write(text);
        m_shell.waitForBytesWritten(10'000);
    }
    double readTime()
    {
        static const QRegularExpression sqliteTime(QStringLiteral("Run Time: real ([0-9.]+)"));
        static const QRegularExpression psqlTime(QStringLiteral("Time: ([0-9.]+) ms"));
        for (;;) {
            while (!m_shell.canReadLine())
                if (!m_shell.waitForReadyRead(120'000))
                    qFatal("the anchor shell stopped answering");
            const QString line = QString::fromUtf8(m_shell.readLine());
            const auto match = (m_psql ? psqlTime : sqliteTime).match(line);
            if (match.hasMatch())
                return match.captured(1).toDouble() * (m_psql ? 1.0 : 1000.0);
            static const QRegularExpression failed(
                QStringLiteral("(Parse error|Runtime error|Error:|ERROR:)"));
            if (failed.match(line).hasMatch())
                qFatal("anchor: %s", qPrintable(line));
        }
    }

    QProcess m_shell;
    bool m_psql;
    int m_lastRepeats = 1;
};

// Clicks a button as the mouse does and waits until the list has painted and the window is
// flushed to the screen; answers the milliseconds in between.
class DrawTimer : public QObject {
public:
    explicit DrawTimer(QWidget* viewport) : m_viewport(viewport)
    {
        viewport->installEventFilter(this);
    }
    double click(QAbstractButton* button)
    {
        return measure([button] {
            const QPointF at = QRectF(button->rect()).center();
            QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(button, &press);
            QApplication::sendEvent(button, &release);
        });
    }
    double measure(const std::function<void()>& action)
    {
        m_armed = true;
        m_done = false;
        m_clock.start();
        action();
        m_handlerMs = double(m_clock.nsecsElapsed()) / 1e6;
        while (!m_done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return m_drawnMs;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_armed && watched == m_viewport && event->type() == QEvent::Paint) {
            m_armed = false;
            m_paintStartMs = double(m_clock.nsecsElapsed()) / 1e6;
            // Runs once this paint and the flush of the window that follows it are done.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The image is on the screen once the X server answered a request sent
                    // after the flush: it handles its requests in order.
                    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
                        xcb_connection_t* connection = x11->connection();
                        std::free(xcb_get_input_focus_reply(
                            connection, xcb_get_input_focus(connection), nullptr));
                    }
                    m_drawnMs = double(m_clock.nsecsElapsed()) / 1e6;
                    m_done = true;
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* m_viewport;
    QElapsedTimer m_clock;
    bool m_armed = false;
    bool m_done = false;
    double m_drawnMs = 0;

public:
    double m_handlerMs = 0; // the click's handler alone: reading the page and filling the list
    double m_paintStartMs = 0; // when the list's paint began (the rest is painting and flushing)
};

// The console's database step: the median of this many moves a reading.
constexpr int kDbRepeats = 9;

struct Figures {
    QList<double> drawn, db, anchor;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString spread(const QList<double>& values)
{
    if (values.isEmpty())
        return QStringLiteral("-");
    return QStringLiteral("%1 (%2-%3)")
        .arg(median(values), 0, 'f', 2)
        .arg(*std::min_element(values.begin(), values.end()), 0, 'f', 2)
        .arg(*std::max_element(values.begin(), values.end()), 0, 'f', 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption connectionOption(QStringLiteral("connection"),
                                              QStringLiteral("Event database."), "CONN");
    const QCommandLineOption dayOption(QStringLiteral("day"), QStringLiteral("Day searched."),
                                       "DAY");
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Paired runs."),
                                        "N", QStringLiteral("7"));
    const QCommandLineOption sqliteOption(QStringLiteral("sqlite3"),
                                          QStringLiteral("Anchor: sqlite3 on this file."), "PATH");
    const QCommandLineOption psqlOption(QStringLiteral("psql"),
                                        QStringLiteral("Anchor: psql to HOST PORT USER DB."),
                                        "ARGS");
    parser.addOptions({connectionOption, dayOption, runsOption, sqliteOption, psqlOption});
    parser.process(app);
    const QString connectionString = parser.value(connectionOption);
    const QDate day = QDate::fromString(parser.value(dayOption), Qt::ISODate);
    const int runs = parser.value(runsOption).toInt();
    if (connectionString.isEmpty() || !day.isValid() || runs < 1 ||
        parser.isSet(sqliteOption) == parser.isSet(psqlOption))
        parser.showHelp(2);

    std::unique_ptr<Anchor> anchor;
    if (parser.isSet(sqliteOption)) {
        // Interactive, so that the shell answers each statement at once instead of at its end.
        anchor = std::make_unique<Anchor>(
            QStringLiteral("sqlite3"),
            QStringList{QStringLiteral("-interactive"), parser.value(sqliteOption)}, false);
    } else {
        const QStringList a = parser.value(psqlOption).split(QLatin1Char(' '));
        if (a.size() != 4)
            parser.showHelp(2);
        anchor = std::make_unique<Anchor>(
            QStringLiteral("psql"),
            QStringList{"-X", "-q", "-h", a[0], "-p", a[1], "-U", a[2], "-d", a[3]}, true);
    }

    bench::CountingPrompter prompts;
    setPrompter(&prompts);
    settings().eventPollSeconds = 0; // no poll in the middle of a figure
    appState().interfaceName = QStringLiteral("fidaware");
    gui::frmEventViewer::setConnectionLookup([connectionString] { return connectionString; });
    gui::frmEventViewer viewer;
    viewer.resize(1200, 800);
    viewer.show();
    while (!viewer.windowHandle() || !viewer.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    DrawTimer draw(viewer.eventList()->viewport());
    auto button = [&viewer](const char* name) {
        return viewer.findChild<QAbstractButton*>(QLatin1StringView(name));
    };

    monitor::EventConnection bench;
    bench.open(connectionString);
    const monitor::Dialect dialect = bench.dialect();
    const QString view = QStringLiteral("Fidaware Upload");
    const Statement all{monitor::buildDefaultQuery(view), {}};
    const Statement search =
        monitor::buildSearchStatement({QStringLiteral("fidaware upload"), QStringLiteral("All"),
                                       QString(), QString(), std::nullopt, day});
    const QString order = monitor::defaultOrder(view);
    EventResult result;

    // Untimed: the records and pages of each statement.
    result.open(bench, all, order, monitor::RecordKind::Upload);
    const int pages = result.pageCount();
    const int records = result.recordCount();
    result.open(bench, search, order, monitor::RecordKind::Upload);
    const int searchPages = result.pageCount();
    const int searchRecords = result.recordCount();
    std::printf("view: %d records, %d pages; search of %s: %d records, %d pages\n", records, pages,
                qPrintable(day.toString(Qt::ISODate)), searchRecords, searchPages);
    const int middle = qMax(1, (pages + 1) / 2);
    const int searchMiddle = qMax(1, (searchPages + 1) / 2);

    struct Step {
        const char* name;
        std::function<void()> prepareWindow; // untimed, before the click
        std::function<double()> drawn;        // the click, timed until drawn
        std::function<void()> prepareDb;      // untimed
        std::function<void()> dbMove;         // timed
    };
    auto settle = [&viewer] {
        // The counts of the load, so that Last and the page number are there.
        while (!viewer.result().isCounted() || !viewer.result().isPageNumbered())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    auto loadWindow = [&](const Statement& statement, int page) {
        viewer.strInterface = view;
        viewer.strQuery = statement;
        // From page 1, so that the load keeps no place; then to the page by number.
        viewer.cmdFirst_Click();
        viewer.loadEvents(QString());
        settle();
        if (page > 1) {
            viewer.iCurPage = page;
            viewer.fillEventPage();
        }
    };
    // Where each statement's middle page begins, found once (untimed): putting a result there
    // for a timed move is then a seek, not a count and a jump of its own every time.
    struct Place {
        int records = 0;
        std::optional<monitor::RecordKey> key;
    };
    QMap<QString, Place> places;
    auto openDb = [&](const Statement& statement, int page) {
        result.open(bench, statement, order, monitor::RecordKind::Upload,
                    EventResult::Count::Later);
        if (page <= 1)
            return;
        const QString name = statement.text + QString::number(page);
        if (!places.contains(name)) {
            result.countNow();
            result.goTo(page);
            places[name] = {result.recordCount(), result.pageStart()};
            result.open(bench, statement, order, monitor::RecordKind::Upload,
                        EventResult::Count::Later);
        }
        const Place& place = places[name];
        result.setRecordCount(place.records);
        result.reopenAt(*place.key);
        result.setRecordsBefore(qint64(page - 1) * EventResult::kPageSize);
    };
    const QList<Step> steps = {
        {"open",
         [&] { loadWindow(all, 1); },
         [&] {
             return draw.measure([&] {
                 viewer.iCurPage = 1;
                 viewer.loadEvents(QString());
             });
         },
         [] {},
         [&] {
             openDb(all, 1);
             result.first();
         }},
        {"next@1", [&] { loadWindow(all, 1); }, [&] { return draw.click(button("cmdNext")); },
         [&] { openDb(all, 1), result.first(); }, [&] { result.next(); }},
        {"next@mid", [&] { loadWindow(all, middle); },
         [&] { return draw.click(button("cmdNext")); }, [&] { openDb(all, middle); },
         [&] { result.next(); }},
        {"prev@mid", [&] { loadWindow(all, middle); },
         [&] { return draw.click(button("cmdPrev")); }, [&] { openDb(all, middle); },
         [&] { result.previous(); }},
        {"last", [&] { loadWindow(all, 1); }, [&] { return draw.click(button("cmdLast")); },
         [&] { openDb(all, 1), result.countNow(), result.first(); }, [&] { result.last(); }},
        {"refresh@mid", [&] { loadWindow(all, middle); },
         [&] {
             const double drawn = draw.click(button("cmdRefresh"));
             settle();
             return drawn;
         },
         [&] { openDb(all, middle); },
         [&] {
             // What Refresh does: the load's bound, then a seek back to the page's start.
             const std::optional<monitor::RecordKey> start = result.pageStart();
             result.open(bench, all, order, monitor::RecordKind::Upload,
                         EventResult::Count::Later);
             result.reopenAt(*start);
         }},
        {"search",
         [&] { loadWindow(search, 1); },
         [&] {
             return draw.measure([&] {
                 viewer.iCurPage = 1;
                 viewer.loadEvents(QString());
             });
         },
         [] {},
         [&] {
             openDb(search, 1);
             result.first();
         }},
        {"search-next@mid", [&] { loadWindow(search, searchMiddle); },
         [&] { return draw.click(button("cmdNext")); }, [&] { openDb(search, searchMiddle); },
         [&] { result.next(); }},
    };

    {
        // What a repaint of the list costs with nothing changed: the window system's share.
        QList<double> frames;
        loadWindow(all, 1);
        for (int i = 0; i < runs; ++i)
            frames << draw.measure([&viewer] { viewer.eventList()->viewport()->update(); });
        std::printf("repaint of an unchanged list, click to screen: %s ms\n",
                    qPrintable(spread(frames)));
    }
    std::printf("%d cores; medians (min-max) of %d paired runs, drawn until the X server has the "
                "image\n",
                QThread::idealThreadCount(), runs);
    std::printf("%-16s %-26s %-26s %-26s %-7s %s\n", "step (ms)", "drawn", "db step",
                "anchor", "db/anc", "goals: db <= 2x anchor; drawing <= db");
    QMap<QString, double> dbMedians;
    for (const Step& step : steps) {
        Figures f;
        QList<double> handler, painting;
        QList<Statement> ran;
        int lineRepeats = 1;
        for (int i = 0; i < runs; ++i) {
            auto timeDb = [&] {
                // An untimed first move warms the cache, as the anchor's first line does; then
                // the median of the timed ones.
                step.prepareDb();
                step.dbMove();
                QList<double> each;
                for (int r = 0; r < kDbRepeats; ++r) {
                    step.prepareDb();
                    QElapsedTimer clock;
                    clock.start();
                    step.dbMove();
                    each << double(clock.nsecsElapsed()) / 1e6;
                }
                f.db << median(each);
                ran = result.lastStatements();
                if (QString::fromLatin1(step.name).endsWith(u"open") ||
                    QString::fromLatin1(step.name) == u"search" ||
                    QString::fromLatin1(step.name).startsWith(u"refresh"))
                    ran.prepend(monitor::KeysetPaging::boundStatement(monitor::RecordKind::Upload));
            };
            auto timeAnchor = [&] {
                f.anchor << anchor->time(ran, dialect);
                lineRepeats = qMax(lineRepeats, anchor->lastRepeats());
            };
            auto timeDrawn = [&] {
                step.prepareWindow();
                f.drawn << step.drawn();
                handler << draw.m_handlerMs;
                painting << f.drawn.last() - draw.m_paintStartMs;
            };
            // Alternate which side goes first; the anchor runs what the db step just ran.
            if (i % 2 == 0) {
                timeDrawn();
                timeDb();
                timeAnchor();
            } else {
                timeDb();
                timeAnchor();
                timeDrawn();
            }
        }
        // Drawing: filling the list (the handler's time beyond the database step) and painting it
        // (from the paint's start until the window is flushed). The rest of the drawn time is
        // the window system's wait for its next frame.
        QList<double> ratios, drawing;
        for (int i = 0; i < runs; ++i) {
            ratios << f.db[i] / qMax(f.anchor[i], 0.001);
            drawing << qMax(0.0, handler[i] - f.db[i]) + painting[i];
        }
        const double ratio = median(ratios);
        std::printf("%-16s %-26s %-26s %-26s %-7.2f %s; draw %s %s\n", step.name,
                    qPrintable(spread(f.drawn)), qPrintable(spread(f.db)),
                    qPrintable(spread(f.anchor)), ratio, ratio <= 2.0 ? "ok" : "MISSED",
                    qPrintable(spread(drawing)), median(drawing) <= median(f.db) ? "ok" : "MISSED");
        std::printf("  (of the drawn time: the click's handler %s, painting and flushing %s; "
                    "%d runs, the anchor's statements up to %d times a reading)\n",
                    qPrintable(spread(handler)), qPrintable(spread(painting)), runs, lineRepeats);
        dbMedians[QString::fromLatin1(step.name)] = median(f.db);
        std::printf("RESULT %s drawn=%.3f db=%.3f anchor=%.3f draw=%.3f\n", step.name,
                    median(f.drawn), median(f.db), median(f.anchor), median(drawing));
        for (const Statement& s : ran)
            std::printf("  SQL %s\n", qPrintable(literal(s, dialect).left(400)));
    }

    {
        // A reload keeps the place by seeking: it costs what a page turn costs, at any depth.
        const double refresh = dbMedians.value(QStringLiteral("refresh@mid"));
        const double turn = dbMedians.value(QStringLiteral("next@mid"));
        const double ratio = refresh / qMax(turn, 0.001);
        std::printf("refresh@mid against next@mid, db step: %.3f ms against %.3f ms, %.2fx "
                    "(goal <= 2x: %s)\n",
                    refresh, turn, ratio, ratio <= 2.0 ? "ok" : "MISSED");
    }

    if (dialect == monitor::Dialect::PostgreSQL) {
        // The day's search against its fenced form, page 1, Next from the middle and Last: the
        // day's records in a subquery that the planner keeps whole (offset 0), found through the
        // day's index (interface, date(day), id) in the page's order, the day's range and the
        // page's limit outside it, as a hand-written statement would do it. Both in the
        // database's own shell, and the plan of each.
        struct Move {
            const char* name;
            std::function<void()> go;
            QString seek; // the page's place on the id, in the fenced form
            bool ascending;
            int limit;
        };
        result.open(bench, search, order, monitor::RecordKind::Upload, EventResult::Count::Now);
        const QString midLast = result.goTo(searchMiddle).value(EventResult::kPageSize - 1).value(0);
        const int lastSize = searchRecords - (searchPages - 1) * EventResult::kPageSize;
        QList<Move> moves{
            {"page 1", [&] { result.first(); }, QString(), false, EventResult::kPageSize},
            {"last", [&] { result.last(); }, QString(), true, lastSize},
        };
        // Next from the middle needs a full middle page with a page after it: a small load's
        // day may have only one.
        if (!midLast.isEmpty() && searchMiddle < searchPages)
            moves.insert(1, {"next@mid",
                             [&] {
                                 result.goTo(searchMiddle);
                                 result.next();
                             },
                             QStringLiteral(" and Upload_Id < ") + midLast, false,
                             EventResult::kPageSize});
        for (const Move& move : moves) {
            move.go();
            const QList<Statement> console = result.lastStatements();
            const Statement& read = console.last();
            const QString list = read.text.left(read.text.indexOf(QStringLiteral(" from ")));
            const QString direction =
                move.ascending ? QStringLiteral(" asc") : QStringLiteral(" desc");
            const Statement fenced{
                list + QStringLiteral(
                           " from UPLOAD_TABLE where Upload_Id in (select Upload_Id from (select "
                           "Upload_Id, Data_received from UPLOAD_TABLE where Interface_name = "
                           "'FIDAWARE' and date(Data_received) = ? and Upload_Id <= %1%2 order "
                           "by Upload_Id%3 offset 0) kestro_day where Data_received >= ? and "
                           "Data_received <= ? limit %4) order by Upload_Id%3")
                           .arg(result.paging()->bound())
                           .arg(move.seek, direction)
                           .arg(move.limit),
                {day.toString(Qt::ISODate), search.values.value(0), search.values.value(1)}};
            QList<double> ours, theirs, ratios;
            for (int i = 0; i < runs; ++i) {
                // Paired, alternating which goes first.
                double a = 0;
                double b = 0;
                if (i % 2 == 0) {
                    a = anchor->time(console, dialect);
                    b = anchor->time({fenced}, dialect);
                } else {
                    b = anchor->time({fenced}, dialect);
                    a = anchor->time(console, dialect);
                }
                ours << a;
                theirs << b;
                ratios << a / qMax(b, 0.001);
            }
            const double ratio = median(ratios);
            std::printf("search %s against its fenced form, in the shell: %s ms against %s ms, "
                        "%.2fx (goal <= 2x: %s; %d runs)\n",
                        move.name, qPrintable(spread(ours)), qPrintable(spread(theirs)), ratio,
                        ratio <= 2.0 ? "ok" : "MISSED", runs);
            std::printf("RESULT search-vs-fenced:%s ours=%.3f fenced=%.3f ratio=%.3f\n",
                        QByteArray(move.name).replace(' ', '-').constData(), median(ours),
                        median(theirs), ratio);
            for (const Statement& statement : console + QList<Statement>{fenced}) {
                std::printf("  SQL %s\n", qPrintable(literal(statement, dialect).left(600)));
                QSqlQuery plan = bench.run({QStringLiteral("explain (analyze, buffers) ") +
                                                statement.text,
                                            statement.values});
                while (plan.next())
                    std::printf("  PLAN %s\n", qPrintable(plan.value(0).toString()));
            }
        }
    }

    // The background count, for information: the database step against the anchor.
    Figures count;
    for (int i = 0; i < qMax(1, runs / 2); ++i) {
        result.open(bench, all, order, monitor::RecordKind::Upload, EventResult::Count::Later);
        QElapsedTimer clock;
        clock.start();
        result.countNow();
        count.db << double(clock.nsecsElapsed()) / 1e6;
        count.anchor << anchor->time({result.countStatement()}, dialect);
    }
    std::printf("%-16s %-26s %-26s %-26s (in the background; page 1 does not wait for it)\n",
                "count", "-", qPrintable(spread(count.db)), qPrintable(spread(count.anchor)));

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long peakMb = usage.ru_maxrss / 1024;
    std::printf("peak memory %ld MB (goal < 150 MB: %s)\n", peakMb, peakMb < 150 ? "ok" : "MISSED");
    std::printf("PEAK_MB %ld\n", peakMb);
    setPrompter(nullptr);
    return prompts.count == 0 ? 0 : 1;
}
