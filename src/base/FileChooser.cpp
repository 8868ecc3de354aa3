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
