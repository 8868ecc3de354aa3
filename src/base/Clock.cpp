/*
 * Answers the fixed moment while it is valid, otherwise the system's local time, read afresh each
 * call.
 */
#include "base/Clock.h"

namespace kestro {

namespace {
QDateTime& fixedMoment()
{
    static QDateTime moment;
    return moment;
}
} // namespace

QDateTime Clock::now()
{
    const QDateTime& fixed = fixedMoment();
    return fixed.isValid() ? fixed : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& moment) { fixedMoment() = moment; }

} // namespace kestro
