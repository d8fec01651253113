#pragma once
// The operating system's pointer through SDL: seven colour cursors from the
// converted cursor files "remaster\cursor_<id>.cur", shown only while the
// pointer is over the game picture, with SDL's arrow elsewhere. Never applied
// in hidden mode. SDL cursors stay cached for the life of the process.
#include <cstdint>
#include <string>

struct SDL_Cursor;

namespace vux::platform {

bool InitLocalCursor();
bool LocalCursorEnabled();
bool LocalCursorVisible();
void SetLocalCursorVisible(bool visible);
// Shapes 1..7 load their cursor (ids 106, 101, 102, 103, 107, 108, 111).
void SetLocalCursorShape(int shape);
void SetLocalCursorDragHidden(bool hidden);
SDL_Cursor* LoadCursorFile(int id);
std::u16string CursorFilePath(int id);
SDL_Cursor* ArrowCursor();
// Null means no pointer at all.
SDL_Cursor* ResolveLocalCursor(int x, int y, bool focused);
void RefreshLocalCursor();
// The game cursor of the last shape (null before one loaded).
SDL_Cursor* GameCursor();

}  // namespace vux::platform
