/*
 * Renders two texts, or a note in their place, as an HTML table in a read-only browser. The
 * setters only store their input and call render, which rebuilds the summary, the changed-line
 * count and the table from that stored state. Changing the layout box calls render too, so a
 * switch between side by side and unified needs no new texts.
 */
#include "config/gui/DiffView.h"

#include "config/history/TextDiff.h"
#include "base/gui/Controls.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kestro::gui {

namespace {
const QString kRemoved = QStringLiteral("#ffd7d5");
const QString kAdded = QStringLiteral("#d2f5d6");
const QString kChangedOld = QStringLiteral("#ffe9c2");
const QString kChangedNew = QStringLiteral("#fff5b1");

// Builds one table cell. An empty background becomes transparent, and an empty width leaves the
// attribute out so that the table sizes the column.
QString cell(const QString& text, const QString& background, const QString& width = {})
{
    // The text is escaped before the spaces are replaced; the other way round, the ampersand of
    // each &nbsp; would itself be escaped and shown as text.
    const QString escaped = text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    // The three values go in through one arg call, which fills the places in a single pass. A
    // compared line that contains "%1" is therefore shown as it is and not taken for a place to
    // fill.
    return QStringLiteral("<td%1 style=\"background:%2; white-space:pre\">%3</td>")
        .arg(width.isEmpty() ? QString() : QStringLiteral(" width=\"%1\"").arg(width),
             background.isEmpty() ? QStringLiteral("transparent") : background,
             escaped.isEmpty() ? QStringLiteral("&nbsp;") : escaped);
}

// A line number cell, narrow; anchor: a name to scroll to, put in front.
QString number(int line, const QString& anchor = {})
{
    // A line number of 0 or less leaves the cell blank, for the side of a row that has no line of
    // its own.
    return QStringLiteral("<td width=\"1%\" style=\"color:#777\" align=\"right\">%1%2&nbsp;</td>")
        .arg(anchor.isEmpty() ? QString() : QStringLiteral("<a name=\"%1\"></a>").arg(anchor),
             line > 0 ? QString::number(line) : QString());
}

// Marks the first changed row, which the view scrolls to.
const QString kFirstChange = QStringLiteral("firstChange");
} // namespace

DiffView::DiffView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DiffView"));
    auto* layoutLabel = controls::label(this, "lblDiffLayout", QStringLiteral("&Show:"));
    cmbDiffLayout = new QComboBox(this);
    cmbDiffLayout->setObjectName(QStringLiteral("cmbDiffLayout"));
    cmbDiffLayout->addItems({QStringLiteral("Side by side"), QStringLiteral("Unified")});
    layoutLabel->setBuddy(cmbDiffLayout);
    lblSummary = controls::label(this, "lblDiffSummary", QString());
    lblSummary->setWordWrap(true);
    txtDiff = new QTextBrowser(this);
    txtDiff->setObjectName(QStringLiteral("txtDiff"));
    txtDiff->setAccessibleName(QStringLiteral("Differences"));
    txtDiff->setLineWrapMode(QTextEdit::NoWrap);
    txtDiff->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* top = new QHBoxLayout;
    top->addWidget(layoutLabel);
    top->addWidget(cmbDiffLayout);
    top->addSpacing(12);
    top->addWidget(lblSummary, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(txtDiff, 1);
    // Connected last: adding the first entries selects one and so signals a change, which must not
    // reach render before the label and the browser exist.
    connect(cmbDiffLayout, &QComboBox::currentIndexChanged, this, &DiffView::render);
}

void DiffView::setTexts(const QString& oldText, const QString& newText, const QString& oldName,
                        const QString& newName)
{
    m_old = oldText;
    m_new = newText;
    m_oldName = oldName;
    m_newName = newName;
    // A note left from an earlier showNote would win in render and hide these texts.
    m_note.clear();
    render();
}

void DiffView::showNote(const QString& note)
{
    // The texts are emptied as well, so oldText and newText do not go on answering with a
    // comparison that is no longer shown. The names stay, since the note does not use them.
    m_old.clear();
    m_new.clear();
    m_note = note;
    render();
}

void DiffView::setUnified(bool unified)
{
    // Choosing the other layout redraws through the signal; choosing the one already shown signals
    // nothing and costs no redraw.
    cmbDiffLayout->setCurrentIndex(unified ? 1 : 0);
}

bool DiffView::isUnified() const
{
    return cmbDiffLayout->currentIndex() == 1;
}

QString DiffView::summary() const
{
    return lblSummary->text();
}

QString DiffView::shownText() const
{
    return txtDiff->toPlainText();
}

void DiffView::render()
{
    if (!m_note.isEmpty()) {
        // With a note on show changedLines answers 0, not the count of the comparison before it.
        m_changed = 0;
        lblSummary->setText(m_note);
        txtDiff->clear();
        return;
    }
    const QList<config::DiffLine> lines = config::diffLines(m_old, m_new);
    // Counted from the line list and not from the rows of the table, so the number is the same in
    // both layouts.
    m_changed = 0;
    for (const config::DiffLine& line : lines)
        if (line.change != config::LineChange::Same)
            ++m_changed;
    const QString count = m_changed == 1 ? QStringLiteral("1 line differs")
                                         : QStringLiteral("%1 lines differ").arg(m_changed);
    if (m_changed == 0)
        lblSummary->setText(QStringLiteral("No differences."));
    else if (isUnified())
        lblSummary->setText(QStringLiteral("%1: lines marked - are in %2, lines marked + in %3.")
                                .arg(count, m_oldName, m_newName));
    else
        lblSummary->setText(
            QStringLiteral("%1: %2 on the left, %3 on the right.").arg(count, m_oldName, m_newName));
    // The table is built even without differences, so identical texts can still be read below the
    // summary.
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\" width=\"100%\">");
    if (isUnified()) {
        // The unified text is worked out from the two texts again, as it brings its own headers
        // and hunk lines; the line list above then serves only for the count.
        const QString unified = config::unifiedDiff(m_old, m_new, m_oldName, m_newName);
        for (const QString& line : unified.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QString background;
            if (line.startsWith(QStringLiteral("@@")))
                background = QStringLiteral("#e8eefc");
            else if (line.startsWith(QStringLiteral("---")) || line.startsWith(QStringLiteral("+++")))
                background = QString();
            else if (line.startsWith(QLatin1Char('-')))
                background = kRemoved;
            else if (line.startsWith(QLatin1Char('+')))
                background = kAdded;
            html += QStringLiteral("<tr>") + cell(line, background) + QStringLiteral("</tr>");
        }
    } else {
        // The names are escaped here because they go straight into the markup, while the summary
        // label gets them as given.
        html += QStringLiteral("<tr><th colspan=\"2\" align=\"left\">%1</th><th colspan=\"2\" "
                               "align=\"left\">%2</th></tr>")
                    .arg(m_oldName.toHtmlEscaped(), m_newName.toHtmlEscaped());
        const QList<config::SideBySideRow> rows = config::sideBySide(lines);
        // The view opens a few lines above the first change, so that it is seen in its place.
        qsizetype firstChange = -1;
        for (qsizetype i = 0; i < rows.size() && firstChange < 0; ++i)
            if (rows[i].kind != config::SideBySideRow::Same)
                firstChange = i;
        // A first change at row 10 puts the anchor at row 7; one at row 1 is held at row 0.
        // Without a change it is -1, which matches no row, so no anchor is written.
        const qsizetype anchorRow = firstChange < 0 ? -1 : qMax<qsizetype>(0, firstChange - 3);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const config::SideBySideRow& row = rows[i];
            QString left;
            QString right;
            // A colour left empty here reaches cell as transparent, so a removed line marks the
            // left side alone and an added line the right side alone.
            switch (row.kind) {
            case config::SideBySideRow::Same: break;
            case config::SideBySideRow::Changed:
                left = kChangedOld;
                right = kChangedNew;
                break;
            case config::SideBySideRow::Removed: left = kRemoved; break;
            case config::SideBySideRow::Added: right = kAdded; break;
            }
            html += QStringLiteral("<tr>") +
                    number(row.leftLine, i == anchorRow ? kFirstChange : QString()) +
                    cell(row.left, left, QStringLiteral("49%")) + number(row.rightLine) +
                    cell(row.right, right, QStringLiteral("49%")) + QStringLiteral("</tr>");
        }
    }
    html += QStringLiteral("</table>");
    txtDiff->setHtml(html);
    // Scrolling must follow setHtml, since the anchor exists only once the new content is in
    // place. The unified table carries no anchor and is left where setHtml puts it.
    if (!isUnified() && m_changed > 0)
        txtDiff->scrollToAnchor(kFirstChange);
}

} // namespace kestro::gui
