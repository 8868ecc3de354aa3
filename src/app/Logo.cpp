#include "app/Logo.h"

#include "base/gui/Controls.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kestro::gui {

QPixmap logoPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 1, size - 2, size - 2);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor(0x1f, 0x5f, 0x9f));
    fill.setColorAt(1, QColor(0x0b, 0x2e, 0x55));
    QPainterPath shape;
    shape.addRoundedRect(box, size / 6.0, size / 6.0);
    painter.fillPath(shape, fill);
    // Two linked rings: the ERP side and the legacy side of the integration.
    QPen ring(QColor(0xf0, 0xf4, 0xf8), size / 14.0);
    painter.setPen(ring);
    const double r = size * 0.2;
    painter.drawEllipse(QPointF(size * 0.38, size * 0.5), r, r);
    ring.setColor(QColor(0xf5, 0xa6, 0x23));
    painter.setPen(ring);
    painter.drawEllipse(QPointF(size * 0.62, size * 0.5), r, r);
    return pixmap;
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
