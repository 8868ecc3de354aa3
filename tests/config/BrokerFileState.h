#pragma once

// Arranging and inspecting the dev broker's configuration documents and script marks for the
// configuration tests. The broker keeps its documents under STATE/files and its script tree in
// STATE/tree.json, which it reads again when it changes.

#include "support/DevBroker.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace kestro::test {

inline QString documentPath(const DevBroker& broker, const QString& fileName)
{
    return broker.stateDir() + QStringLiteral("/files/") + fileName;
}

inline QString storedDocument(const DevBroker& broker, const QString& fileName)
{
    QFile file(documentPath(broker, fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

inline bool storeDocument(const DevBroker& broker, const QString& fileName, const QString& text)
{
    QSaveFile file(documentPath(broker, fileName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

// Adds the marks to the configuration script with this statement, from now on.
inline bool markScript(const DevBroker& broker, const QString& statement, const QJsonObject& marks)
{
    const QString path = broker.stateDir() + QStringLiteral("/tree.json");
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    QJsonArray scripts = root.value(QStringLiteral("configScripts")).toArray();
    bool found = false;
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        QJsonObject script = scripts[i].toObject();
        if (script.value(QStringLiteral("statement")).toString() != statement)
            continue;
        for (auto mark = marks.begin(); mark != marks.end(); ++mark)
            script.insert(mark.key(), mark.value());
        scripts[i] = script;
        found = true;
    }
    if (!found)
        return false;
    root.insert(QStringLiteral("configScripts"), scripts);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QJsonDocument(root).toJson());
    return out.commit();
}

// The script answers with a script error (an error response of the broker).
inline bool markScriptError(const DevBroker& broker, const QString& statement,
                            const QString& description, qint32 code = -2146828218)
{
    return markScript(broker, statement,
                      {{QStringLiteral("scriptError"),
                        QJsonObject{{QStringLiteral("code"), code},
                                    {QStringLiteral("description"), description}}}});
}

// The script runs but reports that it failed: it answers "0" and leaves its failure texts.
inline bool markScriptFailing(const DevBroker& broker, const QString& statement,
                              const QString& failureText)
{
    return markScript(
        broker, statement,
        {{QStringLiteral("failing"), true}, {QStringLiteral("failureText"), failureText}});
}

} // namespace kestro::test
