#pragma once

#include "monitor/BackgroundCount.h"
#include "monitor/EventCatalogue.h"
#include "monitor/EventConnection.h"
#include "monitor/EventHistogram.h"
#include "monitor/EventResult.h"
#include "monitor/Statement.h"
#include "monitor/gui/DayStrip.h"
#include "monitor/gui/EventList.h"

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace kestro::gui {

// The child window "Event Viewer": the records of the event database that belong to the current
// interface, a hundred to a page, with paging, sorting, refresh (F5), search, check and delete.
// The window keeps one connection and one result while it is shown. Loading happens when it is
// constructed. It is centred when it opens, never again: resized or maximized, its list grows
// with it.
class frmEventViewer : public QWidget {
    Q_OBJECT
public:
    // Where the event database's connection string comes from; an empty lookup (the default)
    // reads it from the broker configuration. Tests put a fixed string here.
    using ConnectionLookup = std::function<QString()>;
    static void setConnectionLookup(ConnectionLookup lookup);

    explicit frmEventViewer(QWidget* parent = nullptr);
    ~frmEventViewer() override;

    // Window state.
    QString strInterface;
    QString strPrevInterface;
    monitor::Statement strQuery;
    QString strConnString;
    int iCurPage = 1;
    int iPageCount = 0;

    // Seams for the record details and the notification mail.
    QTreeWidget* eventList() const { return lstEvtViewer; }
    // The checked rows, top to bottom.
    QList<QTreeWidgetItem*> checkedRows() const;
    QString selectedInterface() const { return strInterface; }
    // The record kind behind delete, sort and details of the current view.
    monitor::RecordKind recordKind() const { return monitor::actionKind(strInterface); }
    using HitTest = EventList::HitTest;
    // Which row and column lie at a point of the list's viewport.
    HitTest hitTestList(const QPoint& viewportPosition) const;
    // Run by a double click on the fifth (column 4) or eighth (column 7) cell of a row whose cell
    // has a text; the id is the row's text, trimmed. Nothing is done while unset.
    std::function<void(const QString& id, int column)> showEventDetails;
    // Run by the "Notification mail" button; nothing is done while unset.
    std::function<void()> notificationMail;
    // Run by "View here" of the list's context menu with the row's id and the column (0..7)
    // whose whole stored text is wanted; nothing is done while unset.
    std::function<void(const QString& id, int column)> viewRecordHere;
    // Why "View here" is disabled on a cell (the menu entry's text then), or nullopt.
    static std::optional<QString> viewHereBlocked(const QTreeWidgetItem& row, int column);
    // Run by the "Export..." button; nothing is done while unset.
    std::function<void()> exportEvents;
    // The list holds the beginning of a long text (see monitor::kListCharacters): a row answers
    // its cell's whole text for this role, read when asked for.
    static constexpr int kWholeTextRole = EventList::kWholeTextRole;
    // A cell's text, whole or up to that many characters (0: no limit), read from the record
    // when the list holds only its beginning; what the list holds when the record cannot be read.
    QString cellText(const QTreeWidgetItem& item, int column, int characters = 0) const;
    // The selected rows as tab-separated text, one line each, top to bottom (what Ctrl+C copies).
    QString selectedRowsText() const;
    void copySelectedRows() const;
    void lstEvtViewer_ContextMenu(const QPoint& viewportPosition);

    // Handlers and routines.
    void Form_Load();
    void loadEvents(const QString& order);
    void fillEventPage();
    QString buildDefaultQuery() const;
    void cmbInterfaces_Click();
    void cmdSearch_Click();
    void cmdFirst_Click();
    void cmdPrev_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdRefresh_Click();
    void Form_KeyDown(int keyCode);
    void chkSelectAll_Click();
    void cmdDelete_Click();
    void lstEvtViewer_ColumnClick(int column);
    void lstEvtViewer_DblClick();
    void cmdNotifyMail_Click();
    void cmdExit_Click();
    // Looks for records of the view newer than the load (every EventPollSeconds while shown).
    void pollNewRecords();

    // Whether the list sorts its rows itself, and by which column (-1: off).
    int localSortColumn() const { return m_localSortColumn; }
    // What the last successful load opened: the view's statement without order, the order it
    // was opened with and the kind of its records (what an export walks through).
    struct LoadedView {
        monitor::Statement base;
        QString order;
        monitor::RecordKind kind = monitor::RecordKind::None;
        qint64 bound = 0; // the highest id the load holds; later records are not part of it
    };
    const LoadedView& loadedView() const { return m_loaded; }
    // The statement of the last load, with its order, and the result it opened.
    monitor::Statement openedStatement() const { return m_opened; }
    const monitor::EventResult& result() const { return rsEvents; }
    // The day at a glance above the list; a bar's click narrows the load to its hour or day.
    monitor::DayStrip* dayStrip() const { return m_strip; }
    void narrowTo(const monitor::Bucket& bucket, monitor::BucketSize size);
    void showWholeView();
    // Shows the view's record selected in the list, scrolled to and with the list's focus (a
    // notification's Open). Another view is chosen, or the page that holds the record loaded,
    // where needed; where that would drop checked rows or a search, the operator is asked
    // first. A record gone meanwhile is told on the new-records line. Answers whether the
    // record is selected.
    bool showRecord(const QString& view, qint64 id);
    // Benchmarks: the strip's count left out, to measure page 1 with and without it.
    static void setDayStripCounted(bool counted);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void setColumns();
    void setPageButtonsEnabled(bool enabled);
    void closeDatabase();
    void applyLocalSort();
    // Shows the page a move of the result arrives at.
    void showPage(const std::function<monitor::EventResult::Rows()>& move);
    // The list's source of whole cell texts: the record, read on the viewer's connection.
    QString wholeCellText(const QTreeWidgetItem& item, int column, int characters) const;
    void startCount();
    // The new-records check runs while the window is shown, from a load that succeeded.
    void startPolling();
    void showPageStatus();
    void startHistogram();
    // Selects the row of the record on the page shown; false where the page does not hold it.
    bool selectRecord(qint64 id);

    QLabel* lblHeader = nullptr;
    QLabel* lblInterfaces = nullptr;
    QLabel* lblPageStatus = nullptr;
    QLabel* lblNewRecords = nullptr;
    QTimer* tmrPoll = nullptr;
    QComboBox* cmbInterfaces = nullptr;
    EventList* lstEvtViewer = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdPrev = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdLast = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QCheckBox* chkSelectAll = nullptr;
    QPushButton* cmdNotifyMail = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdExit = nullptr;

    monitor::EventConnection conEvents;
    monitor::EventResult rsEvents;
    monitor::Statement m_opened;
    monitor::BackgroundCount m_count;
    monitor::BackgroundCount m_countBefore; // the records before a kept place
    LoadedView m_loaded;
    monitor::DayStrip* m_strip = nullptr;
    monitor::BackgroundHistogram m_histogram;
    // While the load is narrowed to one bar: the view's own statement, the narrowed one, and
    // what the page line says it holds.
    struct Narrowing {
        monitor::Statement whole;
        monitor::Statement narrowed;
        QString span;
    };
    std::optional<Narrowing> m_narrowing;
    // The record the next load seeks: its page is shown instead of page 1 (showRecord).
    std::optional<qint64> m_seekRecord;
    bool m_seekFound = false;
    bool m_sortDescending = false;
    int m_localSortColumn = -1;
    bool m_shown = false;
};

} // namespace kestro::gui
