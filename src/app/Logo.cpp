#include "app/Logo.h"

#include "base/gui/Controls.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

// The drawing is built into kestro_gui from logo.qrc; a static library needs its resources
// registered by hand (outside any namespace).
static void registerLogoResources()
{
    Q_INIT_RESOURCE(logo);
}

namespace kestro::gui {

QImage logoImage(int size)
{
    static const bool registered = (registerLogoResources(), true);
    (void)registered;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer drawing(QStringLiteral(":/app/kestro.svg"));
    QPainter painter(&image);
    drawing.render(&painter, QRectF(0, 0, size, size));
    return image;
}

QPixmap logoPixmap(int size)
{
    // Drawn at the screen's pixel density, so the picture stays sharp on a scaled display.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap = QPixmap::fromImage(logoImage(qRound(size * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QIcon logoIcon()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(logoImage(size)));
    return icon;
}

QLabel* logoLabel(QWidget* parent, const char* name, int size)
{
    auto* picture = controls::label(parent, name, QString());
    picture->setPixmap(logoPixmap(size));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return picture;
}

QLabel* productNameLabel(QWidget* parent, const char* name, qreal scale)
{
    auto* title = controls::label(parent, name, QStringLiteral("Kestro"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * scale);
    big.setBold(true);
    title->setFont(big);
    return title;
}

} // namespace kestro::gui
