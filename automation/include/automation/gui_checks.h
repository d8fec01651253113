#pragma once
// The GUI checks' public parts: the GUI capture and the GUI dump's document.
//
// The GUI capture: while active it is the renderer's sprite, text and fill
// observer and records every notification as one canvas call, the record the
// GUI's recording canvas writes, so that what the live GUI asked the renderer
// to draw can be compared call by call with what a recording canvas recorded.
// Every notification is passed on to the observer installed before the
// capture began, so a capture is transparent to it. Main thread only.
#include <cstddef>
#include <string>
#include <vector>

#include "gui/canvas.h"

namespace vux::ui {
class GuiManager;
}

namespace vux::test {

// Starts a capture (ending a running one first, so that the capture never
// keeps its own observers as the earlier ones) with empty lists.
void BeginGuiCapture();
// Installs the observers saved at the begin again; nothing when inactive. The
// calls stay readable until the next begin.
void EndGuiCapture();
bool GuiCaptureActive();
const std::vector<gui_canvas::Call>& GuiCaptureCalls();
// The number of sprites whose instance count is not back at its value from
// before their first creation in the capture; two instances of one sprite
// count once.
int GuiCaptureLeaked();

// A text as a JSON string, byte by byte: a quote or a backslash after a
// backslash, 0x20 to 0x7F as they are, other bytes as \u00xx; null when the
// text is null or cannot be read within 512 bytes.
void WriteJsonString(std::string& out, const char* text);

// The GUI dump's whole document ("gui-dump" writes it), one line and a line
// feed; false after logging the failure line when some of the tree cannot
// be read.
bool BuildGuiDump(ui::GuiManager& manager, std::string& document, std::size_t& widget_count, std::size_t& flat_count);

}  // namespace vux::test
