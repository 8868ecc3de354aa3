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

// Makes the configuration script with this statement answer with a script error from now on.
inline bool markScriptError(const DevBroker& broker, const QString& statement,
                            const QString& description, qint32 code = -2146828218)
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
        script.insert(QStringLiteral("scriptError"),
                      QJsonObject{{QStringLiteral("code"), code},
                                  {QStringLiteral("description"), description}});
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

} // namespace kestro::test
