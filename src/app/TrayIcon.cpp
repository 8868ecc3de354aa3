#include "app/TrayIcon.h"

#include "app/Logo.h"
#include "monitor/notify/SessionWatch.h"

#include <QPainter>

namespace kestro::gui {
namespace {

constexpr int kIconSize = 64;

// The logo with a round mark in its lower right corner: green when every new record succeeded,
// grey when some were not finished when they arrived, red for errors, none when nothing arrived.
QIcon markedIcon(monitor::TrayLevel level)
{
    QPixmap picture = QPixmap::fromImage(logoImage(kIconSize));
    if (level == monitor::TrayLevel::NoRecords)
        return QIcon(picture);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(level == monitor::TrayLevel::Errors       ? QColor(0xc0, 0x1c, 0x28)
                     : level == monitor::TrayLevel::Unfinished ? QColor(0x77, 0x76, 0x7b)
                                                               : QColor(0x26, 0xa2, 0x69));
    painter.drawEllipse(QRect(kIconSize * 5 / 10, kIconSize * 5 / 10, kIconSize * 9 / 20,
                              kIconSize * 9 / 20));
    return QIcon(picture);
}

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QSystemTrayIcon(parent)
{
    connect(&monitor::sessionWatch(), &monitor::SessionWatch::trayChanged, this,
            &TrayIcon::refresh);
    refresh();
}

void TrayIcon::refresh()
{
    const monitor::SessionWatch& watch = monitor::sessionWatch();
    setIcon(markedIcon(watch.tray().level()));
    setToolTip(QStringLiteral("Kestro: ") + watch.trayToolTip());
}

} // namespace kestro::gui
