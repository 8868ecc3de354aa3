#include "Session.h"

#include "BrokerState.h"
#include "Protocol.h"
#include "Request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <variant>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

namespace kestro::devbroker {

namespace {

constexpr qint64 chunkBytes = 1024 * 1024;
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

Session::Session(QTcpSocket* socket, BrokerState& state, const Limits& limits, bool tls,
                 bool verbose, QObject* parent)
    : QObject(parent), m_socket(socket), m_state(state), m_runner(state), m_limits(limits),
      m_tls(tls), m_verbose(verbose)
{
    m_socket->setParent(this);
    // Qt stops reading from the kernel once this much is waiting, so a client that sends faster
    // than the broker answers is held back by TCP itself.
    m_socket->setReadBufferSize(4 * chunkBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, &Session::readRequests);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &Session::answersRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    m_logonTimer.setSingleShot(true);
    connect(&m_logonTimer, &QTimer::timeout, this, [this] {
        log(QStringLiteral("not logged on within %1 ms, closing").arg(m_limits.logonTimeoutMs));
        drop();
    });
    m_logonTimer.start(m_limits.logonTimeoutMs);
    m_lineTimer.setSingleShot(true);
    connect(&m_lineTimer, &QTimer::timeout, this, [this] {
        closeAfterError(code::badRequest,
                        QStringLiteral("the request line was not finished: nothing came for %1 ms")
                            .arg(m_limits.lineTimeoutMs));
    });
    log(QStringLiteral("connected"));
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        QTimer::singleShot(0, this, &QObject::deleteLater);
    else if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &Session::readRequests);
}

void Session::drop()
{
    m_closing = true;
    m_socket->abort();
    deleteLater();
}

void Session::log(const QString& text) const
{
    if (m_verbose)
        std::fprintf(stderr, "devbroker [%s:%u] %s\n",
                     qPrintable(m_socket->peerAddress().toString()), unsigned(m_socket->peerPort()),
                     qPrintable(text));
}

bool Session::outputFull() const
{
    return m_socket->bytesToWrite() > m_limits.maxOutputBytes;
}

void Session::answersRead()
{
    // Reading resumes once the client has taken half of what waited for it.
    if (m_paused && m_socket->bytesToWrite() <= m_limits.maxOutputBytes / 2) {
        m_paused = false;
        readRequests();
    }
}

void Session::readRequests()
{
    for (;;) {
        if (m_closing) {
            m_socket->readAll(); // ignored until the connection closes
            return;
        }
        if (!answerBufferedLines())
            return;
        if (m_socket->bytesAvailable() <= 0)
            break;
        const QByteArray data = m_socket->read(chunkBytes);
        if (!m_started && !m_tls && startsTlsHandshake(data)) {
            m_started = true;
            closeAfterError(code::badRequest,
                            QStringLiteral("the client began a TLS handshake, but this broker "
                                           "serves plain TCP (--tls-cert and --tls-key turn TLS on)"));
            return;
        }
        m_started = true;
        // Grow geometrically, but never past what the longest line needs.
        const qsizetype needed = m_buffer.size() + data.size();
        if (needed > m_buffer.capacity())
            m_buffer.reserve(
                qMin(qMax(needed, 2 * m_buffer.capacity()), maxLineBytes + 2 * chunkBytes));
        m_buffer += data;
    }
    // An unfinished line may wait for its next bytes only so long.
    if (m_buffer.isEmpty())
        m_lineTimer.stop();
    else
        m_lineTimer.start(m_limits.lineTimeoutMs);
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
    m_searchFrom = more ? m_buffer.size() : 0;
    // Out to the kernel before the event loop runs again: when the client has half-closed its
    // side, the end of its input closes this socket in Qt, and answers still waiting in Qt's
    // buffer would be lost.
    m_socket->flush();
    if (more && m_buffer.size() > maxLineBytes) {
        closeAfterError(code::badRequest,
                        QStringLiteral("the request line is longer than %1 bytes").arg(maxLineBytes));
        return false;
    }
    return more;
}

void Session::handleLine(const QByteArray& line)
{
    auto parsed = parseRequest(line);
    if (const auto* error = std::get_if<RequestError>(&parsed)) {
        closeAfterError(error->code, error->description);
        return;
    }
    const QJsonObject& request = std::get<QJsonObject>(parsed);
    QJsonObject response;
    try {
        response = dispatch(request);
    } catch (const RequestError& e) {
        log(QStringLiteral("error %1: %2").arg(e.code).arg(e.description));
        response = QJsonObject{{QStringLiteral("ok"), false},
                               {QStringLiteral("code"), e.code},
                               {QStringLiteral("description"), e.description}};
    }
    // The answer carries the request's id, so the client can tell it answers that request.
    if (const QJsonValue id = request.value(QStringLiteral("id")); !id.isUndefined())
        response.insert(QStringLiteral("id"), id);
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
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray line = QJsonDocument(response).toJson(QJsonDocument::Compact);
    line += '\n';
    m_socket->write(line);
}

void Session::closeAfterError(qint32 code, const QString& description)
{
    log(QStringLiteral("protocol error, closing: %1").arg(description));
    respond(QJsonObject{{QStringLiteral("ok"), false},
                        {QStringLiteral("code"), code},
                        {QStringLiteral("description"), description}});
    m_closing = true;
    m_lineTimer.stop();
    QTimer::singleShot(lingerMs, m_socket, [socket = m_socket] { socket->disconnectFromHost(); });
    // A client that does not read even this answer is not waited for.
    QTimer::singleShot(lingerMs + abandonMs, this, &Session::drop);
}

} // namespace kestro::devbroker
