#pragma once
// Helpers shared by the guest sources.
#include <cstddef>
#include <cstdint>

#include "objects/guest.h"
#include "scripting/message.h"

namespace vux::tables { struct WorldParams; }

namespace vux::object::guest_detail {

float GameTime();
float DeltaTime();
float DayTime();
std::int32_t GameDay();
const tables::WorldParams* Params();

// a + (b - a) x r / 32767 with the next Rand value, in double precision.
float DrawUniform(float a, float b);

// Delivery through the current message handler (nothing without one).
void Post(const messages::Message& message);
void PostDelayed(const messages::Message& message, float delay);
messages::Message MessageToSelf(const Guest& guest, int type, int data);

// A world coordinate as a message field: truncated; 0 when it is not a
// number or does not fit.
std::int32_t WholeCoordinate(float value);
// Posts a move message of that type to the guest itself: flags = x, data = y.
void PostMoveToSelf(const Guest& guest, int type, float x, float y);

// Tiles and the standing test of the map grid ((f & 0x8012) == 2, or a
// path bit without the 0x8000 bit). Without a grid nothing is standing and
// every point lies on tile (0, 0).
struct GuestTile {
  int x = 0;
  int y = 0;
};
GuestTile TileOfPoint(const float* xyz);
bool IsStandingCell(std::uint32_t flags);
bool StandingTile(std::int64_t tx, std::int64_t ty);  // coordinates wrap
bool StandingPoint(float x, float y);

// The building with that id, null when the id names none.
Building* BuildingById(std::int32_t id);

// Texts of the current table: id of a key (-1 absent), text of an id (the
// empty text for -1), text of a key (the empty text when absent).
int TextId(const char* key);
const char16_t* TextOfId(int id);
const char16_t* TextOfKey(const char* key);

// Copies at most 39 characters and the NUL into a 40-character name field.
void CopyAnimationName(char (&out)[kAnimationNameSize], const char* text);

// The guest type's opinion effects: the rise and the fall of an opinion.
float Gain(const Guest& guest, int opinion);
float Loss(const Guest& guest, int opinion);
float LowTolerance(const Guest& guest, int opinion);
float HighTolerance(const Guest& guest, int opinion);

// The commodity name of the building's definition at the guest's
// desired_commodity_slot; null when the building or the slot names nothing.
const char* CommodityOfBuilding(const Guest& guest, const Building* building);
// The commodity name of definition `def_id` at the guest's slot; null none.
const char* CommodityOfDefinition(const Guest& guest, std::int32_t def_id);

// Writes `text` into out with at most capacity units, terminated.
void CopyText(char16_t* out, std::size_t capacity, const char16_t* text);

// The bad bubble: frame 1 and two seconds, whether or not one shows.
void ShowBadBubble(Guest& guest);

}  // namespace vux::object::guest_detail
