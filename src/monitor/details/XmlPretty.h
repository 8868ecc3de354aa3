#pragma once

#include <QString>
#include <atomic>

namespace kestro::monitor {

// A record's XML text laid out for reading: one element to a line, indented by its depth. The
// stored text is never touched; this is a copy for showing.
struct PrettyXml {
    QString text;    // the formatted copy, or the text as it was when it is not formatted
    bool formatted;  // false: the text is the original (it did not parse, or is too large)
    QString problem; // why it was not formatted (with line and column when it did not parse)
    QString note = {}; // what of a formatted copy is shown as stored, or empty
};

// Past this depth elements are shown as they are stored: their lines would start ever further
// right, and writing the indentation of every level costs memory with the square of the depth.
inline constexpr int kPrettyLayoutDepth = 64;
// A record longer than this (in characters) is shown as it is stored: a formatted copy would
// double what the viewer holds.
inline constexpr qsizetype kPrettyMaxCharacters = 32 * 1024 * 1024;

// Formats the text in time and memory linear in its length. Every token is copied letter for
// letter from the record (declaration, tags with their attributes, entity references, comments,
// processing instructions, CDATA sections); only the blanks between elements give way to the
// layout. Blanks that are content stay as stored: the only text of an element
// ("<Separator> </Separator>") and blanks beside text or a CDATA section. Safe to run on any
// thread; when stop becomes true, it gives up soon and answers the text as it is.
PrettyXml prettyXml(const QString& text, const std::atomic<bool>* stop = nullptr);

} // namespace kestro::monitor
