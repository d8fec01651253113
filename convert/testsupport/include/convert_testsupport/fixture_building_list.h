#pragma once
// A building list for converter tests, "Data/Script/BuildingList.mvx" of the
// fixture installation: every section and every keyword, the 48 buildings
// whose footprints the fixture executable holds (same keys and sizes) and one
// building without a footprint. Tests break it with small edits of the text.
#include <initializer_list>
#include <string>
#include <string_view>

#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// Entries per list of the fixture, in BuildingList order: families,
// commodities, opening hours, desires, staff, events, beers, fines, vehicles,
// tables, scenery, buildings.
inline constexpr int kFixtureListCounts[12] = {3, 3, 2, 2, 2, 2, 2, 1, 2, 2, 2, 49};

// The decoded text, CRLF lines of quoted tokens with comments between them.
std::string BuildingListFixtureText();
// Appends one line of the building list: each token quoted and followed by a
// space, then CR LF.
void AddBuildingListLine(std::string& text, std::initializer_list<std::string_view> tokens);

// Sets "Data/Script/BuildingList.mvx" to the complemented text.
void AddBuildingListFixture(FixtureInstall& install);

}  // namespace vux::testsupport
