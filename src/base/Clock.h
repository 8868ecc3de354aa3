#pragma once

#include <QDate>
#include <QDateTime>

namespace kestro {

// The one source of today's date and the current time; tests fix it.
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static void setFixed(const QDateTime& moment); // an invalid moment returns to the real clock
    static void reset() { setFixed(QDateTime()); }
};

} // namespace kestro
