// Writes the hicolor PNG icons from the program's own drawing:
//   kestro-icons FOLDER APP_ID SIZE...   ->  FOLDER/SIZExSIZE/apps/APP_ID.png

#include "app/Logo.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

// Exit codes: 2 for wrong arguments, 1 when an icon cannot be written, 0 when all are.
int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3) {
        std::fputs("usage: kestro-icons FOLDER APP_ID SIZE...\n", stderr);
        return 2;
    }
    // Each size is checked only when its turn comes, so a bad one ends the run after the icons
    // before it are written.
    for (const QString& word : args.mid(2)) {
        bool ok = false;
        const int size = word.toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "kestro-icons: %s is not an icon size\n", qPrintable(word));
            return 2;
        }
        // The size fills both %2 places: 48 gives FOLDER/48x48/apps.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args[0]).arg(size);
        const QString path = QStringLiteral("%1/%2.png").arg(folder, args[1]);
        // mkpath also succeeds on an existing folder, so a repeated run works.
        if (!QDir().mkpath(folder) || !kestro::gui::logoImage(size).save(path, "PNG")) {
            std::fprintf(stderr, "kestro-icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
