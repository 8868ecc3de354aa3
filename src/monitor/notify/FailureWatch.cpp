/*
 * Finds the records that reached a view since the last check, and turns them into notification
 * texts and a tray state. start must run first: it sets the id above which records are new, and
 * check reads what lies above it, counts the records by outcome and moves the mark on. The return
 * value of check holds only what NotifyOn wants told, while lastCheck keeps the full counts, which
 * TrayState adds up until the operator looks.
 */
#include "monitor/notify/FailureWatch.h"

#include "monitor/EventConnection.h"
#include "monitor/EventPaging.h"
#include "monitor/EventRendering.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace kestro::monitor {
namespace {

// The column the list shows as the status (a download's is its Error_Status).
QString statusColumn(RecordKind kind)
{
    // Zero-based, so this is the fourth column of the list.
    return listColumns(kind)[3];
}

QString objectColumn(RecordKind kind)
{
    return kind == RecordKind::EventLog ? QStringLiteral("Object_name")
                                        : QStringLiteral("Object_Name");
}

QVariant valueOf(const QSqlQuery& query, const QString& column, bool& isNull)
{
    const int index = query.record().indexOf(column); // case-insensitive
    // A column the result lacks is reported as null instead of failing.
    isNull = index < 0 || query.isNull(index);
    return index < 0 ? QVariant() : query.value(index);
}

} // namespace

std::optional<NotifyOn> parseNotifyOn(const QString& text)
{
    const QString key = text.trimmed().toLower();
    if (key == u"errors")
        return NotifyOn::Errors;
    if (key == u"all")
        return NotifyOn::All;
    if (key == u"off")
        return NotifyOn::Off;
    // Unknown or empty text stays distinct from Off, so the caller decides what it means.
    return std::nullopt;
}

FailureWatch::FailureWatch(const QString& view, NotifyOn notifyOn)
    : m_view(view), m_kind(listKind(view)), m_notifyOn(notifyOn)
{
}

void FailureWatch::start(EventConnection& connection)
{
    m_started = true;
    if (m_kind == RecordKind::None)
        return;
    QSqlQuery query = connection.run(KeysetPaging::boundStatement(m_kind));
    // No row or a null gives 0, and then any id above 0 counts as new.
    m_lastSeen = query.next() && !query.isNull(0) ? query.value(0).toLongLong() : 0;
}

Statement FailureWatch::checkStatement() const
{
    const QString base = buildDefaultQuery(m_view);
    if (base.isEmpty() || m_kind == RecordKind::None)
        return {};
    // The view's statement stays whole inside, whatever its condition; the id bound on the
    // outside is served by the primary key.
    const QString id = idColumn(m_kind);
    // With 120 as the last seen id, 120 is bound to the placeholder and the rows start with the
    // highest id above it.
    return Statement{QStringLiteral("select * from (") + base + QStringLiteral(") kestro_watch where ") +
                         id + QStringLiteral(" > ? order by ") + id + QStringLiteral(" desc"),
                     {m_lastSeen}};
}

// Example: the last seen id is 128 and the rows are 131 Success, 130 Error and 129 Error. With
// NotifyOn::Errors the answer has count 2 and newestId 130, with succeeded 1 and failed 2; with
// NotifyOn::All it has count 3 and newestId 131. The last seen id becomes 131 both times.
std::optional<NewRecords> FailureWatch::check(EventConnection& connection)
{
    if (!isWatching())
        return std::nullopt;
    const Statement statement = checkStatement();
    if (statement.isEmpty())
        return std::nullopt;
    QSqlQuery query = connection.run(statement);
    NewRecords found;
    m_last = {};
    found.errors = m_notifyOn == NotifyOn::Errors;
    qint64 highest = m_lastSeen;
    const QString idName = idColumn(m_kind);
    while (query.next()) {
        bool isNull = false;
        const qint64 id = valueOf(query, idName, isNull).toLongLong();
        highest = std::max(highest, id);
        const QVariant status = valueOf(query, statusColumn(m_kind), isNull);
        // Failed is what the list shows as "Error"; Open, In Process and "-" are not done yet
        // or unknown: neither failed nor succeeded.
        const QString shown = RowRenderer::statusText(m_kind, status, isNull);
        // The counts hang on the display texts "Error" and "Success", so changing those in
        // RowRenderer changes what is told here.
        const bool failed = shown == u"Error";
        if (failed)
            ++found.failed;
        else if (shown == u"Success")
            ++found.succeeded;
        else
            ++found.pending;
        // A record that is not told has still been counted for the tray and has raised highest.
        if (found.errors && !failed)
            continue;
        // The rows come newest first, so the first one told supplies the details.
        if (found.count++ == 0) {
            found.newestId = id;
            found.object = RowRenderer::plainText(valueOf(query, objectColumn(m_kind), isNull), isNull);
            found.errorCode = RowRenderer::plainText(valueOf(query, QStringLiteral("Error_code"), isNull), isNull);
        }
    }
    // Moved on only after all rows were read: if reading throws, the next check meets the same
    // records again.
    m_lastSeen = highest;
    m_last = found;
    if (found.count == 0)
        return std::nullopt;
    return found;
}

QString notificationSummary(const NewRecords& found, const QString& view)
{
    const QString what = found.errors ? (found.count == 1 ? QStringLiteral("error") : QStringLiteral("errors"))
                                      : (found.count == 1 ? QStringLiteral("record") : QStringLiteral("records"));
    // The two texts are filled in by one call, so a percent sign with a digit in the view's name
    // is not taken for a placeholder.
    return QStringLiteral("%1 new %2 in %3").arg(found.count).arg(what, view.trimmed());
}

QString notificationBody(const NewRecords& found)
{
    return QStringLiteral("Newest: %1, error code %2").arg(found.object, found.errorCode);
}

void TrayState::add(const NewRecords& found)
{
    // A record that was pending on arrival stays counted as pending, since later checks read only
    // higher ids.
    m_records += found.records();
    m_failed += found.failed;
    m_pending += found.pending;
}

TrayLevel TrayState::level() const
{
    // The worst outcome wins: five successes and one pending record give Unfinished, and a single
    // failure more gives Errors.
    if (m_failed > 0)
        return TrayLevel::Errors;
    if (m_pending > 0)
        return TrayLevel::Unfinished;
    return m_records > 0 ? TrayLevel::AllSucceeded : TrayLevel::NoRecords;
}

QString TrayState::toolTip(const QString& view) const
{
    if (m_records == 0)
        return QStringLiteral("%1: no new records").arg(view.trimmed());
    QString text = QStringLiteral("%1: %2 new record%3, %4 failed")
                       .arg(view.trimmed())
                       .arg(m_records)
                       .arg(m_records == 1 ? QString() : QStringLiteral("s"))
                       .arg(m_failed);
    if (m_pending > 0)
        text += QStringLiteral(", %1 not finished").arg(m_pending);
    return text;
}

} // namespace kestro::monitor
