#include "monitor/gui/DayStrip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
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

class BarRow;

class StripBar : public QWidget {
public:
    StripBar(const Bucket& bucket, BucketSize size, int tallest, bool labelled, BarRow* row);
    std::function<void()> chosen;
    // The bar the keyboard is on, while the row has the focus.
    bool isFocusedBar() const;
    // Whether the row writes the bar's hour or day beneath it, and what it writes.
    bool isLabelled() const { return m_labelled || isFocusedBar(); }
    QString label() const
    {
        return m_bucket.start.toString(m_size == BucketSize::Hour ? QStringLiteral("HH")
                                                                  : QStringLiteral("d"));
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            chosen)
            chosen();
    }

private:
    BarRow* m_row;
    Bucket m_bucket;
    BucketSize m_size;
    int m_tallest;
    bool m_labelled;
};

// The bars side by side: one stop in the window's Tab chain, whatever the number of bars. The
// arrow keys move between the bars, Home and End to the first and the last, Enter or Space
// chooses the bar the keyboard is on, as a click does. A screen reader is told of each bar the
// keyboard arrives at, by the bar's own name.
class BarRow : public QWidget {
public:
    explicit BarRow(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dayStripBars"));
        setAccessibleName(QStringLiteral("Bars, one per hour or day"));
        // Takes its place in the window's Tab chain (setTabOrder passes over a widget that
        // takes no focus); without bars it takes none.
        setFocusPolicy(Qt::StrongFocus);
    }

    const QList<StripBar*>& bars() const { return m_bars; }
    int current() const { return m_current; }
    StripBar* currentBar() const { return m_current >= 0 ? m_bars.value(m_current) : nullptr; }

    void setBars(QList<StripBar*> bars)
    {
        m_bars = std::move(bars);
        // The latest hour or day is where the keyboard starts: what the operator most often wants.
        m_current = m_bars.isEmpty() ? -1 : int(m_bars.size()) - 1;
        // Without bars there is nothing to stop at.
        setFocusPolicy(m_bars.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
        tellCurrent();
    }
    void setCurrent(int index)
    {
        if (m_bars.isEmpty())
            return;
        index = std::clamp(index, 0, int(m_bars.size()) - 1);
        if (index == m_current)
            return;
        if (StripBar* before = currentBar())
            before->update();
        m_current = index;
        m_bars[index]->update();
        update(); // the labels beneath
        tellCurrent();
    }

protected:
    // The labels go beneath the bars, in the row's own margin: a label is wider than a thin bar,
    // so it is centred under its bar and kept inside the row, never cut at a bar's edge.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics plain = fontMetrics();
        QFont boldFont = font();
        boldFont.setBold(true);
        const QFontMetrics bold(boldFont);
        const int top = height() - plain.height();
        painter.setPen(palette().color(QPalette::WindowText));
        for (const StripBar* bar : m_bars) {
            if (!bar->isLabelled())
                continue;
            // The bar the keyboard is on always says which it is, in bold.
            const bool focused = bar->isFocusedBar();
            painter.setFont(focused ? boldFont : font());
            const QString text = bar->label();
            const int textWidth = (focused ? bold : plain).horizontalAdvance(text);
            const int left = std::clamp(bar->geometry().center().x() - textWidth / 2, 0,
                                        std::max(0, width() - textWidth));
            painter.drawText(QRect(left, top, textWidth, plain.height()), Qt::AlignCenter, text);
        }
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_bars.isEmpty() || event->modifiers() & ~Qt::KeypadModifier) {
            QWidget::keyPressEvent(event);
            return;
        }
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        switch (event->key()) {
        case Qt::Key_Left:
            setCurrent(m_current + (rightToLeft ? 1 : -1));
            break;
        case Qt::Key_Right:
            setCurrent(m_current + (rightToLeft ? -1 : 1));
            break;
        case Qt::Key_Home:
            setCurrent(0);
            break;
        case Qt::Key_End:
            setCurrent(int(m_bars.size()) - 1);
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (StripBar* bar = currentBar(); bar && bar->chosen)
                bar->chosen();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        if (StripBar* bar = currentBar())
            bar->update();
        update();
        // After the focus event Qt sends for the row itself, so that the bar is what a screen
        // reader says last.
        QTimer::singleShot(0, this, [this] { tellCurrent(); });
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        if (StripBar* bar = currentBar())
            bar->update();
        update();
    }

private:
    // The bar the keyboard is on has the focus as far as a screen reader is concerned.
    void tellCurrent()
    {
        StripBar* bar = currentBar();
        if (!bar || !hasFocus())
            return;
        QAccessibleEvent focus(bar, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }

    QList<StripBar*> m_bars;
    int m_current = -1;
};

StripBar::StripBar(const Bucket& bucket, BucketSize size, int tallest, bool labelled, BarRow* row)
    : QWidget(row), m_row(row), m_bucket(bucket), m_size(size), m_tallest(std::max(1, tallest)),
      m_labelled(labelled)
{
    const QString name = bucketDescription(bucket, size);
    setAccessibleName(name);
    setAccessibleDescription(QStringLiteral("Shows these records in the list"));
    setToolTip(name);
    // The row takes the focus for its bars: Tab stops once at the strip, not at every bar.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumWidth(4);
}

bool StripBar::isFocusedBar() const
{
    return m_row->hasFocus() && m_row->currentBar() == this;
}

void StripBar::mousePressEvent(QMouseEvent* event)
{
    // A click puts the keyboard on the bar clicked.
    if (event->button() == Qt::LeftButton) {
        m_row->setCurrent(int(m_row->bars().indexOf(this)));
        m_row->setFocus(Qt::MouseFocusReason);
    }
    QWidget::mousePressEvent(event);
}

void StripBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect area = rect().adjusted(1, 2, -1, -1);
    const bool focused = isFocusedBar();
    if (focused || underMouse())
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
    if (focused) {
        // A frame in the palette's highlight, two pixels wide so that it shows on thin bars.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

// A bar to a screen reader: a button by the bar's name, focused while the keyboard is on it.
class StripBarAccessible : public QAccessibleWidget {
public:
    explicit StripBarAccessible(StripBar* bar) : QAccessibleWidget(bar, QAccessible::Button) {}
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const auto* bar = static_cast<const StripBar*>(widget());
        state.focusable = true;
        state.focused = bar->isFocusedBar();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        auto* bar = static_cast<StripBar*>(widget());
        if (action == pressAction() && bar->chosen)
            bar->chosen();
    }
};

// The row's focused child is the bar the keyboard is on.
class BarRowAccessible : public QAccessibleWidget {
public:
    explicit BarRowAccessible(BarRow* row) : QAccessibleWidget(row, QAccessible::List) {}
    QAccessibleInterface* focusChild() const override
    {
        const auto* row = static_cast<const BarRow*>(widget());
        if (StripBar* bar = row->hasFocus() ? row->currentBar() : nullptr)
            return QAccessible::queryAccessibleInterface(bar);
        return QAccessibleWidget::focusChild();
    }
};

QAccessibleInterface* stripAccessible(const QString& className, QObject* object)
{
    // The bars and their row are plain widgets to the meta-object system.
    if (className != u"QWidget")
        return nullptr;
    if (auto* bar = dynamic_cast<StripBar*>(object))
        return new StripBarAccessible(bar);
    if (auto* row = dynamic_cast<BarRow*>(object))
        return new BarRowAccessible(row);
    return nullptr;
}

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

    static const bool accessibleBars = [] {
        QAccessible::installFactory(stripAccessible);
        return true;
    }();
    Q_UNUSED(accessibleBars);
    m_area = new BarRow(this);
    m_barLayout = new QHBoxLayout(m_area);
    // Beneath the bars, the row's margin holds their labels.
    m_barLayout->setContentsMargins(0, 0, 0, fontMetrics().height() + 2);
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
    // The keyboard's place goes with the bars; the focus stays on the row, if it was there.
    static_cast<BarRow*>(m_area)->setBars({});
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
    auto* row = static_cast<BarRow*>(m_area);
    QList<StripBar*> bars;
    for (qsizetype i = 0; i < buckets.size(); ++i) {
        const bool labelled = (buckets.size() - 1 - i) % every == 0;
        auto* bar = new StripBar(buckets[i], size, tallest, labelled, row);
        const Bucket bucket = buckets[i];
        bar->chosen = [this, bucket, size] { Q_EMIT bucketChosen(bucket, size); };
        m_barLayout->addWidget(bar);
        m_bars << bar;
        bars << bar;
    }
    row->setBars(bars);
}

QWidget* DayStrip::barRow() const
{
    return m_area;
}

int DayStrip::currentBar() const
{
    return static_cast<const BarRow*>(m_area)->current();
}

QList<QWidget*> DayStrip::focusStops() const
{
    return {m_wholeView, m_area};
}

} // namespace kestro::monitor
