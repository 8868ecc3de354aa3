#pragma once

#include <QPixmap>

class QLabel;
class QWidget;

namespace kestro::gui {

// The program's picture for the splash and About windows, drawn at the given edge length.
QPixmap logoPixmap(int size);

// The top-aligned picture and the product name in bold, `scale` times the normal size, that head
// the splash and About windows; both are named controls.
QLabel* logoLabel(QWidget* parent, const char* name, int size);
QLabel* productNameLabel(QWidget* parent, const char* name, qreal scale);

} // namespace kestro::gui
