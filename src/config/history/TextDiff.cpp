#include "config/history/TextDiff.h"

#include <dtl/dtl.hpp>

#include <vector>

namespace kestro::config {

namespace {
std::vector<QString> linesOf(const QString& text)
{
    std::vector<QString> lines;
    if (text.isEmpty())
        return lines;
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList split = normal.split(QLatin1Char('\n'));
    lines.assign(split.begin(), split.end());
    // A final line break ends the last line; it does not start an empty one.
    if (normal.endsWith(QLatin1Char('\n')))
        lines.pop_back();
    return lines;
}

using LineDiff = dtl::Diff<QString, std::vector<QString>>;

QString mark(long long type)
{
    if (type == dtl::SES_DELETE)
        return QStringLiteral("-");
    if (type == dtl::SES_ADD)
        return QStringLiteral("+");
    return QStringLiteral(" ");
}
} // namespace

QList<DiffLine> diffLines(const QString& oldText, const QString& newText)
{
    LineDiff diff(linesOf(oldText), linesOf(newText), true);
    diff.compose();
    QList<DiffLine> lines;
    for (const auto& [text, info] : diff.getSes().getSequence()) {
        const LineChange change = info.type == dtl::SES_DELETE ? LineChange::Removed
                                  : info.type == dtl::SES_ADD  ? LineChange::Added
                                                               : LineChange::Same;
        lines.append({change, text, change == LineChange::Added ? 0 : int(info.beforeIdx),
                      change == LineChange::Removed ? 0 : int(info.afterIdx)});
    }
    return lines;
}

bool hasDifferences(const QList<DiffLine>& lines)
{
    for (const DiffLine& line : lines)
        if (line.change != LineChange::Same)
            return true;
    return false;
}

QString unifiedDiff(const QString& oldText, const QString& newText, const QString& oldName,
                    const QString& newName, int context)
{
    LineDiff diff(linesOf(oldText), linesOf(newText), true);
    diff.compose();
    diff.composeUnifiedHunks();
    const auto hunks = diff.getUniHunks();
    if (hunks.empty())
        return {};
    // dtl's hunks carry three lines of context; fewer are cut from their ends.
    QString out = QStringLiteral("--- ") + oldName + QStringLiteral("\n+++ ") + newName +
                  QLatin1Char('\n');
    for (const auto& hunk : hunks) {
        out += QStringLiteral("@@ -%1,%2 +%3,%4 @@\n").arg(hunk.a).arg(hunk.b).arg(hunk.c).arg(
            hunk.d);
        const auto& before = hunk.common[0];
        for (auto it = before.size() > size_t(context) ? before.end() - context : before.begin();
             it != before.end(); ++it)
            out += mark(it->second.type) + it->first + QLatin1Char('\n');
        for (const auto& line : hunk.change)
            out += mark(line.second.type) + line.first + QLatin1Char('\n');
        const auto& after = hunk.common[1];
        for (size_t i = 0; i < after.size() && i < size_t(context); ++i)
            out += mark(after[i].second.type) + after[i].first + QLatin1Char('\n');
    }
    return out;
}

QList<SideBySideRow> sideBySide(const QList<DiffLine>& lines)
{
    QList<SideBySideRow> rows;
    qsizetype i = 0;
    while (i < lines.size()) {
        if (lines[i].change == LineChange::Same) {
            rows.append({SideBySideRow::Same, lines[i].text, lines[i].text, lines[i].oldLine,
                         lines[i].newLine});
            ++i;
            continue;
        }
        // A run of removals and the additions after it: paired up line by line as changes.
        QList<DiffLine> removed;
        QList<DiffLine> added;
        while (i < lines.size() && lines[i].change == LineChange::Removed)
            removed.append(lines[i++]);
        while (i < lines.size() && lines[i].change == LineChange::Added)
            added.append(lines[i++]);
        for (qsizetype k = 0; k < qMax(removed.size(), added.size()); ++k) {
            if (k < removed.size() && k < added.size())
                rows.append({SideBySideRow::Changed, removed[k].text, added[k].text,
                             removed[k].oldLine, added[k].newLine});
            else if (k < removed.size())
                rows.append({SideBySideRow::Removed, removed[k].text, QString(),
                             removed[k].oldLine, 0});
            else
                rows.append({SideBySideRow::Added, QString(), added[k].text, 0, added[k].newLine});
        }
    }
    return rows;
}

} // namespace kestro::config
