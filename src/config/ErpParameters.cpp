#include "config/ErpParameters.h"

#include "config/ConfigDocument.h"

namespace kestro::config {

QString localName(const QDomNode& node)
{
    const QString name = node.nodeName();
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

int writeParameterRows(QDomElement section, const QList<ErpRow>& rows)
{
    int written = 0;
    qsizetype i = 0;
    for (QDomElement child = section.firstChildElement(); !child.isNull() && i < rows.size();
         child = child.nextSiblingElement(), ++i) {
        if (localName(child) != rows[i].name)
            continue;
        setElementText(child, rows[i].value);
        ++written;
    }
    return written;
}

} // namespace kestro::config
