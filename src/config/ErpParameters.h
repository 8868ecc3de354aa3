#pragma once

#include "config/EditedDocument.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestro::config {

// One row of the ERP parameters window: a child element of the section, named by its local name
// (without namespace prefix), with its text.
struct ErpRow {
    QString name;
    QString value;
};

inline const QString interfaceNameRow = QStringLiteral("InterfaceName");

QString localName(const QDomNode& node);

// Every child element of the section, in document order, the "InterfaceName" element included.
QList<ErpRow> parameterRows(const QDomElement& section);

// Writes the rows back by position: child i takes row i's value when its local name still equals
// row i's name exactly and its text differs; children whose names no longer line up, children
// past the last row and children already holding their row's value keep their text as read.
// Answers how many children were written.
int writeParameterRows(EditedDocument& document, const QDomElement& section,
                       const QList<ErpRow>& rows);

// The rows (by their names, as built) that the section's children no longer line up with, one
// line each ("row 4: TransactionType, now Region"; "row 8: BatchUser, now missing"; "row 9:
// Region, new"); empty when every child still has its row's name.
QStringList rowsThatNoLongerMatch(const QDomElement& section, const QStringList& rowNames);

} // namespace kestro::config
