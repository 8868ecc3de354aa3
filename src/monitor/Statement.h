#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

namespace kestro::monitor {

// An SQL text with the values of its "?" placeholders, in order. Values that the operator typed
// only ever travel here, never in the text. A QDateTime value is bound in the text form the
// event database's date columns store (see EventConnection).
struct Statement {
    QString text;
    QVariantList values;
    // A search's one day on its kind's date column (already in the text as a range), so that
    // paging can lead with the day's own index; invalid for every other statement.
    QDate day = {};

    bool isEmpty() const { return text.isEmpty(); }
    friend bool operator==(const Statement&, const Statement&) = default;
};

} // namespace kestro::monitor
