/*
 * Keeps the one current chooser behind fileChooser(), starting with a fallback that cancels, so
 * callers have a usable reference before any dialog is installed.
 */
#include "base/FileChooser.h"

namespace kestro {

namespace {
class NoFileChooser final : public FileChooser {
public:
    std::optional<QString> saveFileName(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

NoFileChooser fallback;
FileChooser* current = &fallback;
} // namespace

std::optional<FileChooser::Chosen> FileChooser::saveFile(const QString& title,
                                                        const QString& suggested,
                                                        const QStringList& filters)
{
    // Qt file dialogs separate filters with ";;", so two filters A and B become "A;;B".
    const std::optional<QString> path = saveFileName(title, suggested, filters.join(u";;"));
    if (!path)
        return std::nullopt;
    // saveFileName() answers a path alone, so the index reported is 0.
    return Chosen{*path, 0};
}

FileChooser& fileChooser()
{
    return *current;
}
void setFileChooser(FileChooser* chooser)
{
    current = chooser ? chooser : &fallback;
}
bool fileChooserInstalled()
{
    return current != &fallback;
}

} // namespace kestro
