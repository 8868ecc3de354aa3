#pragma once

#include "monitor/Statement.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestro::monitor {

// What the search dialog hands over: the view searched (lower-cased selected interface), the
// chosen object and criterion (texts as listed; empty criterion: none chosen), the key, the
// status (0 "Success", 1 "Error", none) and the day.
struct SearchRequest {
    QString view;
    QString object;
    QString criterion;
    QString key;
    std::optional<int> status;
    QDate day;
};

// The business objects offered for a view; views without objects of their own offer the login
// interface's name.
QStringList searchObjects(const QString& view, const QString& interfaceName);
// The search criteria of an object (matched lower-cased).
QStringList searchCriteria(const QString& object);
// The statement of a search, or an empty one when the view has no search. The key pattern, the
// day's first and last second and the status travel as bound values; the key is trimmed and its
// LIKE wildcards keep their meaning.
Statement buildSearchStatement(const SearchRequest& request);

} // namespace kestro::monitor
