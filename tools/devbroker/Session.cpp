#include "Session.h"

#include "BrokerState.h"
#include "Connection.h"
#include "Protocol.h"
#include "Request.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <cstdio>
#include <limits>
#include <variant>

namespace kestro::devbroker {

namespace {

// What the broker reads of a connection at a time, and what Qt may hold of it unread: small, so
// that a connection held back (it does not read its answers) costs little beyond its answers.
constexpr qint64 chunkBytes = 64 * 1024;
constexpr int lingerMs = 500;
constexpr int abandonMs = 5000;
// The longest one client's requests keep the broker from the others at a time.
constexpr qint64 sliceMs = 20;

[[noreturn]] void refuse(qint32 code, const QString& description)
{
    throw RequestError{code, description};
}

QString textArgument(const QJsonObject& request, const char* key, bool required = true)
{
    const QJsonValue value = request.value(QLatin1String(key));
    if (value.isUndefined() && !required)
        return {};
    if (!value.isString())
        refuse(code::badRequest, QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return value.toString();
}

QJsonObject ok(QJsonObject results = {})
{
    results.insert(QStringLiteral("ok"), true);
    return results;
}

} // namespace

Session::Session(Connection* connection, BrokerState& state, const Limits& limits, bool verbose,
                 QObject* parent)
    : QObject(parent), m_connection(connection), m_state(state), m_runner(state), m_limits(limits),
      m_verbose(verbose)
{
    m_connection->setParent(this);
    // Qt stops reading from the kernel once this much is waiting, so a client that sends faster
    // than the broker answers is held back by TCP itself.
    m_connection->setReadBufferSize(chunkBytes);
    connect(m_connection, &Connection::readyRead, this, &Session::readRequests);
    connect(m_connection, &Connection::bytesWritten, this, &Session::answersRead);
    connect(m_connection, &Connection::disconnected, this, &QObject::deleteLater);
    connect(m_connection, &Connection::failed, this, [this](const QString& reason) {
        log(QStringLiteral("closing: %1").arg(reason));
        m_closing = true;
        m_lineTimer.stop();
        // The connection ends once its last records are out; a client that does not read them
        // is not waited for.
        QTimer::singleShot(abandonMs, this, &Session::drop);
    });
    m_logonTimer.setSingleShot(true);
    connect(&m_logonTimer, &QTimer::timeout, this, [this] {
        log(QStringLiteral("not logged on within %1 ms, closing").arg(m_limits.logonTimeoutMs));
        drop();
    });
    m_logonTimer.start(m_limits.logonTimeoutMs);
    m_lineTimer.setSingleShot(true);
    connect(&m_lineTimer, &QTimer::timeout, this, &Session::lineTimedOut);
    log(QStringLiteral("connected"));
    if (!m_connection->isConnected())
        QTimer::singleShot(0, this, &QObject::deleteLater);
    else if (m_connection->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &Session::readRequests);
}

void Session::drop()
{
    m_closing = true;
    m_connection->abort();
    deleteLater();
}

void Session::log(const QString& text) const
{
    if (m_verbose)
        std::fprintf(stderr, "devbroker [%s:%u] %s\n",
                     qPrintable(m_connection->peerAddress().toString()),
                     unsigned(m_connection->peerPort()), qPrintable(text));
}

void Session::armLineTimer()
{
    if (m_buffer.isEmpty()) {
        m_lineTimer.stop();
        m_lineClock.invalidate();
        return;
    }
    if (!m_lineClock.isValid() || m_lineClockAt != m_linesHandled) {
        // A new line began with the bytes just read.
        m_lineClock.start();
        m_lineClockAt = m_linesHandled;
    }
    const qint64 elapsed = m_lineClock.elapsed();
    qint64 due = m_limits.lineTimeoutMs - m_lastByte.elapsed();
    if (m_limits.minLineRate > 0) {
        const qint64 rateDue =
            Limits::lineGraceMs + m_buffer.size() * 1000 / m_limits.minLineRate - elapsed;
        due = qMin(due, rateDue);
    }
    m_lineTimer.start(int(qBound(qint64(0), due + 1, qint64(std::numeric_limits<int>::max()))));
}

void Session::lineTimedOut()
{
    if (m_paused || m_closing)
        return;
    if (m_buffer.isEmpty() || !m_lineClock.isValid()) {
        // No line left, or its time begins again after the client was held back.
        armLineTimer();
        return;
    }
    if (m_lastByte.elapsed() >= m_limits.lineTimeoutMs) {
        closeAfterError(code::badRequest,
                        QStringLiteral("the request line was not finished: nothing came for %1 ms")
                            .arg(m_limits.lineTimeoutMs));
        return;
    }
    const qint64 elapsed = m_lineClock.elapsed();
    if (m_limits.minLineRate > 0 &&
        m_buffer.size() * 1000 < (elapsed - Limits::lineGraceMs) * m_limits.minLineRate) {
        closeAfterError(code::badRequest,
                        QStringLiteral("the request line comes too slowly: %1 bytes in %2 s, and "
                                       "the broker takes at least %3 bytes a second")
                            .arg(m_buffer.size())
                            .arg(elapsed / 1000.0, 0, 'f', 1)
                            .arg(m_limits.minLineRate));
        return;
    }
    armLineTimer();
}

bool Session::outputFull() const
{
    return m_connection->bytesToWrite() > m_limits.maxOutputBytes;
}

void Session::answersRead()
{
    // Reading resumes once the client has taken half of what waited for it.
    if (m_paused && m_connection->bytesToWrite() <= m_limits.maxOutputBytes / 2) {
        m_paused = false;
        // The line's time counts from here: while held back, the client could not send it.
        m_lineClock.invalidate();
        m_lastByte.start();
        readRequests();
    }
}

void Session::readRequests()
{
    for (;;) {
        if (m_closing) {
            m_connection->discardInput(); // ignored until the connection closes
            return;
        }
        if (!answerBufferedLines())
            return;
        if (m_connection->bytesAvailable() <= 0)
            break;
        const QByteArray data = m_connection->read(chunkBytes);
        if (!m_started && !m_connection->isTls() && startsTlsHandshake(data)) {
            m_started = true;
            closeAfterError(
                code::badRequest,
                QStringLiteral("the client began a TLS handshake, but this broker "
                               "serves plain TCP (--tls-cert and --tls-key turn TLS on)"));
            return;
        }
        m_started = true;
        m_lastByte.start();
        // Grow geometrically, but never past what the longest line needs.
        const qsizetype needed = m_buffer.size() + data.size();
        if (needed > m_buffer.capacity())
            m_buffer.reserve(
                qMin(qMax(needed, 2 * m_buffer.capacity()), maxLineBytes + 2 * chunkBytes));
        m_buffer += data;
    }
    // An unfinished line may wait for its next bytes only so long, and must keep up a least rate.
    armLineTimer();
}

bool Session::answerBufferedLines()
{
    qsizetype from = 0;
    bool more = true;
    QElapsedTimer slice;
    slice.start();
    for (;;) {
        if (slice.elapsed() >= sliceMs) {
            // Other clients get their turn; this one goes on from the event loop.
            QTimer::singleShot(0, this, &Session::readRequests);
            more = false;
            break;
        }
        if (outputFull()) {
            // The client is not reading its answers: read nothing more of it until it does.
            m_paused = true;
            m_lineTimer.stop();
            more = false;
            break;
        }
        const qsizetype end = m_buffer.indexOf('\n', qMax(from, m_searchFrom));
        if (end < 0)
            break;
        const QByteArray line = m_buffer.mid(from, end - from);
        from = end + 1;
        handleLine(line);
        if (m_closing)
            return false;
    }
    m_buffer.remove(0, from);
    // A long line once read leaves its room behind: give it back.
    if (m_buffer.capacity() > 4 * chunkBytes && m_buffer.size() < m_buffer.capacity() / 4)
        m_buffer.squeeze();
    m_searchFrom = more ? m_buffer.size() : 0;
    // Out to the kernel before the event loop runs again: when the client has half-closed its
    // side, the end of its input closes this socket in Qt, and answers still waiting in Qt's
    // buffer would be lost.
    m_connection->flush();
    if (m_paused && m_connection->bytesToWrite() <= m_limits.maxOutputBytes / 2) {
        // The kernel took the answers in that flush. Called from within Qt's bytesWritten (a
        // client that reads again), the flush signals nothing more, so waiting for the signal
        // would keep this client waiting for ever.
        QTimer::singleShot(0, this, &Session::answersRead);
    }
    if (more && m_buffer.size() > maxLineBytes) {
        closeAfterError(
            code::badRequest,
            QStringLiteral("the request line is longer than %1 bytes").arg(maxLineBytes));
        return false;
    }
    return more;
}

void Session::handleLine(const QByteArray& line)
{
    ++m_linesHandled;
    auto parsed = parseRequest(line);
    if (const auto* error = std::get_if<RequestError>(&parsed)) {
        closeAfterError(error->code, error->description);
        return;
    }
    const QJsonObject& request = std::get<QJsonObject>(parsed);
    // Ids run 1, 2, 3... on each connection, so that every answer can be matched to exactly one
    // request: an answer taken for another request's would hide that request's outcome.
    const std::optional<qint64> id = requestId(request);
    if (!id) {
        closeAfterError(code::badRequest,
                        QStringLiteral("the request has no valid \"id\" (a whole number from 1 "
                                       "up, one more than the previous request's)"));
        return;
    }
    if (*id != m_lastId + 1) {
        closeAfterError(code::badRequest,
                        QStringLiteral("the request's \"id\" is %1, but the next request on this "
                                       "connection must have %2")
                            .arg(*id)
                            .arg(m_lastId + 1));
        return;
    }
    m_lastId = *id;
    QJsonObject response;
    try {
        response = dispatch(request);
    } catch (const RequestError& e) {
        log(QStringLiteral("error %1: %2").arg(e.code).arg(e.description));
        response = QJsonObject{{QStringLiteral("ok"), false},
                               {QStringLiteral("code"), e.code},
                               {QStringLiteral("description"), e.description}};
    }
    response.insert(QStringLiteral("id"), *id);
    respond(response);
}

QJsonObject Session::dispatch(const QJsonObject& request)
{
    const QJsonValue opValue = request.value(QStringLiteral("op"));
    if (!opValue.isString())
        refuse(m_loggedOn ? code::badRequest : code::refusedLogon,
               QStringLiteral("the request has no \"op\" text"));
    const QString op = opValue.toString();
    log(QStringLiteral("op %1").arg(op));
    if (op == QLatin1String("logon"))
        return logon(request);
    if (!m_loggedOn)
        refuse(code::refusedLogon,
               QStringLiteral("not logged on: logon must be the first request"));
    if (op == QLatin1String("getDirectory"))
        return ok();
    if (op == QLatin1String("runStatement"))
        return runStatement(request);
    if (op == QLatin1String("failureInfoA"))
        return ok({{QStringLiteral("text"), m_failureA}});
    if (op == QLatin1String("failureInfoB"))
        return ok({{QStringLiteral("text"), m_failureB}});
    if (op == QLatin1String("findObject")) {
        const QString path = textArgument(request, "path");
        return ok({{QStringLiteral("found"), m_state.tree().periodic(path) != nullptr}});
    }
    if (op == QLatin1String("invoke"))
        return invoke(request);
    refuse(code::unknownName, QStringLiteral("unknown op \"%1\"").arg(op));
}

QJsonObject Session::logon(const QJsonObject& request)
{
    m_loggedOn = false;
    m_pending.clear();
    m_failureA.clear();
    m_failureB.clear();
    const QString user = textArgument(request, "user");
    const QString password = textArgument(request, "password");
    if (!m_state.acceptsLogon(user, password))
        refuse(code::refusedLogon,
               QStringLiteral(
                   "The Broker server refused the logon of \"%1\": wrong user id or password")
                   .arg(user));
    // Edits of tree.json take effect with the next logon.
    if (const auto error = m_state.refreshTree())
        refuse(code::stateFailure,
               QStringLiteral("the broker's script tree is damaged: %1").arg(*error));
    m_loggedOn = true;
    m_logonTimer.stop();
    return ok();
}

QJsonObject Session::runStatement(const QJsonObject& request)
{
    const QString statement = textArgument(request, "statement");
    m_state.logStatement(statement);
    try {
        const StatementResult result = m_runner.run(statement);
        if (result.failed) {
            m_failureA = result.failureA;
            m_failureB = result.failureB;
        }
        return ok({{QStringLiteral("answer"), result.answer}});
    } catch (const RequestError& e) {
        m_failureA = QStringLiteral("Script error %1").arg(e.code);
        m_failureB = e.description;
        throw;
    }
}

QJsonObject Session::invoke(const QJsonObject& request)
{
    const QString path = textArgument(request, "path");
    const QString method = textArgument(request, "method");
    const QJsonValue argsValue = request.value(QStringLiteral("args"));
    if (!argsValue.isUndefined() && !argsValue.isArray())
        refuse(code::typeMismatch, QStringLiteral("\"args\" must be an array"));
    const QJsonArray args = argsValue.toArray();
    m_state.logInvocation(path, method, args);

    const PeriodicEntry* entry = m_state.tree().periodic(path);
    if (!entry)
        refuse(code::objectNotFound, QStringLiteral("no periodic process at \"%1\"").arg(path));
    Schedule schedule;
    if (const auto pending = m_pending.constFind(path); pending != m_pending.cend()) {
        schedule = *pending;
    } else {
        QString error;
        const auto stored = m_state.schedule(*entry, &error);
        if (!stored)
            refuse(code::stateFailure, error);
        schedule = *stored;
    }
    if (method == QLatin1String("applyChanges")) {
        if (!args.isEmpty())
            refuse(code::badParamCount, QStringLiteral("applyChanges takes no arguments"));
        QString error;
        if (!m_state.storeSchedule(path, schedule, &error))
            refuse(code::stateFailure, error);
        m_pending.remove(path);
        return ok({{QStringLiteral("result"), true}});
    }
    const QJsonValue result = schedule.invoke(method, args);
    if (method.startsWith(QLatin1String("set")))
        m_pending.insert(path, schedule);
    return ok({{QStringLiteral("result"), result}});
}

void Session::respond(const QJsonObject& response)
{
    if (!m_connection->isConnected())
        return;
    QByteArray line = QJsonDocument(response).toJson(QJsonDocument::Compact);
    line += '\n';
    // Qt keeps the array itself until the client has read it, room to grow included (up to
    // as much again): the output bound counts bytes, so the room goes.
    line.squeeze();
    m_connection->write(line);
}

void Session::closeAfterError(qint32 code, const QString& description)
{
    log(QStringLiteral("protocol error, closing: %1").arg(description));
    respond(QJsonObject{{QStringLiteral("ok"), false},
                        {QStringLiteral("code"), code},
                        {QStringLiteral("description"), description}});
    m_closing = true;
    m_lineTimer.stop();
    QTimer::singleShot(lingerMs, m_connection,
                       [connection = m_connection] { connection->disconnectFromHost(); });
    // A client that does not read even this answer is not waited for.
    QTimer::singleShot(lingerMs + abandonMs, this, &Session::drop);
}

} // namespace kestro::devbroker
