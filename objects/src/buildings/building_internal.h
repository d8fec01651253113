#pragma once
// Shared helpers of the building files: catalog look-ups that answer null out
// of range, message posting and the object manager's buildings.
#include <cstdint>

#include "content/world_params.h"
#include "objects/building.h"
#include "scripting/message.h"

namespace vux::object::building_detail {

const tables::WorldParams* Params();
const tables::CommodityDef* CommodityOfSlot(const Building& b, int slot);
const tables::CommodityFamilyDef* FamilyOf(const tables::CommodityDef& commodity);
const tables::EventDef* EventAt(std::int32_t event);
const tables::BeerDef* BeerAt(std::int32_t beer);
const tables::OpeningHoursDef* HoursOf(const Building& b);
int CommoditySlotCount(const Building& b);
// Kinds of commodity the searches ask about per entry, kept per catalog so
// the hot loop compares no keys.
enum CommodityKind : std::uint8_t { kPlainCommodity = 0, kBeachHire = 1, kLiveEvent = 2 };
CommodityKind KindOfSlot(const Building& b, int slot);
// The provider score of a slot whose kind the caller knows, without counting
// the call (the provider search counts its scores once per search); the
// score observer still sees every score.
float ProviderScoreOf(const Building& b, int slot, int sex, CommodityKind kind);
void CountProviderScores(std::uint64_t calls);
float DayTime();
// The building with the id, or null (also for other objects).
Building* BuildingById(std::int32_t id);
Base* ObjectById(std::int32_t id);
const char16_t* Text(const char* key);
void Post(std::int32_t sender, std::int32_t receiver, std::int32_t type, std::int32_t flags, std::int32_t data);
void PostDelayed(std::int32_t sender, std::int32_t receiver, std::int32_t type, std::int32_t flags,
                 std::int32_t data, float delay);

}  // namespace vux::object::building_detail
