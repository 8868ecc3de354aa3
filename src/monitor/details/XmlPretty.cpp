#include "monitor/details/XmlPretty.h"

#include <QXmlStreamReader>

namespace kestro::monitor {

namespace {
// The lexical pieces of a well-formed record, as the layout sees them.
enum class Piece { StartTag, EmptyTag, EndTag, Text, Blanks, CData, Markup };

bool isXmlBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Cuts a record that the reader found well-formed into its pieces, each a span of the record,
// so that every piece can be copied as it is stored.
class Pieces {
public:
    explicit Pieces(QStringView text) : m_text(text) {}

    // The next piece from the current place; false at the end.
    bool next(Piece& piece, QStringView& raw)
    {
        const qsizetype from = m_at;
        if (from >= m_text.size())
            return false;
        if (m_text[from] != u'<') {
            qsizetype end = m_text.indexOf(u'<', from);
            if (end < 0)
                end = m_text.size();
            piece = Piece::Blanks;
            for (qsizetype i = from; i < end; ++i)
                if (!isXmlBlank(m_text[i])) {
                    piece = Piece::Text;
                    break;
                }
            return take(from, end, raw);
        }
        const QStringView rest = m_text.mid(from);
        if (rest.startsWith(u"<?"))
            return markup(from, u"?>", Piece::Markup, piece, raw);
        if (rest.startsWith(u"<!--"))
            return markup(from, u"-->", Piece::Markup, piece, raw);
        if (rest.startsWith(u"<![CDATA["))
            return markup(from, u"]]>", Piece::CData, piece, raw);
        if (rest.startsWith(u"<!"))
            return declaration(from, piece, raw);
        if (rest.startsWith(u"</")) {
            piece = Piece::EndTag;
            return take(from, closingBracket(from), raw);
        }
        const qsizetype end = closingBracket(from);
        piece = end >= 2 && m_text[end - 2] == u'/' ? Piece::EmptyTag : Piece::StartTag;
        return take(from, end, raw);
    }

private:
    bool take(qsizetype from, qsizetype end, QStringView& raw)
    {
        raw = m_text.mid(from, end - from);
        m_at = end;
        return true;
    }
    bool markup(qsizetype from, QStringView close, Piece kind, Piece& piece, QStringView& raw)
    {
        const qsizetype at = m_text.indexOf(close, from + 2);
        piece = kind;
        return take(from, at < 0 ? m_text.size() : at + close.size(), raw);
    }
    // Just past the '>' that ends a tag, skipping quoted attribute values.
    qsizetype closingBracket(qsizetype from) const
    {
        QChar quote;
        for (qsizetype i = from + 1; i < m_text.size(); ++i) {
            const QChar c = m_text[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                return i + 1;
            }
        }
        return m_text.size();
    }
    // A document type declaration, with its internal subset and the comments and quoted texts
    // in it.
    bool declaration(qsizetype from, Piece& piece, QStringView& raw)
    {
        int brackets = 0;
        QChar quote;
        qsizetype i = from + 2;
        for (; i < m_text.size(); ++i) {
            const QChar c = m_text[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (m_text.mid(i).startsWith(u"<!--")) {
                const qsizetype end = m_text.indexOf(u"-->", i + 4);
                i = end < 0 ? m_text.size() : end + 2;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'[') {
                ++brackets;
            } else if (c == u']') {
                --brackets;
            } else if (c == u'>' && brackets <= 0) {
                break;
            }
        }
        piece = Piece::Markup;
        return take(from, qMin(i + 1, m_text.size()), raw);
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

// Lays out the pieces of a record as they come, each copied from the record itself.
class Layout {
public:
    explicit Layout(qsizetype size) { m_out.reserve(size + size / 4); }

    void add(Piece piece, QStringView raw)
    {
        if (m_depth > kPrettyLayoutDepth) {
            copyDeep(piece, raw);
            return;
        }
        if (piece == Piece::Blanks) {
            // Whether these blanks are layout or content, the next piece tells.
            m_blanks = raw;
            return;
        }
        settleBlanks(piece);
        switch (piece) {
        case Piece::StartTag:
            lineFor(m_depth);
            m_out += raw;
            ++m_depth;
            m_wroteText = false;
            m_lastWasStart = true;
            if (m_depth > kPrettyLayoutDepth)
                m_deep = true;
            return;
        case Piece::EmptyTag:
        case Piece::Markup:
            lineFor(m_depth);
            m_out += raw;
            m_wroteText = false;
            break;
        case Piece::EndTag:
            --m_depth;
            if (!m_lastWasStart)
                lineFor(m_depth);
            m_out += raw;
            m_wroteText = false;
            break;
        case Piece::Text:
        case Piece::CData:
            m_out += raw;
            m_wroteText = true;
            break;
        case Piece::Blanks:
            break;
        }
        m_lastWasStart = false;
    }

    QString finish()
    {
        if (m_out.startsWith(QLatin1Char('\n')))
            m_out.remove(0, 1);
        if (!m_out.endsWith(QLatin1Char('\n')))
            m_out += QLatin1Char('\n');
        return std::move(m_out);
    }
    bool wentDeep() const { return m_deep; }

private:
    // Inside an element at the layout depth everything is copied as stored, blanks included.
    void copyDeep(Piece piece, QStringView raw)
    {
        m_out += raw;
        if (piece == Piece::StartTag) {
            ++m_depth;
        } else if (piece == Piece::EndTag && --m_depth == kPrettyLayoutDepth) {
            m_wroteText = false;
            m_lastWasStart = false;
        }
    }

    // Blanks are kept where they are content: beside text or CDATA, or as an element's only
    // text; between tags they give way to the layout.
    void settleBlanks(Piece next)
    {
        if (m_blanks.isNull())
            return;
        const bool content = m_wroteText || next == Piece::Text || next == Piece::CData ||
                             (m_lastWasStart && next == Piece::EndTag);
        if (content) {
            m_out += m_blanks;
            m_wroteText = true;
            m_lastWasStart = false;
        }
        m_blanks = QStringView();
    }

    // A tag after text stays on the text's line; otherwise it starts a line at its depth.
    void lineFor(int depth)
    {
        if (m_wroteText)
            return;
        m_out += QLatin1Char('\n');
        for (int i = 0; i < depth; ++i)
            m_out += QLatin1String("  ");
    }

    QString m_out;
    QStringView m_blanks;
    int m_depth = 0;
    bool m_wroteText = false;    // the last thing written is text
    bool m_lastWasStart = false; // the last thing written is a start tag
    bool m_deep = false;
};

bool stopped(const std::atomic<bool>* stop, quint32 count)
{
    return stop && count % 4096 == 0 && stop->load(std::memory_order_relaxed);
}
} // namespace

PrettyXml prettyXml(const QString& text, const std::atomic<bool>* stop)
{
    if (text.size() > kPrettyMaxCharacters)
        return {text, false, {},
                QStringLiteral("The record has %1 characters, more than the %2 MB the viewer "
                               "formats, and is shown as it is stored.")
                    .arg(text.size())
                    .arg(kPrettyMaxCharacters / (1024 * 1024))};
    const PrettyXml stoppedAnswer{text, false, QStringLiteral("formatting was stopped")};
    // The reader only judges whether the record is well-formed; the layout copies its pieces.
    QXmlStreamReader reader(text);
    for (quint32 count = 1; !reader.atEnd(); ++count) {
        reader.readNext();
        if (stopped(stop, count))
            return stoppedAnswer;
    }
    if (reader.hasError())
        return {text, false,
                QStringLiteral("%1 (line %2, column %3)")
                    .arg(reader.errorString())
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber())};
    Layout layout(text.size());
    Pieces pieces(text);
    Piece piece;
    QStringView raw;
    for (quint32 count = 1; pieces.next(piece, raw); ++count) {
        layout.add(piece, raw);
        if (stopped(stop, count))
            return stoppedAnswer;
    }
    PrettyXml pretty{layout.finish(), true, {}};
    if (layout.wentDeep())
        pretty.note = QStringLiteral("Elements deeper than %1 levels are shown as they are stored.")
                          .arg(kPrettyLayoutDepth);
    return pretty;
}

} // namespace kestro::monitor
