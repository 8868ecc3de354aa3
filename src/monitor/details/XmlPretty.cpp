#include "monitor/details/XmlPretty.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kestro::monitor {

namespace {
// The declaration as the record writes it ("<?xml ... ?>"), kept letter for letter: the writer
// would write its own.
QString declarationOf(const QString& text)
{
    const qsizetype start = text.indexOf(QStringLiteral("<?xml"));
    if (start < 0 || !text.left(start).trimmed().isEmpty())
        return {};
    const qsizetype end = text.indexOf(QStringLiteral("?>"), start);
    return end < 0 ? QString() : text.mid(start, end + 2 - start);
}
} // namespace

PrettyXml prettyXml(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    QXmlStreamReader reader(text);
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    while (!reader.atEnd()) {
        reader.readNext();
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartDocument:
            if (const QString declaration = declarationOf(text); !declaration.isEmpty())
                out += declaration;
            break;
        case QXmlStreamReader::Characters:
            // Blanks between elements give way to the layout; text inside an element stays.
            if (!reader.isWhitespace() || reader.isCDATA())
                writer.writeCurrentToken(reader);
            break;
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::NoToken:
        case QXmlStreamReader::EndDocument:
            break;
        default:
            writer.writeCurrentToken(reader);
            break;
        }
    }
    if (reader.hasError())
        return {text, false,
                QStringLiteral("%1 (line %2, column %3)")
                    .arg(reader.errorString())
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber())};
    writer.writeEndDocument();
    if (out.startsWith(QLatin1Char('\n')))
        out.remove(0, 1);
    if (!out.endsWith(QLatin1Char('\n')))
        out += QLatin1Char('\n');
    return {out, true, {}};
}

} // namespace kestro::monitor
