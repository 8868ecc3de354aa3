#pragma once

#include "Limits.h"
#include "Schedule.h"
#include "StatementRunner.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace kestro::devbroker {

class BrokerState;
class Connection;

// One client connection: reads request lines, answers each with one response line. Owns its
// connection (plain TCP or TLS) and deletes itself when the client goes away. Schedule changes stay
// in this session until applyChanges stores them; a session that ends without it leaves the stored
// schedule as it was.
class Session : public QObject {
    Q_OBJECT
public:
    Session(Connection* connection, BrokerState& state, const Limits& limits, bool verbose,
            QObject* parent = nullptr);

    bool loggedOn() const { return m_loggedOn; }
    // Closes the connection at once and goes.
    void drop();

private:
    void readRequests();
    // Answers the complete lines held; false when reading must stop (the client is not reading
    // its answers, or the connection is closing).
    bool answerBufferedLines();
    bool outputFull() const;
    void answersRead();
    void handleLine(const QByteArray& line);
    QJsonObject dispatch(const QJsonObject& request);
    QJsonObject logon(const QJsonObject& request);
    QJsonObject runStatement(const QJsonObject& request);
    QJsonObject invoke(const QJsonObject& request);
    void respond(const QJsonObject& response);
    // Answers a protocol error, ignores whatever else arrives and closes shortly after, so the
    // client can still read the answer before the connection goes.
    void closeAfterError(qint32 code, const QString& description);
    void log(const QString& text) const;
    // (Re)arms the line timer for the unfinished line in m_buffer: it fires when the line has
    // been silent for the line time-out, or when it falls behind the least rate.
    void armLineTimer();
    void lineTimedOut();

    Connection* m_connection;
    BrokerState& m_state;
    StatementRunner m_runner;
    const Limits& m_limits;
    QTimer m_logonTimer;
    QTimer m_lineTimer;
    QElapsedTimer m_lineClock; // since the first byte of the unfinished line
    qint64 m_lineClockAt = -1; // m_linesHandled when m_lineClock started
    qint64 m_linesHandled = 0;
    QElapsedTimer m_lastByte; // since the last byte of the unfinished line came
    bool m_paused = false;    // reading stopped until the client reads its answers
    bool m_verbose;
    bool m_started = false; // the first bytes of the connection have been seen
    QByteArray m_buffer;
    qsizetype m_searchFrom = 0; // m_buffer holds no LF before this offset
    bool m_loggedOn = false;
    qint64 m_lastId = 0; // of the last request answered on this connection
    bool m_closing = false;
    QString m_failureA;
    QString m_failureB;
    QHash<QString, Schedule> m_pending;
};

} // namespace kestro::devbroker
