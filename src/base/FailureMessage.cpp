#include "base/FailureMessage.h"

#include "base/Failure.h"
#include "base/Prompter.h"
#include "base/Wait.h"

namespace kestro {

QString failureMessage(const std::exception& failure, const QString& prefix)
{
    // A cancelled wait is told as just that: the operator knows what was cancelled.
    if (isCancellation(failure))
        return cancelledText;
    if (const auto* known = dynamic_cast<const Failure*>(&failure))
        return prefix + known->description();
    return prefix + QString::fromLocal8Bit(failure.what());
}

void showFailure(const std::exception& failure, const QString& prefix)
{
    showMessage(failureMessage(failure, prefix));
}

} // namespace kestro
