#pragma once

#include <QDomDocument>
#include <QString>

namespace kestro::config {

// A document counts as empty when it has no root element (nothing read, or a text that did not
// parse).
inline bool isEmptyDocument(const QDomDocument& document)
{
    return document.documentElement().isNull();
}

// The text a document is written back to the broker as: indented, one element to a line.
inline QString documentText(const QDomDocument& document)
{
    return document.toString(2);
}

} // namespace kestro::config
