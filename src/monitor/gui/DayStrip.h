#pragma once

#include "monitor/EventHistogram.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace kestro::monitor {

// The day at a glance above the event list: one bar per hour or day, its height the records,
// split into succeeded (below), the rest and failed (on top). Each bar is a child widget of its
// own, so that a screen reader reaches every bar by its name; clicking one asks for that
// bucket's records. The bars are one stop of the window's Tab chain: there the arrow keys, Home
// and End move between them and Enter or Space chooses one. Drawn in the window's palette and
// font.
class DayStrip : public QWidget {
    Q_OBJECT
public:
    explicit DayStrip(QWidget* parent = nullptr);

    void setBuckets(const QList<Bucket>& buckets, BucketSize size);
    // While counting, or after a failure, the strip says so instead of showing bars.
    void showCounting();
    void showUnavailable(const QString& why);
    void clear();
    // Narrowed to one bucket: "Whole view" is offered.
    void setNarrowed(bool narrowed);

    QList<Bucket> buckets() const { return m_buckets; }
    BucketSize bucketSize() const { return m_size; }
    // The bar of bucket i (tests, accessibility).
    QWidget* bar(int i) const { return i >= 0 && i < m_bars.size() ? m_bars[i] : nullptr; }
    // The widget that takes the focus for the bars, and the bar the keyboard is on (-1: none).
    QWidget* barRow() const;
    int currentBar() const;
    // The strip's controls in reading order, for the window's Tab chain: "Whole view", the bars.
    QList<QWidget*> focusStops() const;

Q_SIGNALS:
    void bucketChosen(const kestro::monitor::Bucket& bucket, kestro::monitor::BucketSize size);
    void wholeViewChosen();

private:
    QList<Bucket> m_buckets;
    BucketSize m_size = BucketSize::Day;
    QList<QWidget*> m_bars;
    QWidget* m_area = nullptr;
    QHBoxLayout* m_barLayout = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_note = nullptr;
    QToolButton* m_wholeView = nullptr;
};

} // namespace kestro::monitor
