#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kestro::monitor {

// Whether a cell that a spreadsheet would take for a formula is written so that it is not.
enum class FormulaCells {
    Guarded,  // a field starting with =, +, -, @, a tab or a carriage return gets a leading '
    AsStored, // every field as it is
};

// Appends one field as RFC 4180 writes it: in double quotes, with its quotes doubled, when it
// holds a comma, a quote, a carriage return or a line feed; else as it is. With Guarded cells a
// field that starts like a formula gets a leading ' first (as OWASP recommends for CSV). One
// pass over the field's UTF-8 bytes.
void appendCsvField(QByteArray& out, QByteArrayView utf8, FormulaCells cells);
// The same for one text, answered as text.
QString csvField(const QString& value, FormulaCells cells = FormulaCells::Guarded);
// One record: the fields joined by commas and ended by CR LF, in UTF-8.
QByteArray csvRecord(const QStringList& fields, FormulaCells cells = FormulaCells::Guarded);

// The CSV bytes of a page of records, built in one UTF-8 buffer that is reused page after page.
class CsvPage {
public:
    explicit CsvPage(FormulaCells cells) : m_cells(cells) {}

    void field(QByteArrayView utf8);
    void field(QStringView text);
    void endRecord();
    void clear();

    const QByteArray& bytes() const { return m_bytes; }
    int records() const { return m_records; }

private:
    void separate();

    FormulaCells m_cells;
    QByteArray m_bytes;
    QByteArray m_scratch; // a text field's UTF-8, kept for the next one
    bool m_first = true;
    int m_records = 0;
};

} // namespace kestro::monitor
