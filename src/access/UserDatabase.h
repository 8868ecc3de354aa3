#pragma once

#include "base/Failure.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestro::access {

// A failure of the database driver, with the driver's description.
class DatabaseError : public Failure {
public:
    using Failure::Failure;
};

// The administrator's user id, compared in lower case: it may log in with an empty password and
// cannot be deleted.
inline constexpr QLatin1StringView administratorId{"admin"};

struct UserRight {
    QString interfaceName;
    QString defaultServer; // empty when NULL, else trimmed
    QString defaultPort;
};

// The only code that touches the user database. Each operation opens its own connection and
// closes it before it returns; failures throw DatabaseError with the driver's description.
// The target comes from the installation settings: a SQLite file (default CRVDB.db in the
// program's folder) or an ODBC connection string, to which UserDbPassword is passed.
class UserDatabase {
public:
    UserDatabase();                                // target from the installation settings
    explicit UserDatabase(QString target);         // a SQLite path or an ODBC connection string
    const QString& target() const { return m_target; }

    std::optional<QString> findPasswordEntry(const QString& userId) const;
    QList<UserRight> listUserRights(const QString& userId, const QString& location) const;
    QStringList listLoginInterfaces(const QString& location) const;
    void setPasswordEntry(const QString& userId, const QString& entry) const;
    void insertUser(const QString& userId, const QString& entry) const;
    QStringList listUsersAtLocation(const QString& location) const;
    QStringList listInterfacesAtLocation(const QString& location) const;
    QStringList listUserInterfaces(const QString& userId, const QString& location) const;
    bool findRelation(const QString& userId, const QString& interfaceName,
                      const QString& location) const;
    void insertRelation(const QString& userId, const QString& interfaceName,
                        const QString& location) const;
    void deleteRelation(const QString& userId, const QString& interfaceName,
                        const QString& location) const;
    void deleteAllRelations(const QString& userId) const;
    void deleteUser(const QString& userId) const;
    void saveBrokerDefaults(const QString& interfaceName, const QString& location,
                            const QString& userId, const QString& server,
                            const QString& port) const;

    // For the installer's tool only: the console itself never adds interfaces.
    void insertInterface(const QString& interfaceName, const QString& location) const;

private:
    QString m_target;
};

} // namespace kestro::access
