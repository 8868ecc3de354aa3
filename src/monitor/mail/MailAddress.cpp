/*
 * Checks an address against one anchored pattern and a cap on its total length.
 */
#include "monitor/mail/MailAddress.h"

#include <QRegularExpression>

namespace kestro::monitor {

// The pattern ends in \z because $ would also match before a final line break.
bool isPlausibleMailAddress(const QString& address)
{
    // RFC 5321 limits: 64 characters before the "@", 254 in all.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(?=.{1,64}@)[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
        R"(@(?=.{1,253}\z)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)"
        R"((?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\z)"));
    return address.size() <= 254 && pattern.match(address).hasMatch();
}

} // namespace kestro::monitor
