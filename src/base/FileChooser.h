#pragma once

#include <QString>
#include <QStringList>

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

    struct Chosen {
        QString path;
        int filter = 0; // which of the filters the operator chose, from 0
    };
    // The same with a choice of filters that means something to the caller (a file's form, say).
    // By default the first filter is taken.
    virtual std::optional<Chosen> saveFile(const QString& title, const QString& suggested,
                                           const QStringList& filters);
};

FileChooser& fileChooser();
// Installs the chooser (not owned); nullptr restores the default, which always cancels.
void setFileChooser(FileChooser* chooser);
bool fileChooserInstalled();

} // namespace kestro
