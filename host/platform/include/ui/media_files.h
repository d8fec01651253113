#pragma once
// The check a windowed run makes before it plays a media file of the pack.
#include <string>

namespace vux::ui::media_files {

// Nothing in a headless run. Otherwise, when the file does not open for
// binary reading, ends the game with "<path>: cannot open (Import the game
// data again)" through vux::game::FatalError.
void RequireWindowedFile(const std::string& path);

}  // namespace vux::ui::media_files
