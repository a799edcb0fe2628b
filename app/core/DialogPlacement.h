// Where the program's dialogs open: centred on the screen of the tray, as
// the system's own boxes are, rather than at the screen's top left corner
// where a dialog without a parent otherwise lands.
#pragma once

namespace vorbix {

// A rectangle of the screen, in pixels: right and bottom lie outside it.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Where a window of width x height goes to stand centred in work (the work
// area of a screen: without the taskbar), as the system's own boxes stand.
// A window larger than work keeps its top left corner inside it, so that
// its title bar can still be reached. Returns the top left corner.
void CentredIn(const ScreenRect& work, int width, int height, int& left, int& top);

}  // namespace vorbix
