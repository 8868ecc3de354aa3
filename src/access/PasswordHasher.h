#pragma once

#include <QString>

namespace kestro::access {

// Password entries: "pbkdf2-sha256$<iterations>$<salt b64>$<key b64>".
class PasswordHasher {
public:
    // A new entry with a fresh salt and the PasswordHashIterations setting; throws Failure when
    // the random source fails.
    static QString hashPassword(const QString& password);
    static QString hashPassword(const QString& password, int iterations);
    static bool verifyPassword(const QString& typed, const QString& storedEntry);
    static bool hasPassword(const QString& storedEntry) { return !storedEntry.trimmed().isEmpty(); }
};

} // namespace kestro::access
