#pragma once

#include <QList>
#include <QString>

namespace kestro::config {

// The differences between two texts, line by line, from the dtl diff library.
enum class LineChange { Same, Removed, Added };

struct DiffLine {
    LineChange change;
    QString text;
    int oldLine; // 1-based line in the old text; 0 for an added line
    int newLine; // 1-based line in the new text; 0 for a removed line
};

// Every line of both texts in order, removals of a change before its additions.
QList<DiffLine> diffLines(const QString& oldText, const QString& newText);
bool hasDifferences(const QList<DiffLine>& lines);

// The unified form: "--- old", "+++ new", then "@@ -a,b +c,d @@" hunks with `context` lines of
// unchanged text around each change, lines marked " ", "-" or "+". Empty without differences.
QString unifiedDiff(const QString& oldText, const QString& newText, const QString& oldName,
                    const QString& newName, int context = 3);

// One row of the side-by-side form: the old line on the left, the new on the right. A changed
// line has both; a removed one only the left; an added one only the right.
struct SideBySideRow {
    enum Kind { Same, Changed, Removed, Added } kind;
    QString left;
    QString right;
    int leftLine;  // 0 when there is none
    int rightLine; // 0 when there is none
};
QList<SideBySideRow> sideBySide(const QList<DiffLine>& lines);

} // namespace kestro::config
