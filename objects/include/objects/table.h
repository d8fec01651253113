#pragma once
// Restaurant tables (object type 5): a table with its chairs inside an owner
// building. It seats the guests the building sends, walks them along the
// chair's walk points to the chair and back, plays their sit-down, eating and
// getting-up animations and, with a waiter, sends the waiter to a guest who
// calls. A serve table has no eating cycle of its own: the building's staff
// serve its guests.
//
// A chair without walk points or without a serve point is served as at a
// table without a waiter. Messages 57 and 100 count only from the occupier of
// a chair; 83 while no chair is being served does nothing.
//
// Failures that end the game (vux::game::FatalError):
//  "Unrecognized table type \"%s\" in the gameplay data" (constructor);
//  "A script read unrecognized furniture variable \"%s\"";
//  "A script set unrecognized furniture variable \"%s\"".
// RestoreFurniture refuses a saved record that does not fit the table's
// definition ("table.<key>: ..." in `error`, the table unchanged).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/object.h"
#include "objects/things.h"

namespace vux::tables { struct TableDef; }

namespace vux::object {

struct Chair {
  std::int32_t dir = 0;
  std::int32_t occupier = -1;
  bool seated = false;
  bool waiting_for_waiter = false;
  std::int32_t position = 0;
};

class Furniture : public Prop {
 public:
  explicit Furniture(const char* key);
  ~Furniture() override;

  bool HasState(unsigned state) override;  // 0 and 1
  bool OnEnterState(unsigned state) override;
  bool Update() override;
  bool OnExitState() override { return true; }
  bool ReceiveMessage(messages::Message* message) override;
  void GetVariableText(const char* name, char16_t* out) override;  // "TABLE_TEST_VAR"
  void SetVariable(const char* name, const void* value) override;  // value: an int32
  void Draw() override;

  // Walk points of a chair (entries of its "walk_points" list), and the
  // world point of entry k (1-based); false for a k outside the list.
  std::int32_t WalkPointCount(std::size_t chair) const;
  bool WalkPoint(std::size_t chair, std::int32_t k, float out[2]) const;
  bool ServePoint(std::size_t chair, float out[2]) const;
  bool HasWaiterFor(std::size_t chair) const;
  // A footprint point turned by `rotation` around the table's position.
  void Transform(float x, float y, float out[2]) const;

  const tables::TableDef* def = nullptr;
  std::int32_t table_test_var = 0;
  std::vector<std::unique_ptr<ThingSprite>> chair_sprites;
  std::vector<std::unique_ptr<ThingSprite>> plate_sprites;
  bool draw_waiter = false;
  std::vector<std::uint8_t> plate_draw;
  std::int32_t waiter_serving = -1;
  std::int32_t waiter_pos = 0;
  std::int32_t waiter = 0;
  bool waiter_ready = true;
  std::vector<Chair> chairs;
  std::int32_t rotation = 0;
  std::int32_t owner = 0;
  bool serve_table = false;
  std::int32_t guests_removed = 0;
  std::int32_t guests_added = 0;
};

// The saved fields of a table.
struct FurnitureSaved {
  std::int32_t table_test_var = 0;
  bool draw_waiter = false;
  std::vector<std::uint8_t> plate_draw;
  std::int32_t waiter_serving = -1;
  std::int32_t waiter_pos = 0;
  std::int32_t waiter = 0;
  bool waiter_ready = true;
  std::vector<Chair> chairs;
  std::int32_t rotation = 0;
  std::int32_t owner = 0;
  bool serve_table = false;
  std::int32_t guests_removed = 0;
  std::int32_t guests_added = 0;
};
// TableSeatGuest's work.
bool SeatGuest(Furniture& table, std::int32_t guest);
bool RestoreFurniture(Furniture& table, const FurnitureSaved& saved, std::string& error);

// Whether the gameplay data has a table of that key (no other can be made).
bool HasTableDef(const char* key);
void RegisterFurnitureFactory();
// Installs the harness driver of "objects.table-draw.calls": "call-drive" with a
// count n draws every table of the world's other objects n times (nothing
// outside gameplay). True.
bool RegisterFurniture();

}  // namespace vux::object

namespace vux::ui {

void TableAttachToBuilding(object::Furniture& table, int building);
void TableSetOrientation(object::Furniture& table, int rotation);
// Seats the guest on the first free chair (a serve table re-seats a guest
// already at it); false when no chair is free.
bool TableSeatGuest(object::Furniture& table, int guest);

}  // namespace vux::ui
