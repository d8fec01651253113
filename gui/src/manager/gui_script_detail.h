#pragma once
// Steps the script's main loop and its keyword readers share.
#include <cstdint>

#include "gui/gui_script.h"

namespace vux::gui::script_detail {

inline constexpr int kKeywordCount = 25;
inline constexpr const char* kArgumentList = "an argument list the parser does not handle";

// The byte at `pos`, NUL past the end (the end of the text reads as NUL).
char At(const ui::GuiScript& s, std::uint32_t pos);
char Peek(const ui::GuiScript& s);
bool IsWhite(char c);
void SkipWhite(ui::GuiScript& s);
// game::FatalError(format, position).
[[noreturn]] void Fatal(const ui::GuiScript& s, const char* format);
// AddWidget, reporting a widget its container cannot hold under `category`.
void AddWidgetAs(ui::GuiScript& s, ui::GuiWidget* widget, bool dialog, const char* category);
void CheckHome(const ui::GuiScript& s, const ui::GuiWidget* home, const ui::GuiWidget* widget, const char* category);

}  // namespace vux::gui::script_detail
