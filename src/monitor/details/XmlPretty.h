#pragma once

#include <QString>

namespace kestro::monitor {

// A record's XML text laid out for reading: one element to a line, indented by its depth. The
// stored text is never touched; this is a copy for showing.
struct PrettyXml {
    QString text;    // the formatted copy, or the text as it was when it does not parse
    bool formatted;  // false: the text did not parse and is the original
    QString problem; // why it did not parse, with line and column; empty when formatted
};

// Formats the text. The XML declaration, comments, processing instructions and CDATA sections
// are kept; blanks between elements are replaced by the layout. Safe to run on any thread.
PrettyXml prettyXml(const QString& text);

} // namespace kestro::monitor
