/*
 * Turns fields into CSV bytes. Both field overloads end in appendCsvField, where quoting and
 * guarding are decided, and csvRecord is a page of a single record. A caller adds fields, closes
 * each record with endRecord and calls clear before reusing the page.
 */
#include "monitor/export/CsvWriter.h"

#include <QStringEncoder>
#include <array>
#include <cstring>

namespace kestro::monitor {

namespace {
// Indexed by byte. The bytes of a multi-byte UTF-8 character are all 0x80 or above, so they cannot
// be mistaken for one of these four.
constexpr std::array<bool, 256> kNeedsQuotes = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {',', '"', '\r', '\n'})
        table[c] = true;
    return table;
}();

bool startsLikeFormula(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return false;
    switch (utf8.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}
} // namespace

void appendCsvField(QByteArray& out, QByteArrayView utf8, FormulaCells cells)
{
    // Judged on the raw first byte, before quoting. The apostrophe goes inside the quotes: =1,2 is
    // written as "'=1,2".
    const bool guard = cells == FormulaCells::Guarded && startsLikeFormula(utf8);
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = begin + utf8.size();
    const auto* special = begin;
    while (special != end && !kNeedsQuotes[*special])
        ++special;
    if (special == end) {
        if (guard)
            out += '\'';
        out.append(utf8);
        return;
    }
    out += '"';
    if (guard)
        out += '\'';
    // Up to each quote as it is, then the quote doubled.
    const char* from = utf8.data();
    const char* const last = utf8.data() + utf8.size();
    while (from != last) {
        // Each piece ends with the quote it found, and a second one follows: a"b is copied as a",
        // then ", then b.
        const void* quote = std::memchr(from, '"', size_t(last - from));
        const char* upTo = quote ? static_cast<const char*>(quote) + 1 : last;
        out.append(from, upTo - from);
        if (quote)
            out += '"';
        from = upTo;
    }
    out += '"';
}

QString csvField(const QString& value, FormulaCells cells)
{
    QByteArray out;
    appendCsvField(out, value.toUtf8(), cells);
    return QString::fromUtf8(out);
}

QByteArray csvRecord(const QStringList& fields, FormulaCells cells)
{
    CsvPage page(cells);
    for (const QString& field : fields)
        page.field(QStringView(field));
    page.endRecord();
    return page.bytes();
}

void CsvPage::separate()
{
    // An empty field still clears m_first, so two empty fields give one comma.
    if (!m_first)
        m_bytes += ',';
    m_first = false;
}

void CsvPage::field(QByteArrayView utf8)
{
    separate();
    appendCsvField(m_bytes, utf8, m_cells);
}

void CsvPage::field(QStringView text)
{
    QStringEncoder encoder(QStringEncoder::Utf8);
    // requiredSpace is an upper bound; the pointer appendToBuffer returns marks the real end.
    m_scratch.resize(encoder.requiredSpace(text.size()));
    char* end = encoder.appendToBuffer(m_scratch.data(), text);
    field(QByteArrayView(m_scratch.constData(), end - m_scratch.constData()));
}

void CsvPage::endRecord()
{
    m_bytes += "\r\n";
    m_first = true;
    ++m_records;
}

void CsvPage::clear()
{
    m_bytes.resize(0); // keeps the buffer for the next page
    m_first = true;
    m_records = 0;
}

} // namespace kestro::monitor
