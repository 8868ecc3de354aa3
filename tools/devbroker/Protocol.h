#pragma once

#include <QString>

namespace kestro::devbroker {

// Codes of the error responses, in the broker's COM-style HRESULT form.
namespace code {
inline constexpr qint32 refusedLogon = -2147352567;   // 0x80020009, also "not logged on"
inline constexpr qint32 badRequest = -2147024809;     // 0x80070057, malformed or missing argument
inline constexpr qint32 unknownName = -2147352570;    // 0x80020006, unknown op or method
inline constexpr qint32 typeMismatch = -2147352571;   // 0x80020005, argument of the wrong type
inline constexpr qint32 badParamCount = -2147352562;  // 0x8002000E, wrong number of arguments
inline constexpr qint32 outOfRange = -2147352566;     // 0x8002000A, value outside its range
inline constexpr qint32 objectNotFound = -2147352573; // 0x80020003, no object at the path
inline constexpr qint32 scriptSyntax = -2146827286;   // 0x800A03EA, statement does not parse
inline constexpr qint32 stateFailure = -2147467259;   // 0x80004005, the broker's own files failed
} // namespace code

// The longest request line accepted, LF not counted.
inline constexpr qsizetype maxLineBytes = qsizetype(64) * 1024 * 1024;

// An error response: thrown by request handlers, answered by the session.
struct RequestError {
    qint32 code;
    QString description;
};

} // namespace kestro::devbroker
