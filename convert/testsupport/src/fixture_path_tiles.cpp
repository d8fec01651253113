/*
 * Provides a path tile table, eight neighbour flags and a frame per row, and installs it
 * complemented. The rows include awkward input: comments, a row split over two lines, frame 260,
 * which exceeds a byte, and a signed +2.
 */
#include "convert_testsupport/fixture_path_tiles.h"

#include "convert_testsupport/fixture_assets.h"

namespace vux::testsupport {

std::string PathTilesFixtureText() {
  return "/ Path tiles: N NE E SE S SW W NW frame\r\n"
         "0 0 0 0 0 0 0 0 0\r\n"
         "1 0 0 0 0 0 0 0 1\r\n"
         "0 0 1 0 0 0 0 0 9\r\n"
         "1 0 1 0 0 0 0 0 3   / corner\r\n"
         "0 0 0 0 1 0 0 0 260\r\n"
         "1 0 0 0 1 0 0 0 5\r\n"
         "\t0 0 1 0 0 0 1 0\r\n  6\r\n"
         "0 1 0 0 0 0 0 0 255 / no frame\r\n"
         "/ fully surrounded\r\n"
         "1 1 1 1 1 1 1 1 67\r\n"
         "0 0 1 0 0 0 0 0 +2\r\n";
}

void AddPathTilesFixture(FixtureInstall& install) {
  install.Set("Data/pathtiles.mvx", Complemented(PathTilesFixtureText()));
}

}  // namespace vux::testsupport
