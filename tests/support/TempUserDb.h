#pragma once

#include "access/UserDatabase.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace kestro::test {

// A prepared user database in a temporary folder, made with the installer's schema. For its
// lifetime the installation setting UserDatabase points at it; the previous value comes back
// when it goes.
class TempUserDb {
public:
    TempUserDb();
    ~TempUserDb();
    TempUserDb(const TempUserDb&) = delete;
    TempUserDb& operator=(const TempUserDb&) = delete;

    QString path() const { return m_path; }
    access::UserDatabase db() const { return access::UserDatabase(m_path); }

    void addInterface(const QString& name, const QString& location) const;
    // Stores hashPassword(password); an empty password stores an empty entry (none set).
    void addUser(const QString& userId, const QString& password) const;
    // Stores the entry as given, for malformed or NULL (a null QString) entries.
    void addUserEntry(const QString& userId, const QString& entry) const;
    void grant(const QString& userId, const QString& interfaceName, const QString& location,
               const QVariant& server = QVariant(), const QVariant& port = QVariant()) const;

    // Raw statements, for what the program's own operations cannot do or show.
    void exec(const QString& sql, const QVariantList& values = {}) const;
    // The rows of a query, each row's columns joined by "|" (NULL shown as "<null>").
    QStringList rows(const QString& sql, const QVariantList& values = {}) const;
    int count(const QString& sql, const QVariantList& values = {}) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_previousSetting;
};

} // namespace kestro::test
