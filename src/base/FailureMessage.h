#pragma once

#include <QString>

#include <exception>
#include <type_traits>

namespace kestro {

// The one way a failure reaches the operator: its text is a Failure's description, else what(),
// after an optional prefix ("Error occured - "), and it is shown as the usual report.
QString failureMessage(const std::exception& failure, const QString& prefix = QString());
void showFailure(const std::exception& failure, const QString& prefix = QString());

// Runs a handler's body and answers what it answers. A failure it throws ends it: the failure is
// shown (after prefix) and the answer is the empty value, false for a body that answers bool.
template <typename Body>
std::invoke_result_t<Body&> guarded(Body&& body, const QString& prefix = {})
{
    try {
        return body();
    } catch (const std::exception& failure) {
        showFailure(failure, prefix);
    }
    if constexpr (!std::is_void_v<std::invoke_result_t<Body&>>)
        return {};
}

} // namespace kestro
