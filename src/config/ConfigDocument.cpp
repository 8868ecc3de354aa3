/*
 * Finds and edits the interface sections and objects of the broker's XML configuration. Lookups go
 * by tag name at any depth and take the first hit in document order. The save functions share one
 * path: find the node, take it out of the tree for a moment, collect the values that differ, put
 * it back, and then refuse, leave everything as it was, or write the values and move the node to
 * the end of its parent. The lasting edits go through EditedDocument, which changes the DOM and
 * records the same edit for the text written later; a direct DOM change would miss that record.
 */
#include "config/ConfigDocument.h"

#include <QDomNodeList>
#include <QDomText>

namespace kestro::config {

namespace {
// Without a match, item(0) is a null node, toElement keeps it null and its text() is empty, so
// callers can chain these calls and test for null only where a missing element matters.
QDomElement firstElement(const QDomDocument& scope, const QString& tag)
{
    return scope.elementsByTagName(tag).item(0).toElement();
}
QDomElement firstElement(const QDomElement& scope, const QString& tag)
{
    return scope.elementsByTagName(tag).item(0).toElement();
}

QString lowerTrimmed(const QString& text)
{
    return text.trimmed().toLower();
}

// Collects the writes of one save, so that a value without its element stops the whole save
// before anything was changed.
class Writes {
public:
    // Either drops the value, notes a problem or queues a write; the document itself is not
    // touched here. Only the first problem is kept for the operator.
    void add(const QDomElement& element, const QString& tag, const QString& text)
    {
        if (element.isNull()) {
            // Nothing is lost when the box is empty; a typed value must not vanish silently.
            if (!text.isEmpty() && m_problem.isEmpty())
                m_problem = QStringLiteral("The broker configuration has no \"%1\" element for the "
                                           "value \"%2\"; nothing was saved.")
                                .arg(tag, text);
            return;
        }
        // A box shows its element's text, trimmed or not: the same value is no change, and the
        // element keeps its text as the broker had it.
        const QString now = element.text();
        // With " 30 " in the element, a box holding " 30 " or "30" queues nothing, "45" queues a
        // write, and an empty box queues one that clears the element.
        if (text == now || text == now.trimmed())
            return;
        // A QDomElement is a handle to a shared node, so it stays good when the node around it is
        // put back into the tree.
        m_writes.append({element, text});
    }
    // The value goes into the first element of that tag within the scope.
    template <typename Scope>
    void addFirst(const Scope& scope, const char* tag, const QString& text)
    {
        const QString name = QLatin1String(tag);
        add(firstElement(scope, name), name, text);
    }
    const QString& problem() const { return m_problem; }
    bool isEmpty() const { return m_writes.isEmpty(); }
    void apply(EditedDocument& document)
    {
        for (const auto& [element, text] : std::as_const(m_writes))
            document.setText(element, text);
    }

private:
    QList<std::pair<QDomElement, QString>> m_writes;
    QString m_problem;
};

// Lets fill collect the writes against the document without the node (so that a value meant
// outside it is not found inside), then puts the node back. When something changes, the values
// are written and the node moves to the end of its parent; otherwise the document stays as read.
template <typename Fill>
EditResult moveToEndAndWrite(EditedDocument& document, QDomElement node, Fill fill)
{
    // Both are read before the removal, since a detached node has neither parent nor sibling.
    QDomNode parent = node.parentNode();
    const QDomNode next = node.nextSibling();
    parent.removeChild(node);
    Writes writes;
    fill(writes);
    // A null sibling means the node was the last child. It goes back before any of the returns
    // below, so a refused or unchanged save leaves the tree in its old order.
    if (next.isNull())
        parent.appendChild(node);
    else
        parent.insertBefore(node, next);
    if (!writes.problem().isEmpty())
        return {true, false, writes.problem()};
    if (writes.isEmpty())
        return {true, false, {}};
    writes.apply(document);
    // EditedDocument follows one moved element; moving a second, different one in the same
    // document makes it write the whole text from the DOM instead of splicing the edits in.
    document.moveToEnd(node);
    return {true, true, {}};
}
} // namespace

QDomElement findInterfaceSection(const QDomDocument& document, const QString& key)
{
    const QString wanted = key.toLower();
    const QDomNodeList names = document.elementsByTagName(QStringLiteral("InterfaceName"));
    for (int i = 0; i < names.count(); ++i) {
        const QDomElement name = names.item(i).toElement();
        // Only the case is ignored here, not blanks: the key "Fin" finds "FIN" but not "FIN ". The
        // object lookups below trim as well.
        if (name.text().toLower() == wanted)
            return name.parentNode().toElement();
    }
    return {};
}

QString firstText(const QDomDocument& scope, const QString& tag)
{
    return firstElement(scope, tag).text();
}
QString firstText(const QDomElement& scope, const QString& tag)
{
    return firstElement(scope, tag).text();
}

// The handle is passed by value but still reaches the document's own node. All children go, nested
// elements and comments included, and an empty text leaves the element without any child.
void setElementText(QDomElement element, const QString& text)
{
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    if (!text.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(text));
}

QStringList distinctObjectNames(const QDomDocument& document)
{
    QStringList names;
    const QDomNodeList objects = document.elementsByTagName(QStringLiteral("Object"));
    for (int i = 0; i < objects.count(); ++i) {
        const QDomElement name =
            firstElement(objects.item(i).toElement(), QStringLiteral("ObjectName"));
        // Names are compared untrimmed, so "Order" and "Order " are listed separately, although
        // findObject treats them as one. An object without an ObjectName is left out.
        if (!name.isNull() && !names.contains(name.text()))
            names.append(name.text());
    }
    return names;
}

QStringList methodsOfObject(const QDomDocument& document, const QString& objectName)
{
    QStringList methods;
    const QString wanted = lowerTrimmed(objectName);
    const QDomNodeList objects = document.elementsByTagName(QStringLiteral("Object"));
    for (int i = 0; i < objects.count(); ++i) {
        const QDomElement object = objects.item(i).toElement();
        // A missing ObjectName reads as empty text, so such an object matches only a blank
        // objectName.
        if (lowerTrimmed(firstText(object, QStringLiteral("ObjectName"))) != wanted)
            continue;
        const QDomElement method = firstElement(object, QStringLiteral("MethodName"));
        // An object without a MethodName adds no entry; a method that occurs twice is listed
        // twice.
        if (!method.isNull())
            methods.append(method.text().trimmed());
    }
    return methods;
}

QDomElement findObject(const QDomDocument& document, const QString& objectName,
                       const QString& methodName)
{
    const QString object = lowerTrimmed(objectName);
    const QString method = lowerTrimmed(methodName);
    const QDomNodeList objects = document.elementsByTagName(QStringLiteral("Object"));
    for (int i = 0; i < objects.count(); ++i) {
        const QDomElement candidate = objects.item(i).toElement();
        // A missing ObjectName or MethodName compares as empty text here too, so a blank
        // methodName finds an object that has none.
        if (lowerTrimmed(firstText(candidate, QStringLiteral("ObjectName"))) == object &&
            lowerTrimmed(firstText(candidate, QStringLiteral("MethodName"))) == method)
            return candidate;
    }
    return {};
}

EditResult saveSection(EditedDocument& edited, const QString& key, const SectionValues& values)
{
    const QDomDocument& document = edited.dom();
    QDomElement section = findInterfaceSection(document, key);
    // The default result says not found, and nothing was changed.
    if (section.isNull())
        return {};
    return moveToEndAndWrite(edited, section, [&](Writes& writes) {
        // The section is out of the tree while this runs, so the search through the document
        // passes over a DSN inside it. The section's own elements are still reached through its
        // handle.
        writes.addFirst(document, "DSN", values.dsn);
        writes.addFirst(section, "BusComponentName", values.busComponentName);
        writes.addFirst(section, "Email", values.email);
        writes.addFirst(section, "ErrorFile", values.errorFile);
        writes.addFirst(section, "TimeOut", values.timeOut);
    });
}

EditResult saveEdiSection(EditedDocument& edited, const QString& key, const EdiValues& values)
{
    QDomElement section = findInterfaceSection(edited.dom(), key);
    if (section.isNull())
        return {};
    return moveToEndAndWrite(edited, section, [&](Writes& writes) {
        // All values of this kind belong inside the section; none is looked up in the rest of the
        // document.
        writes.addFirst(section, "AsciiFilePath", values.asciiFilePath);
        writes.addFirst(section, "BackupFilePath", values.backupFilePath);
        writes.addFirst(section, "BusComponentName", values.busComponentName);
        writes.addFirst(section, "Email", values.email);
        writes.addFirst(section, "FileName", values.fileName);
        writes.addFirst(section, "LogFile", values.logFile);
        writes.addFirst(section, "Seperator", values.seperator);
    });
}

EditResult saveObject(EditedDocument& edited, const QString& objectName, const QString& methodName,
                      bool produktGuiden, const SectionValues& values)
{
    const QDomDocument& document = edited.dom();
    QDomElement object = findObject(document, objectName, methodName);
    if (object.isNull())
        return {};
    return moveToEndAndWrite(edited, object, [&](Writes& writes) {
        // Just one of the two connection strings is written, the other keeps its text.
        writes.addFirst(document, produktGuiden ? "DSNPG" : "DSN", values.dsn);
        writes.addFirst(object, "BusComponentName", values.busComponentName);
        writes.addFirst(object, "Email", values.email);
        // Looked up in the document outside the object, unlike in saveSection, where ErrorFile
        // belongs to the section.
        writes.addFirst(document, "ErrorFile", values.errorFile);
        writes.addFirst(object, "TimeOut", values.timeOut);
    });
}

} // namespace kestro::config
