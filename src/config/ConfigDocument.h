#pragma once

#include "config/EditedDocument.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

namespace kestro::config {

// A section is the parent of an "InterfaceName" element; the first whose text, lower-cased,
// equals the key (compared in lower case) is the one. Null when there is none.
QDomElement findInterfaceSection(const QDomDocument& document, const QString& key);

// The text of the first element of that name within the scope (a document or an element), or
// the empty text when there is none.
QString firstText(const QDomDocument& scope, const QString& tag);
QString firstText(const QDomElement& scope, const QString& tag);

// Replaces an element's content with one text.
void setElementText(QDomElement element, const QString& text);

// The object names of the document in document order, each once (compared case-sensitively).
QStringList distinctObjectNames(const QDomDocument& document);
// The trimmed method names of every object whose name matches (in any case).
QStringList methodsOfObject(const QDomDocument& document, const QString& objectName);
// The first object with that name and method (both in any case), or null.
QDomElement findObject(const QDomDocument& document, const QString& objectName,
                       const QString& methodName);

// What a save did: found its section or object or not; changed the document, or found every
// value as it was read (nothing changes, nothing moves), or refused because a value has nowhere
// to go (problem tells the operator; the document is left as it was).
struct EditResult {
    bool found = false;
    bool changed = false;
    QString problem;
};

struct SectionValues {
    QString busComponentName;
    QString dsn;
    QString email;
    QString errorFile;
    QString timeOut;
};

struct EdiValues {
    QString asciiFilePath;
    QString backupFilePath;
    QString busComponentName;
    QString email;
    QString fileName;
    QString logFile;
    QString seperator;
};

// Section editing of the finance interfaces: the section moves to the end of its parent; the
// connection string goes into the first "DSN" outside it. Only values that differ from the
// element's text (as read or trimmed) are written, and the move happens only with a write.
EditResult saveSection(EditedDocument& document, const QString& key, const SectionValues& values);
// The EDI section, moved to the end of its parent in the same way.
EditResult saveEdiSection(EditedDocument& document, const QString& key, const EdiValues& values);
// Object editing: the object moves to the end of its parent; "DSNPG" (ProduktGuiden) or "DSN" and
// "ErrorFile" are the first ones of the document outside it.
EditResult saveObject(EditedDocument& document, const QString& objectName, const QString& methodName,
                      bool produktGuiden, const SectionValues& values);

} // namespace kestro::config
