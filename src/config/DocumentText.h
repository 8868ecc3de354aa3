#pragma once

#include <QDomDocument>
#include <QString>

namespace kestro::config {

// A whole document written out from its DOM: indented, one element to a line. The editors write
// the text they read with their edits spliced in (EditedDocument); this form is their way left
// when a splice cannot be made.
inline QString documentText(const QDomDocument& document)
{
    return document.toString(2);
}

} // namespace kestro::config
