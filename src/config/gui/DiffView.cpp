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

QString cell(const QString& text, const QString& background)
{
    const QString escaped = text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    return QStringLiteral("<td style=\"background:%1; white-space:pre\">%2</td>")
        .arg(background.isEmpty() ? QStringLiteral("transparent") : background,
             escaped.isEmpty() ? QStringLiteral("&nbsp;") : escaped);
}

QString number(int line)
{
    return QStringLiteral("<td style=\"color:#777; text-align:right\">%1</td>")
        .arg(line > 0 ? QString::number(line) : QString());
}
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
    connect(cmbDiffLayout, &QComboBox::currentIndexChanged, this, &DiffView::render);
}

void DiffView::setTexts(const QString& oldText, const QString& newText, const QString& oldName,
                        const QString& newName)
{
    m_old = oldText;
    m_new = newText;
    m_oldName = oldName;
    m_newName = newName;
    render();
}

void DiffView::setUnified(bool unified)
{
    cmbDiffLayout->setCurrentIndex(unified ? 1 : 0);
}

bool DiffView::isUnified() const
{
    return cmbDiffLayout->currentIndex() == 1;
}

QString DiffView::shownText() const
{
    return txtDiff->toPlainText();
}

void DiffView::render()
{
    const QList<config::DiffLine> lines = config::diffLines(m_old, m_new);
    m_changed = 0;
    for (const config::DiffLine& line : lines)
        if (line.change != config::LineChange::Same)
            ++m_changed;
    lblSummary->setText(m_changed == 0 ? QStringLiteral("No differences.")
                                       : QStringLiteral("%1 lines differ: %2 on the left, %3 on "
                                                        "the right.")
                                             .arg(m_changed)
                                             .arg(m_oldName, m_newName));
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\" width=\"100%\">");
    if (isUnified()) {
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
        html += QStringLiteral("<tr><th colspan=\"2\" align=\"left\">%1</th><th colspan=\"2\" "
                               "align=\"left\">%2</th></tr>")
                    .arg(m_oldName.toHtmlEscaped(), m_newName.toHtmlEscaped());
        for (const config::SideBySideRow& row : config::sideBySide(lines)) {
            QString left;
            QString right;
            switch (row.kind) {
            case config::SideBySideRow::Same: break;
            case config::SideBySideRow::Changed:
                left = kChangedOld;
                right = kChangedNew;
                break;
            case config::SideBySideRow::Removed: left = kRemoved; break;
            case config::SideBySideRow::Added: right = kAdded; break;
            }
            html += QStringLiteral("<tr>") + number(row.leftLine) + cell(row.left, left) +
                    number(row.rightLine) + cell(row.right, right) + QStringLiteral("</tr>");
        }
    }
    html += QStringLiteral("</table>");
    txtDiff->setHtml(html);
}

} // namespace kestro::gui
