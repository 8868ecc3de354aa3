#include "config/EditedDocument.h"

#include "config/ConfigDocument.h"
#include "config/DocumentText.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace kestro::config {

namespace {
// Reads the text's elements in order with their places in it.
// The reader's offset after a start or end tag is just past its '>'; the tag's '<' is the last
// one before that, since '<' cannot stand inside a tag.
struct Scan {
    struct Span {
        qsizetype tagStart, tagEnd, closeStart, closeEnd;
    };
    std::vector<Span> spans;
};

Scan scanElements(const QString& text)
{
    Scan scan;
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    std::vector<size_t> open;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const qsizetype end = reader.characterOffset();
            const qsizetype start = text.lastIndexOf(QLatin1Char('<'), end - 1);
            open.push_back(scan.spans.size());
            scan.spans.push_back({start, end, end, end});
        } else if (token == QXmlStreamReader::EndElement) {
            if (!open.empty()) {
                Scan::Span& span = scan.spans[open.back()];
                open.pop_back();
                const qsizetype end = reader.characterOffset();
                if (end != span.tagEnd) {
                    span.closeStart = text.lastIndexOf(QLatin1Char('<'), end - 1);
                    span.closeEnd = end;
                }
            }
        }
    }
    return scan;
}

QList<QDomElement> elementsInOrder(const QDomDocument& document)
{
    QList<QDomElement> elements;
    // Iterative, so that a deep document costs no stack.
    QDomNode node = document.documentElement();
    while (!node.isNull()) {
        if (node.isElement())
            elements.append(node.toElement());
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        while (!node.isNull() && node.nextSibling().isNull())
            node = node.parentNode();
        if (!node.isNull())
            node = node.nextSibling();
    }
    return elements;
}

// A text as element content: the characters the parser would read differently are escaped,
// a carriage return too, since a parser turns a bare one into a line feed.
QString escapedContent(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            escaped += QLatin1String("&amp;");
            break;
        case '<':
            escaped += QLatin1String("&lt;");
            break;
        case '>':
            escaped += QLatin1String("&gt;");
            break;
        case '\r':
            escaped += QLatin1String("&#13;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool whitespace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Two documents are the same when they serialise alike; whitespace-only text is not part of
// either, as they are parsed.
bool sameDocument(const QDomDocument& a, const QDomDocument& b)
{
    return a.toString(0) == b.toString(0);
}
} // namespace

std::optional<EditedDocument> EditedDocument::read(const QString& text, const QString& what,
                                                   QString* failure)
{
    auto refuse = [failure](const QString& message) -> std::optional<EditedDocument> {
        if (failure)
            *failure = message;
        return std::nullopt;
    };
    if (const QString problem = broker::documentLimitProblem(text, what); !problem.isEmpty())
        return refuse(problem);
    const Scan scan = scanElements(text);
    EditedDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (!document.m_dom.setContent(text, &error, &line, &column))
        return refuse(QStringLiteral("%1 could not be read: %2 (line %3, column %4).")
                          .arg(what, error)
                          .arg(line)
                          .arg(column));
    document.m_source = text;
    document.m_elements = elementsInOrder(document.m_dom);
    // The places are kept only when they are plainly those of the DOM's elements; otherwise the
    // whole document is written from the DOM.
    bool mapped = qsizetype(scan.spans.size()) == document.m_elements.size();
    for (qsizetype i = 0; mapped && i < document.m_elements.size(); ++i) {
        const Scan::Span& s = scan.spans[size_t(i)];
        const QString name = document.m_elements[i].tagName();
        const bool empty = s.closeEnd == s.tagEnd;
        mapped = s.tagStart >= 0 && s.tagEnd > s.tagStart && text[s.tagStart] == u'<' &&
                 text[s.tagEnd - 1] == u'>' &&
                 QStringView(text).mid(s.tagStart + 1, name.size()) == name &&
                 (empty || (s.closeStart >= s.tagEnd && s.closeEnd <= text.size() &&
                            QStringView(text).mid(s.closeStart, 2) == u"</" &&
                            text[s.closeEnd - 1] == u'>'));
        if (mapped)
            document.m_spans.push_back({s.tagStart, s.tagEnd, s.closeStart, s.closeEnd});
    }
    if (!mapped)
        document.m_spans.clear();
    return document;
}

qsizetype EditedDocument::indexOf(const QDomElement& element) const
{
    return m_elements.indexOf(element);
}

void EditedDocument::setText(const QDomElement& element, const QString& text)
{
    setElementText(element, text);
    const qsizetype index = indexOf(element);
    if (index < 0 || m_spans.empty()) {
        m_unmapped = true;
        return;
    }
    const auto same = [index](const Write& w) { return w.element == index; };
    m_writes.erase(std::remove_if(m_writes.begin(), m_writes.end(), same), m_writes.end());
    m_writes.push_back({index, text});
}

void EditedDocument::moveToEnd(const QDomElement& element)
{
    QDomNode parent = element.parentNode();
    parent.removeChild(element);
    parent.appendChild(element);
    const qsizetype index = indexOf(element);
    if (index < 0 || m_spans.empty() || (m_moved >= 0 && m_moved != index))
        m_unmapped = true;
    else
        m_moved = index;
}

std::optional<QString> EditedDocument::splicedText() const
{
    if (m_unmapped || m_spans.empty())
        return std::nullopt;
    struct Replacement {
        qsizetype start, end;
        QString text;
    };
    std::vector<Replacement> replacements;
    for (const Write& w : m_writes) {
        const Span& s = m_spans[size_t(w.element)];
        const QString content = escapedContent(w.text);
        if (s.empty()) {
            // <a x="1"/> becomes <a x="1">text</a>.
            QString open = m_source.mid(s.tagStart, s.tagEnd - s.tagStart);
            open.chop(2);
            while (!open.isEmpty() && whitespace(open.back()))
                open.chop(1);
            const QString name = m_elements[w.element].tagName();
            replacements.push_back({s.tagStart, s.tagEnd,
                                    open + QLatin1Char('>') + content + QStringLiteral("</") +
                                        name + QLatin1Char('>')});
        } else {
            replacements.push_back({s.tagEnd, s.closeStart, content});
        }
    }
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
    for (size_t i = 1; i < replacements.size(); ++i)
        if (replacements[i].start < replacements[i - 1].end)
            return std::nullopt; // one written element inside another

    // The text of [from, to) with the replacements inside it; nullopt when one crosses a bound.
    const auto render = [&](qsizetype from, qsizetype to) -> std::optional<QString> {
        QString out;
        qsizetype at = from;
        for (const Replacement& r : replacements) {
            if (r.end <= from || r.start >= to)
                continue;
            if (r.start < from || r.end > to)
                return std::nullopt;
            out += QStringView(m_source).mid(at, r.start - at);
            out += r.text;
            at = r.end;
        }
        out += QStringView(m_source).mid(at, to - at);
        return out;
    };

    if (m_moved < 0)
        return render(0, m_source.size());

    // The moved element goes with the blanks in front of it (its indentation) and is placed
    // after the parent's last child node, before the blanks that precede the parent's end tag.
    // Blanks right after a tag (or comment) are no node of the document; blanks ending a text
    // are part of it and stay.
    const auto blanksBefore = [this](qsizetype at, qsizetype floor) {
        qsizetype start = at;
        while (start > floor && whitespace(m_source[start - 1]))
            --start;
        return start > 0 && start < at && m_source[start - 1] != u'>' ? at : start;
    };
    const Span& moved = m_spans[size_t(m_moved)];
    const qsizetype cutStart = blanksBefore(moved.tagStart, 0);
    const qsizetype cutEnd = moved.closeEnd;
    const QDomNode parent = m_elements[m_moved].parentNode();
    qsizetype insertAt = -1;
    if (parent.isElement()) {
        const qsizetype parentIndex = indexOf(parent.toElement());
        if (parentIndex < 0)
            return std::nullopt;
        insertAt = blanksBefore(m_spans[size_t(parentIndex)].closeStart, cutEnd);
    }
    if (insertAt < cutEnd)
        return std::nullopt; // the root element itself, or an element without an end tag around it
    const std::optional<QString> head = render(0, cutStart);
    const std::optional<QString> between = render(cutEnd, insertAt);
    const std::optional<QString> element = render(cutStart, cutEnd);
    const std::optional<QString> tail = render(insertAt, m_source.size());
    if (!head || !between || !element || !tail)
        return std::nullopt;
    return *head + *between + *element + *tail;
}

std::optional<QString> EditedDocument::writtenText(QString* failure) const
{
    const std::optional<QString> text = textToWrite(failure);
    if (!text)
        return std::nullopt;
    // The write's escaping drops CR LF pairs and tabs; where one stood inside a tag, the broker
    // would keep a text that is no document.
    QDomDocument stored;
    if (!stored.setContent(storedForm(*text))) {
        if (failure)
            *failure = QStringLiteral("The document holds a line break (CR LF) or a tab inside "
                                      "a tag, which the write to the Broker server drops; the "
                                      "broker would keep a text that cannot be read. Nothing was "
                                      "saved.");
        return std::nullopt;
    }
    return text;
}

std::optional<QString> EditedDocument::textToWrite(QString* failure) const
{
    if (!hasEdits())
        return m_source;
    // The text must read back as the document edited, within the limits; the spliced text is
    // preferred, the whole DOM written out is the way left when the splice cannot be made.
    const auto readsBack = [this](const QString& text) {
        if (!broker::documentLimitProblem(text, QString()).isEmpty())
            return false;
        QDomDocument again;
        return again.setContent(text) && sameDocument(again, m_dom);
    };
    if (const std::optional<QString> spliced = splicedText(); spliced && readsBack(*spliced))
        return spliced;
    const QString whole = documentText(m_dom);
    if (readsBack(whole))
        return whole;
    if (failure)
        *failure = QStringLiteral("The edited document cannot be written in a form that reads "
                                  "back as it was edited (a value holds a character XML cannot "
                                  "carry); nothing was saved.");
    return std::nullopt;
}

QString storedForm(const QString& text)
{
    QString stored = text;
    stored.remove(QLatin1String("\r\n"));
    stored.remove(QLatin1Char('\t'));
    return stored;
}

} // namespace kestro::config
