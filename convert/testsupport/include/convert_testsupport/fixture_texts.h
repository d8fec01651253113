#pragma once
// Fixture files for the converters of text tables, game parameters, guest
// sets and GUI layouts: complemented ".mvx" files and a miniature set of each.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// A text table as Mirtavale stores it: every UTF-16 unit little-endian and
// complemented.
std::vector<std::uint8_t> TextTableFile(std::u16string_view units);
// An 8-bit ".mvx" script as stored: every byte complemented.
std::vector<std::uint8_t> ComplementedScript(std::string_view text);
// A small valid guest-set script (before complementing) declaring the
// types `first_key` (male) and "LADY" (female) with names in every pool.
std::string GuestSetScript(std::string_view first_key);

// Adds to `install`: the French (with byte 0x80, the euro sign) and Polish
// (Windows-1250) text tables, a "GameParameters.pis" that converts and the
// fifteen guest-set scripts.
void AddTextAndRulesFixtures(FixtureInstall& install);

}  // namespace vux::testsupport
