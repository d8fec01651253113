/*
 * Walks a flat list of tokens once, with next_ as the position, and fills the BuildingList it was
 * given. The current keyword and its two halves are kept as members, so Open takes the new
 * record's key from rest_ and failures can name the keyword. Data that arrives over several lines
 * waits in a stage, kept at the same index as its building or table, until it is complete or the
 * closing passes collect it.
 */
#pragma once
// The building list parser's state for one parse, shared by the frame
// (tokens, dispatch, closing passes, the smaller sections) and the building
// section. Failures are thrown as ListFailure and caught by ParseBuildingList.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "convert/building_list.h"

namespace vux::convert::building_list_detail {

class ListFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throw "BuildingList.mvx: <message>" and "BuildingList.mvx: <message> - <subject>".
[[noreturn]] void Fail(std::string_view message);
[[noreturn]] void Fail(std::string_view message, std::string_view subject);

// The number rules of the list.
std::int32_t ReadInt32(std::string_view value);
std::int16_t ReadInt16(std::string_view value);
float ReadFloat(std::string_view value);
bool ReadFlag(std::string_view value);

// What one building's lines have given so far. The staged places are not cleared after use, so a
// value left out for the next place repeats the last one.
struct BuildingStage {
  std::int32_t declared_walk_points = 0;
  std::int32_t declared_baseplates = 0;
  VehiclePlaceRecord vehicle_place;
  TablePlaceRecord table_place;
  std::int32_t event_slots[5] = {0, 0, 0, 0, 0};
  // Counts every EVENT line, even past the five slots, so that CloseEvents can tell when there
  // were too many.
  std::int32_t event_lines = 0;
};

// The counts start at -1 for "not declared yet", which lets a second declaration be noticed and
// makes CountedCheck refuse list lines that come before their count.
struct TableStage {
  std::int32_t walk_point_count = -1;
  std::int32_t chair_position_count = -1;
  std::int32_t sat_down_count = -1;
  std::int32_t capacity = -1;
  tables::FloatPoint walk_point;
  tables::FloatPoint chair_position;
  tables::FloatPoint serve_point;
  std::vector<tables::FloatPoint> chair_positions;
  std::vector<tables::FloatPoint> serve_points;
  std::vector<std::int32_t> chair_directions;
  std::vector<std::vector<std::int32_t>> chair_walk_lists;
  // Grows together with chair_walk_lists: entry k is the declared length of list k.
  std::vector<std::int32_t> chair_walk_counts;
};

class Parser {
 public:
  // `out` is kept by reference and must outlive the parser.
  Parser(std::vector<std::string_view> tokens, BuildingList& out) : tokens_(std::move(tokens)), out_(out) {}

  void Run();

 private:
  void Line();
  bool DispatchRecordLine(std::string_view prefix);
  void CloseEvents();
  void CloseChairs();

  // Taking values.
  void Need(std::size_t n) const;
  // Doesn't check for the end; callers use Need first.
  std::string_view Take() { return tokens_[next_++]; }

  // Sections.
  void OpenBuilding();
  void BuildingField(std::size_t building);
  void BuildingCommodity(BuildingRecord& b);
  void BuildingAnim(BuildingRecord& b);
  void BuildingValue(std::size_t building, std::string_view field, std::string_view value);
  bool BuildingPlaceValue(std::size_t building, std::string_view field, std::string_view value);
  bool BuildingListValue(std::size_t building, std::string_view field, std::string_view value);
  void CommodityFamilyLine();
  void DesireLine();
  void CommodityLine();
  void HoursLine();
  void StaffLine();
  void DesireField(DesireRecord& d);
  void VehicleField(VehicleRecord& v, std::string_view field, std::string_view value);
  void TableField(std::size_t table, std::string_view field, std::string_view value);
  bool TableCountedValue(std::size_t table, std::string_view field, std::string_view value);
  void EventField(EventRecord& e, std::string_view field, std::string_view value);
  void BeerField(BeerRecord& b, std::string_view field, std::string_view value);
  void FineField(FineRecord& f, std::string_view field, std::string_view value);
  void SceneryField(SceneryRecord& s, std::string_view field, std::string_view value);
  bool SceneryFlag(SceneryRecord& s, std::string_view field, std::string_view value);

  // Lookups.
  template <typename Record>
  std::int32_t Find(const std::vector<Record>& list, std::string_view key, const char* kind) const;
  template <typename Record>
  Record& Open(std::vector<Record>& list);
  void CountedCheck(std::int32_t declared, std::size_t held) const;

  // Views into the text given to ParseBuildingList.
  std::vector<std::string_view> tokens_;
  std::size_t next_ = 0;
  BuildingList& out_;
  std::string_view keyword_;
  std::string_view prefix_;
  std::string_view rest_;
  std::vector<BuildingStage> building_stages_;
  // One for the whole parse, not one per building, so the X line must come before each Y line that
  // needs a new value.
  tables::FloatPoint building_walk_point_;
  std::vector<TableStage> table_stages_;
};

template <typename Record>
std::int32_t Parser::Find(const std::vector<Record>& list, std::string_view key, const char* kind) const {
  // The position returned is what records store as their reference.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].key == key) return static_cast<std::int32_t>(i);
  }
  Fail(std::string(kind) + " not found", key);
}

template <typename Record>
Record& Parser::Open(std::vector<Record>& list) {
  for (const Record& r : list) {
    // Keys must be unique within one list only; the other lists are not searched.
    if (r.key == rest_) Fail("duplicate key", keyword_);
  }
  // The reference holds until the same list grows again.
  Record& record = list.emplace_back();
  record.key = std::string(rest_);
  return record;
}

}  // namespace vux::convert::building_list_detail
