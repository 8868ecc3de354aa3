#pragma once

namespace kestro::gui {

class frmEventViewer;

// "Export...": asks for a CSV file and writes the checked records of the viewer, or when none is
// checked every record of the loaded view, with a progress window that can cancel the export.
void exportViewerEvents(frmEventViewer& viewer);

} // namespace kestro::gui
