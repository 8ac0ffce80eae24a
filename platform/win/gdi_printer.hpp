#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "layout/printed_page.hpp"
#include "worksheet/status.hpp"

namespace tovimo {

// A device's resolution and where its printable area begins on the paper, in
// device units, as GetDeviceCaps gives them (LOGPIXELSX/Y, PHYSICALOFFSETX/Y).
struct DeviceGeometry {
    int dpi_x = 72;
    int dpi_y = 72;
    int offset_x = 0;
    int offset_y = 0;
};

DeviceGeometry device_geometry(HDC dc);

// A place on the page, in points from the paper's top-left corner, in the
// device units GDI draws in: from the printable area's corner.
inline int device_x(double points, const DeviceGeometry& g) {
    return static_cast<int>(points * g.dpi_x / 72.0 + 0.5) - g.offset_x;
}
inline int device_y(double points, const DeviceGeometry& g) {
    return static_cast<int>(points * g.dpi_y / 72.0 + 0.5) - g.offset_y;
}

// The faces a page's texts are set in, by name: GDI does not fall back from a
// Latin face to a Chinese one, so each text gets the face of its kind.
struct GdiFaces {
    std::wstring latin;    // Calibri, else Carlito
    std::wstring chinese;  // SimSun, else Microsoft YaHei, else a Chinese TrueType face present
};

// The faces the system has; a kind without any face is empty.
GdiFaces choose_faces(HDC dc);

// Draws one page on a device context (a printer's page, or a metafile): every
// text at its place, in its face and size. False when GDI refuses.
bool draw_page(HDC dc, const PrintedPage& page, const DeviceGeometry& geometry,
               const GdiFaces& faces);

// Prints the pages as one document on the default printer, each on A4 paper,
// portrait, set in the printer's DEVMODE. `printer` gets the printer's name.
// A failure says why in words a teacher can act on.
// What t1 says when the printer takes no job (`error`: the system's code):
// its name, and where the teacher looks. The system's own words only where
// they say something ("无效的句柄" does not).
std::string printer_refused(std::string_view printer, unsigned long error);

Status print_pages_gdi(const std::vector<PrintedPage>& pages, const std::string& title,
                       std::string& printer);

}  // namespace tovimo
