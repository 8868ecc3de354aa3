#pragma once

#include "base/Failure.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace kestro::broker {

// The code the broker uses for refused credentials (0x80020009).
inline constexpr qint32 refusedLoginCode = -2147352567;

inline constexpr qint32 transportFailureCode = -2147467259; // 0x80004005, unspecified failure

// What went wrong on the broker channel, for a caller that words its own message.
enum class BrokerFailure {
    Broker,       // an error answer: the broker's own code and description
    Settings,     // a broker setting of kestro.ini is not valid, or its CA file cannot be used
    Address,      // the address is not server:port
    Refused,      // nothing listens at the address (connection refused)
    Unreachable,  // the host name is not known or the host cannot be reached
    TimedOut,     // no connection, handshake or answer within the broker time-out
    Closed,       // the server closed the connection before the answer came
    Protocol,     // an answer that breaks the protocol (malformed, out of range, surplus line)
    TlsHandshake, // the TLS handshake failed for another reason
    TlsUntrusted, // the server's certificate is not signed by a trusted authority
    TlsExpired,   // the server's certificate has expired or is not valid yet
    TlsHostName,  // the server's certificate is for another host name
    PlainPeer,    // TLS was expected, the server answered in plain TCP
    TlsPeer,      // plain TCP was asked for (BrokerTls=off), the server speaks TLS
    Cancelled,    // the operator cancelled the wait for the broker
};

// Every failure of the broker channel: the broker's own code and description, or a transport
// problem (code transportFailureCode) whose description names the address and the cause.
class BrokerError : public Failure {
public:
    BrokerError(const QString& description, qint32 code, BrokerFailure kind = BrokerFailure::Broker)
        : Failure(description, code), m_kind(kind)
    {
    }
    BrokerFailure kind() const { return m_kind; }
    bool isRefusedLogin() const { return code() == refusedLoginCode; }

private:
    BrokerFailure m_kind;
};

class BrokerChannel;
class BrokerConnection;
class PeriodicProcess;

class BrokerDirectory {
public:
    explicit BrokerDirectory(std::shared_ptr<BrokerChannel> channel) : m_channel(std::move(channel)) {}
    // nullopt when the broker holds no object at the path.
    std::optional<PeriodicProcess> findObject(const QString& path);

private:
    std::shared_ptr<BrokerChannel> m_channel;
};

// One logged-on session. The TCP connection closes when the last copy goes away.
class BrokerConnection {
public:
    explicit BrokerConnection(std::shared_ptr<BrokerChannel> channel) : m_channel(std::move(channel)) {}
    BrokerDirectory getDirectory();
    QString failureInfoA();
    QString failureInfoB();
    QString runStatement(const QString& statement);

private:
    std::shared_ptr<BrokerChannel> m_channel;
};

class BrokerClient {
public:
    BrokerClient();
    ~BrokerClient();
    // The address is host:port, split at its last colon.
    void setServer(const QString& address);
    BrokerConnection logon(const QString& user, const QString& password, const QString& extra);

private:
    QString m_address;
};

// The broker's object for one scheduled process.
class PeriodicProcess {
public:
    PeriodicProcess(std::shared_ptr<BrokerChannel> channel, QString path)
        : m_channel(std::move(channel)), m_path(std::move(path))
    {
    }
    const QString& path() const { return m_path; }

    bool isActive();
    void setActive(bool active);
    QDateTime getStartTime();
    void setStartTime(const QDateTime& start);
    qint32 getScheduleKind(); // 0 interval, 1 monthly, 2 yearly
    qint32 getWeekDays();
    void setWeekDays(qint32 mask);
    void getInterval(qint32& count, qint32& unit);
    void setInterval(qint32 count, qint32 unit);
    qint16 getMonthStep();
    void setMonthStep(qint16 step);
    qint16 getMonthDay();
    void setMonthDay(qint16 day);
    void getYearDate(qint32& month, qint16& day);
    void setYearDate(qint32 month, qint16 day);
    QJsonValue applyChanges();

    // The raw method call, for methods without a typed wrapper.
    QJsonValue invoke(const QString& method, const QJsonArray& args = {});

private:
    std::shared_ptr<BrokerChannel> m_channel;
    QString m_path;
};

// Date-times travel as local broker time without a zone.
QString brokerDateTimeText(const QDateTime& moment);
QDateTime parseBrokerDateTime(const QString& text);

} // namespace kestro::broker
