#include "monitor/gui/DayStrip.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kestro::monitor {

namespace {

// The colours of the parts, toned to the palette's text so that they read on light and dark.
QColor partColour(const QPalette& palette, int part)
{
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    switch (part) {
    case 0: // succeeded
        return dark ? QColor(0x5c, 0xb8, 0x5c) : QColor(0x3a, 0x8a, 0x3a);
    case 1: // failed
        return dark ? QColor(0xe0, 0x60, 0x60) : QColor(0xc0, 0x30, 0x30);
    default: // neither yet
        return palette.color(QPalette::Disabled, QPalette::WindowText);
    }
}

class StripBar : public QWidget {
public:
    StripBar(const Bucket& bucket, BucketSize size, int tallest, bool labelled, QWidget* parent)
        : QWidget(parent), m_bucket(bucket), m_size(size), m_tallest(std::max(1, tallest)),
          m_labelled(labelled)
    {
        const QString name = bucketDescription(bucket, size);
        setAccessibleName(name);
        setAccessibleDescription(QStringLiteral("Shows these records in the list"));
        setToolTip(name);
        // Reached by a click; Tab stays on the window's own chain of controls.
        setFocusPolicy(Qt::ClickFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumWidth(4);
    }
    std::function<void()> chosen;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        const int labelHeight = metrics.height();
        QRect area = rect().adjusted(1, 2, -1, -labelHeight - 2);
        if (hasFocus() || underMouse())
            painter.fillRect(rect(), palette().color(QPalette::Highlight).lighter(170));
        const int height = area.height();
        auto partHeight = [&](int records) {
            return records <= 0 ? 0 : std::max(1, int(qint64(height) * records / m_tallest));
        };
        const int other = otherRecords(m_bucket);
        int bottom = area.bottom() + 1;
        for (const auto& [part, records] :
             {std::pair{0, m_bucket.succeeded}, std::pair{2, other}, std::pair{1, m_bucket.failed}}) {
            const int h = partHeight(records);
            if (h > 0)
                painter.fillRect(QRect(area.left(), bottom - h, area.width(), h),
                                 partColour(palette(), part));
            bottom -= h;
        }
        // The base line, so that an empty bucket still shows where it is.
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(area.left(), area.bottom() + 1, area.right(), area.bottom() + 1);
        if (m_labelled) {
            painter.setPen(palette().color(QPalette::WindowText));
            const QString label = m_size == BucketSize::Hour
                                      ? m_bucket.start.toString(QStringLiteral("HH"))
                                      : m_bucket.start.toString(QStringLiteral("d"));
            painter.drawText(QRect(0, height + 3, width(), labelHeight), Qt::AlignHCenter, label);
        }
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            chosen)
            chosen();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
             event->key() == Qt::Key_Enter) && chosen) {
            chosen();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    Bucket m_bucket;
    BucketSize m_size;
    int m_tallest;
    bool m_labelled;
};

} // namespace

DayStrip::DayStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dayStrip"));
    setAccessibleName(QStringLiteral("Records over time"));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblStripCaption"));
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lblStripNote"));
    m_note->setWordWrap(true);
    m_wholeView = new QToolButton(this);
    m_wholeView->setObjectName(QStringLiteral("cmdWholeView"));
    m_wholeView->setText(QStringLiteral("&Whole view"));
    m_wholeView->setToolTip(QStringLiteral("Shows every record of the view again"));
    m_wholeView->hide();
    connect(m_wholeView, &QToolButton::clicked, this, &DayStrip::wholeViewChosen);

    m_area = new QWidget(this);
    m_barLayout = new QHBoxLayout(m_area);
    m_barLayout->setContentsMargins(0, 0, 0, 0);
    m_barLayout->setSpacing(1);

    auto* side = new QVBoxLayout;
    side->addWidget(m_caption);
    side->addWidget(m_note);
    side->addStretch(1);
    side->addWidget(m_wholeView, 0, Qt::AlignLeft);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(side);
    layout->addWidget(m_area, 1);
    // Tall enough for a readable bar over its label in the window's font.
    setFixedHeight(fontMetrics().height() * 5);
}

void DayStrip::clear()
{
    for (QWidget* bar : m_bars)
        delete bar;
    m_bars.clear();
    m_buckets.clear();
    m_caption->clear();
    m_note->clear();
}

void DayStrip::showCounting()
{
    clear();
    m_note->setText(QStringLiteral("Counting..."));
}

void DayStrip::showUnavailable(const QString& why)
{
    clear();
    m_note->setText(QStringLiteral("No overview: ") + why);
    m_note->setToolTip(why);
}

void DayStrip::setNarrowed(bool narrowed)
{
    m_wholeView->setVisible(narrowed);
}

void DayStrip::setBuckets(const QList<Bucket>& buckets, BucketSize size)
{
    clear();
    m_buckets = buckets;
    m_size = size;
    int tallest = 0;
    int records = 0;
    int failed = 0;
    int other = 0;
    for (const Bucket& bucket : buckets) {
        tallest = std::max(tallest, bucket.records);
        records += bucket.records;
        failed += bucket.failed;
        other += otherRecords(bucket);
    }
    const QLocale locale;
    if (!buckets.isEmpty()) {
        m_caption->setText(size == BucketSize::Hour
                               ? QStringLiteral("Per hour, %1").arg(
                                     buckets.first().start.toString(QStringLiteral("d MMM yyyy")))
                               : QStringLiteral("Per day, %1 - %2")
                                     .arg(buckets.first().start.toString(QStringLiteral("d MMM")),
                                          buckets.last().start.toString(QStringLiteral("d MMM"))));
        QString note = records == 0 ? QStringLiteral("No records")
                                    : QStringLiteral("%1 records, %2 failed")
                                          .arg(locale.toString(records), locale.toString(failed));
        if (other > 0)
            note += QStringLiteral(", %1 pending").arg(locale.toString(other));
        m_note->setText(note);
        m_note->setToolTip({});
    }
    // Every third hour and every fifth day carry their number beneath the bar.
    const int every = size == BucketSize::Hour ? 3 : 5;
    for (qsizetype i = 0; i < buckets.size(); ++i) {
        const bool labelled = (buckets.size() - 1 - i) % every == 0;
        auto* bar = new StripBar(buckets[i], size, tallest, labelled, m_area);
        const Bucket bucket = buckets[i];
        bar->chosen = [this, bucket, size] { Q_EMIT bucketChosen(bucket, size); };
        m_barLayout->addWidget(bar);
        m_bars << bar;
    }
}

} // namespace kestro::monitor
