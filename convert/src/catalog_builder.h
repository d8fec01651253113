#pragma once
// The working state of one CatalogDocuments call and the rules every catalog
// document shares: content keys, key members, texts and floats. Failures are
// thrown as CatalogError with the whole message.
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/catalog.h"
#include "convert/building_list.h"
#include "convert/catalog.h"
#include "convert/footprints.h"

namespace vux::convert::catalog_detail {

using nlohmann::ordered_json;

class CatalogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The catalog's kinds, index members, folders and schemas are the game's own.
using CatalogKind = catalog::Kind;
using catalog::kBeers;
using catalog::kBuildings;
using catalog::kCommodities;
using catalog::kCommodityFamilies;
using catalog::kDesires;
using catalog::kDesireSlots;
using catalog::kEvents;
using catalog::kFines;
using catalog::kKindCount;
using catalog::kOpeningHours;
using catalog::kScenery;
using catalog::kStaff;
using catalog::kTables;
using catalog::kVehicles;

// A source name lowered to a content key; "catalog: <label> is not a content
// key: \"<source>\"" or "catalog: <label> is empty".
std::string ContentKey(std::string_view source, const std::string& label);
// The text rule: Windows-1252 bytes as a UTF-8 string.
ordered_json Text(std::string_view text);
// Terrain names for the bits 1, 2, 4, 8 and 128.
ordered_json TerrainNames(std::uint32_t mask);

class Builder {
 public:
  Builder(const BuildingList& list, const std::vector<ExeFootprint>& footprints, std::vector<CatalogFile>& files)
      : list_(list), footprints_(footprints), files_(files) {}

  void Run();

 private:
  void MakeKeys();
  void MatchFootprints();
  ordered_json Start(CatalogKind kind, std::size_t index, std::string_view source_key);
  void File(CatalogKind kind, std::size_t index, ordered_json document);

  // Rules bound to the entry being built (its key as the list spells it).
  ordered_json Float(float value) const;
  ordered_json FloatPair(float x, float y) const { return ordered_json::array({Float(x), Float(y)}); }
  void KeyMember(ordered_json& document, const char* member, const std::string& value) const;
  void OptionalText(ordered_json& document, const char* member, const std::string& value) const;
  const std::string& KeyOf(CatalogKind kind, std::int32_t index) const;
  ordered_json KeysOf(CatalogKind kind, const std::vector<std::int32_t>& indices) const;

  void SimpleKinds();
  void Staff();
  void Beers();
  void Vehicles();
  void Tables();
  void Scenery();
  ordered_json Chair(const ChairRecord& chair) const;
  ordered_json Waiter(const TableRecord& table) const;

  // Buildings (building_documents.cpp).
  void Buildings();
  ordered_json Building(std::size_t i);
  void AddBuildingLists(ordered_json& d, const BuildingRecord& b) const;
  ordered_json Operation(const BuildingRecord& b) const;
  ordered_json Anims(const BuildingRecord& b) const;
  ordered_json Footprint(const BuildingRecord& b, const ExeFootprint& fp) const;

  const BuildingList& list_;
  const std::vector<ExeFootprint>& footprints_;
  std::vector<CatalogFile>& files_;
  std::array<std::vector<std::string>, kKindCount> keys_;
  std::vector<const ExeFootprint*> footprint_of_;
  std::string entry_;  // the key of the entry being built, as spelled in the list
};

}  // namespace vux::convert::catalog_detail
