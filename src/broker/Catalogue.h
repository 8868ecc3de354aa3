#pragma once

#include <QString>

namespace kestro::broker {

// The start statement of a process, by process key in any case; empty for an unknown key.
QString startProcessPath(const QString& processKey);

// The start statement of a list task, by number; folder receives the script folder in which its
// gvListParams lives. For 1, 3 and 4 the ESCON scripts serve the "escon" interface. An unknown
// number gives two empty texts.
QString listTaskStatements(qint16 number, QString& folder);

} // namespace kestro::broker
