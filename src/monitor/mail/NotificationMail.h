#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestro::monitor {

// One row of the event list as the report sees it: its check box and the texts of its eight
// columns (Id, Object Name, Date, Status, Key Information/Data, Error Type, Error Code, Error
// Description).
struct ReportRow {
    bool checked = false;
    QStringList cells;
};

// "C&R" + ddMMyy + HHmmss + ".log": C&R171226104000.log for 17 December 2026, 10:40:00.
QString reportFileName(const QDateTime& moment);
// "Event " + Id, Object Name, Date, Status, the fifth column, Error Type and Error Code, each
// after one blank; the error description is left out. Without the line break.
QString reportLine(const QStringList& cells);
// The report's text: one line per checked row, top to bottom, each ended by CR LF.
QString reportText(const QList<ReportRow>& rows);

// The viewer's "Notification mail": writes the checked rows to the report file, asks for the
// address, mails the file from and to that address through the installation's SMTP server and
// deletes the file. Everything the operator must know is told through the prompter.
void sendNotificationMail(const QList<ReportRow>& rows);

} // namespace kestro::monitor
