#pragma once

#include <QString>

#include <optional>

namespace kestro {

// Asks the operator for the name of a file to write. The windows install a file dialog; tests
// install one that answers a path of their own.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // title: the dialog's caption; suggested: the proposed path; filter: e.g. "CSV files (*.csv)".
    // nullopt when the operator cancels.
    virtual std::optional<QString> saveFileName(const QString& title, const QString& suggested,
                                                const QString& filter) = 0;
};

FileChooser& fileChooser();
// Installs the chooser (not owned); nullptr restores the default, which always cancels.
void setFileChooser(FileChooser* chooser);
bool fileChooserInstalled();

} // namespace kestro
