#include "monitor/gui/EventExportCommand.h"

#include "monitor/export/EventExport.h"
#include "monitor/gui/frmEventViewer.h"
#include "base/Clock.h"
#include "base/FileChooser.h"
#include "base/Failure.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"
#include "base/gui/DialogFileChooser.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressDialog>
#include <QTreeWidget>

namespace kestro::gui {

namespace {
// The progress of an export in a window over the viewer; its Cancel button ends the export.
class ExportProgressDialog final : public monitor::ExportProgress {
public:
    ExportProgressDialog(QWidget* owner, const QString& path)
        : m_dialog(QStringLiteral("Exporting events to %1...").arg(QDir::toNativeSeparators(path)),
                   QStringLiteral("Cancel"), 0, 0, owner)
    {
        m_dialog.setObjectName(QStringLiteral("dlgExportProgress"));
        m_dialog.setWindowTitle(QStringLiteral("Export"));
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(0);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setMinimumWidth(420);
    }
    bool advance(int done, int total) override
    {
        m_dialog.setMaximum(qMax(total, 1));
        m_dialog.setValue(qMin(done, qMax(total, 1)));
        m_dialog.setLabelText(QStringLiteral("Exporting events: %1 of %2 written.")
                                  .arg(done)
                                  .arg(total));
        QCoreApplication::processEvents();
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
};

QStringList captionsOf(const QTreeWidget& list)
{
    QStringList captions;
    for (int i = 0; i < list.columnCount(); ++i)
        captions << list.headerItem()->text(i);
    return captions;
}

QString suggestedPath(const QString& view)
{
    QString name = view.trimmed().toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QDir(QDir::homePath())
        .filePath(QStringLiteral("events-%1-%2.csv")
                      .arg(name, Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}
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
    const std::optional<QString> path =
        fileChooser().saveFileName(QStringLiteral("Export events"), suggestedPath(viewer.strInterface),
                                   QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (!path || path->isEmpty())
        return;
    try {
        // The records the load holds: those that arrived since are not in the view.
        const monitor::Statement loaded =
            monitor::StatementPages::upTo(view.base, view.kind, view.bound);
        const monitor::Statement statement =
            ids.isEmpty() ? loaded : monitor::StatementPages::onlyIds(loaded, view.kind, ids);
        monitor::StatementPages pages(viewer.strConnString, statement, view.order, view.kind);
        ExportProgressDialog progress(&viewer, *path);
        int written = 0;
        const monitor::ExportOutcome outcome =
            monitor::exportCsv(*path, captionsOf(*viewer.eventList()), pages, progress, &written);
        if (outcome == monitor::ExportOutcome::Cancelled)
            showMessage(QStringLiteral("The export was cancelled; no file was written."));
        else
            showMessage(QStringLiteral("%1 events were exported to %2.")
                            .arg(written)
                            .arg(QDir::toNativeSeparators(*path)));
    } catch (const Failure& failure) {
        showFailure(failure);
    }
}

} // namespace kestro::gui
