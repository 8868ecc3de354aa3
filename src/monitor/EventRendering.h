#pragma once

#include "monitor/EventCatalogue.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <array>

namespace kestro::monitor {

// The list's columns, in order: Id, Object Name, Date, Status, Key Information (or Data),
// Error Type, Error Code, Error Description.
inline constexpr int kEventColumnCount = 8;

// The names of the list's columns in a kind's table, in list order (matched without regard to
// case).
std::array<QString, kEventColumnCount> listColumns(RecordKind kind);

// The list reads no more than this many characters of a long text column (the object name, the
// key information or data, the error type, code and description): a record may hold megabytes
// there, and a page of them would hold it all. A cell cut so ends in kCutMark; its whole text is
// read when it is asked for (cellStatement).
inline constexpr int kListCharacters = 1000;
inline constexpr QChar kCutMark = QChar(0x2026);
// Whether a list column is one of the long text columns read as a prefix.
bool isLongTextColumn(int column);
// A cell's text that may be a prefix: the whole text is to be read for it.
inline bool mayBeCut(const QString& cellText) { return cellText.endsWith(kCutMark); }

// The workstation's general date-and-time form (see generalDateTime), its format read once:
// formatting a cell parses no format. Forms with day or month names go through QLocale.
class MomentFormat {
public:
    explicit MomentFormat(const QLocale& locale = QLocale());
    QString format(const QDateTime& moment) const;
    // A moment as stored, without a time zone: the zone is the workstation's, read once.
    QString format(const QDate& date, const QTime& time) const;

private:
    struct Token {
        char field = 0; // 0: literal text; y M d H h m s z a (AM/PM); N: month name; D: day name
        int width = 0;
        QString text;
        bool upper = false;
    };
    QLocale m_locale;
    QString m_pattern;
    QList<Token> m_tokens;
    bool m_byLocale = false;
    bool m_twelveHours = false;
    // The locale's names, read once: formatting a cell asks the locale nothing.
    std::array<QString, 12> m_shortMonths, m_longMonths;
    std::array<QString, 7> m_shortDays, m_longDays;
    QString m_am, m_pm;
    char16_t m_zero = u'0';
};

// Turns the rows of one result into the texts the event list shows. The column positions are
// looked up once, from the result's record, when the renderer is made.
class RowRenderer {
public:
    RowRenderer(RecordKind kind, const QSqlRecord& record);
    // columnNames: the result's columns in order.
    RowRenderer(RecordKind kind, const QStringList& columnNames);
    // The position of the list column i in the result.
    int position(int column) const { return m_index[column]; }
    // The eight texts of the query's current row.
    QStringList render(const QSqlQuery& query) const;
    // The eight texts of a row of any source answering isNull(i) and value(i) by position.
    template <class Row>
    QStringList renderRow(const Row& row) const
    {
        std::array<Cell, kEventColumnCount> cells;
        for (int i = 0; i < kEventColumnCount; ++i)
            cells[i] = {row.value(m_index[i]), row.isNull(m_index[i])};
        return renderCells(cells);
    }

    // The status text of a record kind: the status value and whether it is null.
    static QString statusText(RecordKind kind, const QVariant& value, bool isNull);

private:
public:
    // A cell's stored text as the list shows it: trimmed, "-" for null.
    static QString plainText(const QVariant& value, bool isNull);

private:
    struct Cell {
        QVariant value;
        bool isNull = true;
    };
    QStringList renderCells(const std::array<Cell, kEventColumnCount>& cells) const;
    static QString plain(const Cell& cell);
    QString dateText(const Cell& cell) const;

    RecordKind m_kind;
    std::array<int, kEventColumnCount> m_index{};
    MomentFormat m_moments;
};

// The workstation's general date-and-time form: the short date and the time with seconds.
QString generalDateTime(const QDateTime& moment);
// A date-time value as a date column answers it: a QDateTime, or text in the stored form.
QDateTime toDateTime(const QVariant& value);
// The stored text form "yyyy-MM-dd HH:mm:ss" (a "T" between, a fraction after the seconds
// allowed), read digit by digit; an invalid moment for any other text.
QDateTime parseStoredDateTime(QStringView text);
// The same, as the date and time written, without a time zone; false for any other text.
bool parseStoredMoment(QStringView text, QDate& date, QTime& time);

} // namespace kestro::monitor
