/*
 * Answers save requests with a QFileDialog that lives only for the call and runs through
 * showModal, so a queued hook can drive it. Both requests give no value when the dialog is
 * rejected or has nothing selected, and otherwise the first selected path. One static chooser
 * serves the program unless another was installed before it.
 */
#include "base/gui/DialogFileChooser.h"

#include "base/gui/Modal.h"

#include <QFileDialog>

namespace kestro::gui {

std::optional<QString> DialogFileChooser::saveFileName(const QString& title,
                                                       const QString& suggested,
                                                       const QString& filter)
{
    QFileDialog dialog(mainWindow(), title, suggested, filter);
    dialog.setObjectName(QStringLiteral("dlgSaveFile"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (showModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<FileChooser::Chosen> DialogFileChooser::saveFile(const QString& title,
                                                              const QString& suggested,
                                                              const QStringList& filters)
{
    QFileDialog dialog(mainWindow(), title, suggested);
    dialog.setObjectName(QStringLiteral("dlgSaveFile"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (showModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // indexOf gives -1 for a filter that is not in the list, and qMax turns that into 0; picking
    // the second filter gives 1.
    return Chosen{dialog.selectedFiles().constFirst(),
                  int(qMax(qsizetype(0), filters.indexOf(dialog.selectedNameFilter())))};
}

void installDialogFileChooser()
{
    static DialogFileChooser dialogs;
    if (!fileChooserInstalled())
        setFileChooser(&dialogs);
}

} // namespace kestro::gui
