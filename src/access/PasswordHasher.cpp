/*
 * Turns passwords into salted PBKDF2 entries and checks typed passwords against them. Hashing
 * draws a random salt, derives a key and joins the four fields with '$'; verifying parses the
 * entry and derives again with the salt and iteration count stored in it, so entries made with
 * different counts stay usable. Both paths trim the password first and must keep doing so alike,
 * or stored entries stop matching.
 */
#include "access/PasswordHasher.h"

#include "base/Failure.h"
#include "base/Settings.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace kestro::access {

namespace {
constexpr int saltBytes = 16;
constexpr int keyBytes = 32;
const QLatin1String schemeTag("pbkdf2-sha256");

QByteArray derive(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QByteArray key(keyBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), keyBytes,
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        throw Failure(QStringLiteral("The password could not be hashed."));
    return key;
}

// Decodes only the one canonical spelling: the bytes are encoded again and compared, which refuses
// missing padding or stray low bits. A 16-byte salt is therefore exactly 24 characters, a 32-byte
// key 44.
std::optional<QByteArray> strictBase64(const QString& text, int expectedBytes)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedBytes ||
        decoded.decoded.toBase64() != text.toLatin1())
        return std::nullopt;
    return decoded.decoded;
}
} // namespace

QString PasswordHasher::hashPassword(const QString& password)
{
    return hashPassword(password, settings().passwordHashIterations);
}

QString PasswordHasher::hashPassword(const QString& password, int iterations)
{
    if (iterations <= 0 || iterations > maxPasswordHashIterations)
        throw Failure(QStringLiteral("The iteration count %1 is outside 1 to %2.")
                          .arg(iterations)
                          .arg(maxPasswordHashIterations));
    QByteArray salt(saltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), saltBytes) != 1)
        throw Failure(QStringLiteral("The system's random source failed."));
    const QByteArray key = derive(password.trimmed().toUtf8(), salt, iterations);
    // '$' is not in the Base64 alphabet, so parseEntry can split the fields apart again.
    return QStringList{schemeTag, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(key.toBase64())}
        .join(QLatin1Char('$'));
}

std::optional<PasswordEntry> PasswordHasher::parseEntry(const QString& storedEntry)
{
    const QStringList fields = storedEntry.trimmed().split(QLatin1Char('$'));
    if (fields.size() != 4 || fields[0] != schemeTag)
        return std::nullopt;
    bool ok = false;
    const qint64 iterations = fields[1].toLongLong(&ok);
    // Comparing with the printed number refuses other spellings of a count, such as "+5" or "007".
    if (!ok || iterations <= 0 || iterations > maxPasswordHashIterations ||
        fields[1] != QString::number(iterations))
        return std::nullopt;
    auto salt = strictBase64(fields[2], saltBytes);
    auto key = strictBase64(fields[3], keyBytes);
    if (!salt || !key)
        return std::nullopt;
    return PasswordEntry{static_cast<int>(iterations), std::move(*salt), std::move(*key)};
}

bool PasswordHasher::verifyPassword(const QString& typed, const QString& storedEntry)
{
    const QString entry = storedEntry.trimmed();
    const QString password = typed.trimmed();
    // An empty entry means no password is set: only a blank typed password matches it.
    if (entry.isEmpty())
        return password.isEmpty();
    const auto parsed = parseEntry(entry);
    if (!parsed)
        return false;
    const QByteArray derived = derive(password.toUtf8(), parsed->salt, parsed->iterations);
    // The comparison takes the same time wherever the keys differ. parseEntry has already ensured
    // that the stored key has keyBytes bytes.
    return CRYPTO_memcmp(derived.constData(), parsed->key.constData(), keyBytes) == 0;
}

} // namespace kestro::access
