#pragma once
// Old save slots for tests, written record by record in the tagged stream
// format (tag byte, count for the counted tags, little-endian payload).
//
// `OldSlotBytes` writes a consistent slot: the header, the fourteen sections
// and the objects asked for, every list in index order, ids from 1 in object
// order, the object id list filled as the game fills it. The slot is
// canonical: reading it, converting it to the JSON save and encoding that back
// gives the same bytes. One knob at a time breaks it for a test.
//
// `WriteOldSavePack` writes the mini pack a conversion needs beside it:
// "pack.json", "text/en.json", "scripts/object_vocabulary.json" and
// "catalog/index.json" (the content fixture catalog).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content_testsupport/fixture_pack.h"

namespace vux::testsupport {

// Appends tagged records to a byte list.
class SlotWriter {
 public:
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  // A class record; `prefixed` puts "Class name : " before the name.
  void Class(std::string_view name, bool prefixed = false);
  // A run of records from a compact layout: tokens separated by blanks,
  // "U" uint, "I" int, "F" float, "B" bool, "Y" byte, "D" dword, "H" word,
  // "S" string, "W" wstring (each optionally "=value": a decimal number, a
  // float for "F", a text for "S" and "W"), "iN" int[N], "fN" float[N],
  // "yN" byte[N] (zeros), and "K*token" for K copies of a token.
  void Layout(std::string_view tokens);
  void Record(std::uint8_t tag, std::uint32_t count, const void* payload, std::size_t bytes);

 private:
  void Token(std::string_view token);
  std::vector<std::uint8_t> bytes_;
};

struct OldSlotFixture {
  int buildings = 1;
  int guests = 1;
  // Other objects: one of every type 1, 4 to 20 when true, else none.
  bool every_type = true;
  int grid_side = 4;           // the world map is grid_side x grid_side cells
  std::string title = "fixture_title";
  std::int32_t scenario = 0;
  std::int32_t header_guests = 0;
  bool sandbox = false;
  // The objects' names (each made from its name when loaded): empty keeps
  // "building_0" and "building_1" in turn, and "guest".
  std::string building_name;
  std::string guest_name = "guest";
  // The event manager's timetable ("m_dwNumEvents"), its first event the
  // next and none running; -1 keeps an empty timetable with event 2 running.
  std::int32_t scripted_events = -1;

  // One broken thing at a time.
  std::uint32_t ferry_cursor = 0xFFFFFFFFu;  // "Current It" (the schedule holds one boat)
  std::int32_t hoardings = 1;                // "m_NumHoardings" of the one construction job (at most 8 written)
  std::int32_t builders = 1;                 // "m_NumberOfBuilders"; records written: min(max(n, 0), 51)
  int furniture_plates = 2;                  // the furniture has 2 chairs
  std::int32_t other_count_delta = 0;        // added to "m_dwNumActiveOtherObjects"
  bool trailing_byte = false;                // one byte after the weather section
};

// The slot file's bytes.
std::vector<std::uint8_t> OldSlotBytes(const OldSlotFixture& fixture = {});
// 500 buildings, 1,500 guests, one object of every other type, 128 x 128 cells.
OldSlotFixture LargeOldSlot();

// The mini pack ("en", id "base", content version "1.2.0").
void WriteOldSavePack(const FixturePack& pack);

}  // namespace vux::testsupport
