/*
 * Turns a section's child elements into name and value rows, and writes edited rows back through
 * an EditedDocument. Rows and children are paired by position and then checked by name, so the
 * rows must keep the order in which parameterRows built them; rowsThatNoLongerMatch explains where
 * that pairing has broken.
 */
#include "config/ErpParameters.h"

#include "config/ConfigDocument.h"

#include <algorithm>

namespace kestro::config {

QString localName(const QDomNode& node)
{
    const QString name = node.nodeName();
    // Without a colon indexOf gives -1, so mid starts at 0 and keeps the whole name; "a:Region"
    // gives "Region".
    return name.mid(name.indexOf(QLatin1Char(':')) + 1);
}

QList<ErpRow> parameterRows(const QDomElement& section)
{
    QList<ErpRow> rows;
    for (QDomElement child = section.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        rows.append({localName(child), child.text()});
    return rows;
}

int writeParameterRows(EditedDocument& document, const QDomElement& section,
                       const QList<ErpRow>& rows)
{
    int written = 0;
    qsizetype i = 0;
    // The index advances with each child, also with one that is skipped, so a mismatch does not
    // shift the rows after it.
    for (QDomElement child = section.firstChildElement(); !child.isNull() && i < rows.size();
         child = child.nextSiblingElement(), ++i) {
        if (localName(child) != rows[i].name || child.text() == rows[i].value)
            continue;
        document.setText(child, rows[i].value);
        ++written;
    }
    return written;
}

QStringList rowsThatNoLongerMatch(const QDomElement& section, const QStringList& rowNames)
{
    const QList<ErpRow> now = parameterRows(section);
    QStringList changed;
    // Running to the longer of the two lists reports surplus children as new and surplus names as
    // missing.
    const qsizetype count = std::max(now.size(), rowNames.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString row = QStringLiteral("row %1: ").arg(i + 1);
        if (i >= rowNames.size())
            changed << row + now[i].name + QStringLiteral(", new");
        else if (i >= now.size())
            changed << row + rowNames[i] + QStringLiteral(", now missing");
        else if (now[i].name != rowNames[i])
            changed << row + rowNames[i] + QStringLiteral(", now ") + now[i].name;
    }
    return changed;
}

} // namespace kestro::config
