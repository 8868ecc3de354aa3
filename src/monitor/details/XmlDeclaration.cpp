/*
 * Brings the XML declaration of a text in line with the encoding its file is written in.
 */
#include "monitor/details/XmlDeclaration.h"

namespace kestro::monitor {

QString fixDeclaration(const QString& text)
{
    const QString latin1 = QString::fromUtf16(kLatin1Declaration);
    if (!text.contains(QLatin1String("<?xml")))
        return latin1 + text;

    QString fixed = text;
    if (!fixed.contains(latin1)) {
        fixed.replace(QStringLiteral("<?xml version=\"1.0\"?>"), latin1);
        fixed.replace(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"), latin1);
    }
    // This also catches a UTF-8 declaration without the blank: only its encoding name changes,
    // which yields the same ISO-8859-1 declaration.
    if (fixed.contains(QLatin1String("UTF-8")))
        fixed.replace(QStringLiteral("UTF-8"), QStringLiteral("ISO-8859-1"));
    return fixed;
}

} // namespace kestro::monitor
