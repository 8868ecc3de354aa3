#pragma once

#include <QPixmap>

class QIcon;
class QImage;
class QLabel;
class QWidget;

namespace kestro::gui {

// The program's picture, drawn from the one SVG drawing that the installed icons are also made
// from (packaging/icons/kestro.svg): as an image of the given edge length, as a pixmap of that
// size in device-independent pixels for the splash and About windows, and as the window icon.
QImage logoImage(int size);
QPixmap logoPixmap(int size);
QIcon logoIcon();

// The top-aligned picture and the product name in bold, `scale` times the normal size, that head
// the splash and About windows; both are named controls.
QLabel* logoLabel(QWidget* parent, const char* name, int size);
QLabel* productNameLabel(QWidget* parent, const char* name, qreal scale);

} // namespace kestro::gui
