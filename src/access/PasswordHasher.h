#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestro::access {

// The fields of a well-formed stored entry.
struct PasswordEntry {
    int iterations;
    QByteArray salt; // 16 bytes
    QByteArray key;  // 32 bytes
};

// Password entries: "pbkdf2-sha256$<iterations>$<salt b64>$<key b64>".
class PasswordHasher {
public:
    // A new entry with a fresh salt and the PasswordHashIterations setting; throws Failure when
    // the random source fails.
    static QString hashPassword(const QString& password);
    static QString hashPassword(const QString& password, int iterations);
    static bool verifyPassword(const QString& typed, const QString& storedEntry);
    // The fields of an entry (trimmed first); nullopt for a malformed one, an iteration count
    // above maxPasswordHashIterations included.
    static std::optional<PasswordEntry> parseEntry(const QString& storedEntry);
    static bool hasPassword(const QString& storedEntry) { return !storedEntry.trimmed().isEmpty(); }
};

} // namespace kestro::access
