#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kestro::devbroker {

struct SeedDocument {
    QString fileName; // under DIR/files
    QByteArray content;
};

// tree.json as the broker starts with it.
QByteArray seedTreeText();
// schedules.json as the broker starts with it.
QByteArray seedSchedulesText();
// The configuration and parameter documents, their DSN elements naming the event database.
QList<SeedDocument> seedDocuments(const QString& eventDbConnection);

} // namespace kestro::devbroker
