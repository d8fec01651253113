#pragma once
// Save slots: the numbered saves in the folder "savegames" of the game
// directory (the current directory). A JSON slot is "savegames\save%d.vux.save";
// an old slot of Mirtavale is "savegames\save%d.dat" of the same number. Every
// such path reaches the disk through vux::os::ResolvePath, which takes '/' and
// '\' and matches each component without ASCII case.
//
// ReadVuxHeader reads only the start of a save, up to the end of its
// "header" object, as a stream of JSON tokens, so a folder of large saves is
// listed without reading them whole.
#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vux::save_slots {

// One listed slot. A new record has every field zero and an empty title.
struct Slot {
  std::uint32_t number = 0;   // from the file name
  std::uint32_t saved_at = 0;  // seconds since 1970 when written
  std::int32_t scenario = 0;   // 0-based: the header's "scenario" number minus 1
  std::int32_t day = 0;        // the World's game day, 0-based
  float day_time = 0.0f;       // hour of the day, fractional
  float cash = 0.0f;
  std::int32_t guests = 0;
  std::array<char, 64> title{};  // "title", else "title_text"; at most 63 bytes, terminated
  bool json = false;             // false: the number's old ".dat" file
};

// "savegames\save<number>.vux.save" (the number as signed decimal).
std::string VuxSlotPath(int number);
// The JSON slot path when slot.json, else "savegames\save<number>.dat".
std::string SlotPath(const Slot& slot);
// Whether the resolved old or JSON slot path of the number names any existing
// entry (the old one is asked first).
bool SlotFileExists(int number);
// The lowest number from 0 up with no slot file of either kind, which a new
// save takes: a number whose old save failed to convert, or whose JSON save
// does not read, is never written over.
int FreeSlotNumber();

// Reads the save's header from the stream's current position into `slot`
// (saved_at to title; number and json are the caller's). True when the
// format is "vux.save", the integer version 2, both before "header", and the
// header closed holding saved_at (0..4294967295), day and guests (int32),
// day_time and cash (numbers, or "f32:" with eight hex digits), and a
// scenario text with a decimal digit. Reading stops where the header closes.
// Never throws; afterwards the stream keeps at most its end-of-file flag. On
// false the slot may be partly filled.
bool ReadVuxHeader(std::istream& in, Slot& slot);

// The slot number of a listed name: the characters after its first four
// ("save") read as C's atoi reads them (sign, digits, leading zeros; none
// gives 0). Nothing when the number lies outside int32; such a file is not
// listed.
std::optional<std::uint32_t> SlotNumberOf(std::string_view name);

// The JSON slots of `directory` (names "save*.vux.save" in any letter case)
// whose header reads, newest saved_at first. Files that cannot be opened or
// read are left out without a message; a missing directory gives none.
std::vector<Slot> ScanSlots(const std::string& directory);

// The self-check drivers' fixture save of index `index`: one line of JSON,
// "format" `format`, "version" 2 and a header of scenario "sandbox3", title
// "TEST_TITLE", day index + 10, day_time 12.5, cash 4321.25, guests 7 and
// saved_at index mod 3 (4294967295 for 0), then an empty "world". `cut`
// ends the text right after the header's "day" value.
std::string FixtureSave(std::uint32_t index, std::string_view format, bool cut = false);

}  // namespace vux::save_slots
