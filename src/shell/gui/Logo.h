#pragma once

#include <QPixmap>

namespace kestro::gui {

// The program's picture for the splash and About windows, drawn at the given edge length.
QPixmap logoPixmap(int size);

} // namespace kestro::gui
