#pragma once
// Questions about the set of objects, and selection sweeps over it. List
// order means all buildings in their list order, then all guests, then all
// other objects. Name comparisons ignore ASCII case and need equal lengths.
// Read-only on the manager's lists; the sweeps re-read the bounds after each
// object call.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "objects/manager.h"

namespace vux::object::object_manager {

// Process-wide probe of the guest module: answering true stops
// ClearSelectionByClass before it touches anything. Null by default.
extern bool (*g_clearSelectionProbe)(Manager* manager, unsigned type);

// Building ids, then guest ids, then other ids, first match; null when none.
// Does not allocate.
Base* ObjectById(Manager* manager, unsigned id);
// The highest index below `below` of `list` whose object's id names, through
// ObjectById, an object waiting for death; -1 when none. Counted as one
// ObjectById query for each object it reads below `below` with an id under 2^31.
std::int64_t LastWaitingForDeath(Manager* manager, const std::vector<Base*>& list, std::uint32_t below);
// Answered from the manager's name keys without reading the objects (which
// needs every name written through the manager; see Manager::NameChanged).
std::vector<Base*> FindObjectsByName(Manager* manager, const char* name);
// FindObjectsByName for each of `count` names into out[0..count); counted as
// one query a name.
void FindObjectsByNames(Manager* manager, const char* const* names, std::size_t count, std::vector<Base*>* out);
unsigned CountByName(Manager* manager, const char* name);

// While one lives, GetObjectsNearTile on its manager answers a square it was
// asked before (the same tile and radius) from that first walk. For a caller
// that asks the same squares many times while the people stay put: no person
// of the manager is made, removed or moved to another cell while it lives.
// The queries are counted as without it. Scopes nest.
class NearTileMemo {
 public:
  explicit NearTileMemo(Manager* manager);
  ~NearTileMemo();
  NearTileMemo(const NearTileMemo&) = delete;
  NearTileMemo& operator=(const NearTileMemo&) = delete;

  struct Squares;

 private:
  friend std::vector<Base*> GetObjectsNearTile(Manager*, int, int, int);
  std::unique_ptr<Squares> squares_;
  NearTileMemo* outer_;
};
// Type 2: the building list; 3: the guest list; else objects of that type byte.
std::vector<Base*> GetListByClass(Manager* manager, int type);
// Other objects of types 7 to 12.
std::vector<Base*> GetNonServiceStaffList(Manager* manager);
unsigned CountByClass(Manager* manager, int type);
// People (type 3, 6..12) in the cells of the square of radius r around the
// tile, clipped to the 128 x 128 grid; rows, then columns ascending.
std::vector<Base*> GetObjectsNearTile(Manager* manager, int x, int y, int radius);
std::vector<Base*> FilterByCursorPredicate(Manager* manager, bool (*predicate)(Base*));
std::vector<Base*> GetObjectsUnderCursor(Manager* manager);
std::vector<Base*> GetObjectsUnderCursorUnselectable(Manager* manager);
// Objects of the type's list with low <= position <= high on x and y (inclusive;
// corners are not reordered).
std::vector<Base*> GetObjectsInRectangle(Manager* manager, unsigned type, const float low[2], const float high[2]);
void ClearSelectionByClass(Manager* manager, unsigned type);
void NotifyAllObjects(Manager* manager);
void ClearStaffSelection(Manager* manager);
// Writes the outline flag into the sprite of every guest and staff of types
// 7..12, then into the manager.
void SetKeyline(Manager* manager, unsigned char on);

}  // namespace vux::object::object_manager
