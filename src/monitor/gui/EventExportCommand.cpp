/*
 * Takes one export from the viewer's loaded records to a CSV file while a worker thread does the
 * writing. exportViewerEvents first gathers what it needs from the widgets on the GUI thread:
 * checked ids, path, cell format and statement. The worker then uses only copies of these and a
 * shared ExportJob, whose atomics carry the progress out and whose stop request carries a
 * cancellation in. The progress window polls the job and closes when the worker ends. The job's
 * outcome, count and failure may be read only after that end.
 */
#include "monitor/gui/EventExportCommand.h"

#include "monitor/export/EventExport.h"
#include "monitor/gui/frmEventViewer.h"
#include "base/Clock.h"
#include "base/FileChooser.h"
#include "base/Failure.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"
#include "base/gui/DialogFileChooser.h"
#include "base/gui/Modal.h"

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>
#include <exception>
#include <memory>

namespace kestro::gui {

namespace {
// What the worker and the window share: the progress the worker posts, the stop the window asks
// for, and how the export ended.
struct ExportJob {
    std::atomic<int> done{0};
    std::atomic<int> total{-1}; // -1 while the records are being counted
    monitor::ExportStop stop;
    // This and the next two fields are not atomic: the worker writes them, and they are read only
    // once its thread has finished. Cancelled remains if the export throws before returning an
    // outcome.
    monitor::ExportOutcome outcome = monitor::ExportOutcome::Cancelled;
    int written = 0;
    // An exception leaving the thread's function would end the program, so it is kept here for the
    // GUI thread to rethrow.
    std::exception_ptr failure;
};

// Called on the worker; the answer false tells the export to stop. Relaxed order is enough because
// the two figures are only displayed and guard no other data.
class JobProgress final : public monitor::ExportProgress {
public:
    explicit JobProgress(ExportJob& job) : m_job(job) {}
    bool advance(int done, int total) override
    {
        m_job.total.store(total, std::memory_order_relaxed);
        m_job.done.store(done, std::memory_order_relaxed);
        return !m_job.stop.requested();
    }

private:
    ExportJob& m_job;
};

// The progress of an export over the viewer; it reads the job's figures a few times a second,
// and its Cancel button asks the job to stop.
class ExportProgressWindow final : public QDialog {
public:
    // Holds the job by reference, so the job must outlive the window.
    ExportProgressWindow(QWidget* owner, const QString& path, const ExportJob& job)
        : QDialog(owner), m_job(job)
    {
        setObjectName(QStringLiteral("dlgExportProgress"));
        setWindowTitle(QStringLiteral("Export"));
        auto* heading = new QLabel(
            QStringLiteral("Exporting events to %1").arg(QDir::toNativeSeparators(path)), this);
        heading->setObjectName(QStringLiteral("lblExportFile"));
        heading->setWordWrap(true);
        lblProgress = new QLabel(this);
        lblProgress->setObjectName(QStringLiteral("lblExportProgress"));
        barProgress = new QProgressBar(this);
        barProgress->setObjectName(QStringLiteral("barExportProgress"));
        barProgress->setAccessibleName(QStringLiteral("Export progress"));
        // A range of 0 to 0 makes the bar a busy indicator until the total is known.
        barProgress->setRange(0, 0);
        cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
        cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(cmdCancel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(heading);
        layout->addWidget(lblProgress);
        layout->addWidget(barProgress);
        layout->addLayout(buttons);
        setMinimumWidth(fontMetrics().averageCharWidth() * 60);
        // Rejecting only closes the dialog; exportViewerEvents then finds the worker unfinished
        // and requests the stop.
        connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(&m_refresh, &QTimer::timeout, this, &ExportProgressWindow::refresh);
        m_refresh.start(100);
        refresh();
    }

    void refresh()
    {
        const int total = m_job.total.load(std::memory_order_relaxed);
        const int done = m_job.done.load(std::memory_order_relaxed);
        if (total < 0) {
            lblProgress->setText(QStringLiteral("Counting the events..."));
            return;
        }
        // With no events the total is 0, and a range of 0 to 0 would look busy again, so the
        // maximum is at least 1. The value is held to that maximum: done 7 with total 5 shows 5.
        barProgress->setRange(0, qMax(total, 1));
        barProgress->setValue(qMin(done, qMax(total, 1)));
        lblProgress->setText(
            QStringLiteral("Exporting events: %1 of %2 written.").arg(done).arg(total));
    }

private:
    const ExportJob& m_job;
    QTimer m_refresh;
    QLabel* lblProgress;
    QProgressBar* barProgress;
    QPushButton* cmdCancel;
};

QStringList captionsOf(const QTreeWidget& list)
{
    QStringList captions;
    for (int i = 0; i < list.columnCount(); ++i)
        captions << list.headerItem()->text(i);
    return captions;
}

// The view "Order Status" at 14:05:09 on 2 March 2026 gives
// events-order-status-20260302-140509.csv in the home directory. Both arguments go into one arg
// call, so a percent sign and digit in the name is not taken for a place marker.
QString suggestedPath(const QString& view)
{
    QString name = view.trimmed().toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QDir(QDir::homePath())
        .filePath(QStringLiteral("events-%1-%2.csv")
                      .arg(name, Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

// The save dialog's file types; the second writes every cell as it is stored.
const QStringList kExportFilters{
    QStringLiteral("CSV for spreadsheets, formula cells quoted (*.csv)"),
    QStringLiteral("CSV, cells as stored (*.csv)"),
};
} // namespace

void exportViewerEvents(frmEventViewer& viewer)
{
    const frmEventViewer::LoadedView& view = viewer.loadedView();
    if (view.base.isEmpty() || view.kind == monitor::RecordKind::None ||
        viewer.strConnString.isEmpty()) {
        showMessage(QStringLiteral("No events are loaded; there is nothing to export."));
        return;
    }
    QStringList ids;
    for (const QTreeWidgetItem* row : viewer.checkedRows())
        ids << row->text(0);

    installDialogFileChooser();
    const std::optional<FileChooser::Chosen> chosen = fileChooser().saveFile(
        QStringLiteral("Export events"), suggestedPath(viewer.strInterface), kExportFilters);
    if (!chosen || chosen->path.isEmpty())
        return;
    const QString path = chosen->path;
    // The index follows the order of kExportFilters, so reordering that list changes what 1 means
    // here; any other index gives guarded cells.
    const monitor::FormulaCells cells =
        chosen->filter == 1 ? monitor::FormulaCells::AsStored : monitor::FormulaCells::Guarded;
    monitor::Statement statement;
    try {
        // The records the load holds: those that arrived since are not in the view.
        const monitor::Statement loaded =
            monitor::StatementPages::upTo(view.base, view.kind, view.bound);
        // Checked ids narrow the bounded statement rather than replace it, so the bound of the
        // load holds in both cases.
        statement = ids.isEmpty() ? loaded : monitor::StatementPages::onlyIds(loaded, view.kind, ids);
    } catch (const Failure& failure) {
        showFailure(failure);
        return;
    }

    // The export runs on a worker with a connection of its own; the window only shows how far
    // it is and can stop it.
    auto job = std::make_shared<ExportJob>();
    // The captures are evaluated here on the GUI thread, captions included, so the worker never
    // touches a widget or the viewer's view.
    std::unique_ptr<QThread> worker(QThread::create(
        [job, path, cells, statement, connection = viewer.strConnString, order = view.order,
         kind = view.kind, captions = captionsOf(*viewer.eventList())] {
            try {
                monitor::StatementPages pages(connection, statement, order, kind, &job->stop);
                JobProgress progress(*job);
                job->outcome = monitor::exportCsv(path, captions, pages, progress, cells,
                                                  &job->written);
            } catch (...) {
                job->failure = std::current_exception();
            }
        }));
    ExportProgressWindow window(&viewer, path, *job);
    // Connected before the start, so even a very short export closes the window: the signal
    // crosses threads and is queued for the GUI thread's event loop.
    QObject::connect(worker.get(), &QThread::finished, &window, &QDialog::accept);
    worker->start();
    showModal(window);
    if (!worker->isFinished()) {
        // Cancelled, or the window was closed: the worker stops at its next record.
        job->stop.request();
        // The thread object must not be destroyed while it runs, and the job's plain fields are
        // settled only after this wait.
        worker->wait();
    }
    // A failure after a stop request counts as part of the cancellation and is reported as such
    // below. An export that completed despite a late stop still reports its count.
    if (job->failure && !job->stop.requested()) {
        try {
            std::rethrow_exception(job->failure);
        } catch (const std::exception& failure) {
            showFailure(failure);
        }
        return;
    }
    if (job->failure || job->outcome == monitor::ExportOutcome::Cancelled)
        showMessage(QStringLiteral("The export was cancelled; no file was written."));
    else
        showMessage(QStringLiteral("%1 events were exported to %2.")
                        .arg(job->written)
                        .arg(QDir::toNativeSeparators(path)));
}

} // namespace kestro::gui
