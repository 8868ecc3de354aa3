#pragma once

#include <QString>

namespace kestro::monitor {

// The folder the detail files and the mail report are written to: the program's folder when a
// file can be created there and the program is not installed, else the per-user data folder
// (created when missing).
QString outputFolder();
// The same rule for a given preferred folder.
QString outputFolderFor(const QString& preferred);
// Tests write into a folder of their own; an empty text restores the rule above.
void overrideOutputFolderForTesting(const QString& folder);

} // namespace kestro::monitor
