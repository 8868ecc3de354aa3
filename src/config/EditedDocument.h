#pragma once

#include "broker/BrokerFiles.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace kestro::config {

// A broker document as it was read, with the edits a save makes to it. The text it writes back
// is the text read, with only the edited elements' contents replaced and the moved element cut
// and placed again, so the XML declaration, comments, layout and every untouched node stay as
// the broker had them, byte for byte.
class EditedDocument {
public:
    // Parses the text within the broker document limits; nullopt and, in failure, a message naming
    // what was read, the limit or the parser's complaint and where it stands.
    static std::optional<EditedDocument> read(const QString& text, const QString& what,
                                              QString* failure);

    const QDomDocument& dom() const { return m_dom; }
    const QString& sourceText() const { return m_source; }

    // Replaces the element's content by one text (the DOM changes with it).
    void setText(const QDomElement& element, const QString& text);
    // Moves the element to the end of its parent (after its last child node).
    void moveToEnd(const QDomElement& element);
    bool hasEdits() const { return !m_writes.empty() || m_moved >= 0 || m_unmapped; }

    // The text to write: the source with the edits, checked to read back as the edited document,
    // also as the broker stores it. nullopt and a message when no such text can be made (a value
    // the XML form cannot carry, a tag the write's escaping would break).
    std::optional<QString> writtenText(QString* failure) const;

private:
    struct Span {
        qsizetype tagStart = 0;   // '<' of the start tag
        qsizetype tagEnd = 0;     // after its '>'
        qsizetype closeStart = 0; // '<' of the end tag; tagEnd for an empty-element tag
        qsizetype closeEnd = 0;   // after the end tag's '>'
        bool empty() const { return closeEnd == tagEnd; }
    };
    struct Write {
        qsizetype element;
        QString text;
    };

    qsizetype indexOf(const QDomElement& element) const;
    std::optional<QString> splicedText() const;
    std::optional<QString> textToWrite(QString* failure) const;

    QString m_source;
    QDomDocument m_dom;
    QList<QDomElement> m_elements; // in document order as read
    std::vector<Span> m_spans;     // the same order; empty when the source could not be mapped
    std::vector<Write> m_writes;
    qsizetype m_moved = -1;
    bool m_unmapped = false; // an edit the splice cannot express: the whole DOM is written
};

// The text the broker stores for a written text: the write statement's escaping drops carriage
// return and line feed pairs and tabs.
QString storedForm(const QString& text);

} // namespace kestro::config
