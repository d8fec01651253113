#pragma once
// The installation's path autotile file "Data/pathtiles.mvx": nine-field
// records (eight neighbour bits N, NE, E, SE, S, SW, W, NW, then the frame)
// with comments, stored complemented.
#include <string>

#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// The decoded text. Its table: mask 0 -> 0, 1 (N) -> 1, 4 (E) -> 2 (a later
// record overrides an earlier 9), 5 (N + E) -> 3, 17 (N + S) -> 5, 68 (E + W)
// -> 6, 255 -> 67, 2 (NE) -> -1 (frame 255), 16 (S) -> 4 (frame 260, low byte),
// every other mask 0.
std::string PathTilesFixtureText();

// Sets "Data/pathtiles.mvx" to the complemented text.
void AddPathTilesFixture(FixtureInstall& install);

}  // namespace vux::testsupport
