#pragma once
// The object manager: owns every object of the running world, creates objects
// by type through a factory table, gives each a unique id, and keeps them in
// three lists (buildings in draw order, guests, all others) with a parallel
// id list each. One per World, published in the game context.
//
// Capacities are the save format's slot counts: 500 buildings, 1500 guests and
// 16500 other objects. A creation that would pass its list's capacity is
// refused: CreateObject answers null and puts "No free slot left for a new
// building" (guest, object) into the caller's error text, and the game goes
// on; the caller reports it. A full list never blocks the other lists.
//
// Failures that end the game (vux::game::FatalError):
//  "Cannot create an object of an unrecognized type" (type outside 1..20) and
//  "No free object id left" (ids -1 and -2 are never handed out).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "objects/object.h"
#include "world/messages.h"

namespace vux::object {

inline constexpr std::size_t kBuildingCapacity = 500;
inline constexpr std::size_t kGuestCapacity = 1500;
inline constexpr std::size_t kOtherCapacity = 16500;
// Slot numbers of the save's object_ids array: buildings from 0, guests from
// 500, other objects from 2000.
inline constexpr std::size_t kGuestSlotBase = kBuildingCapacity;
inline constexpr std::size_t kOtherSlotBase = kBuildingCapacity + kGuestCapacity;
inline constexpr std::size_t kObjectSlots = kOtherSlotBase + kOtherCapacity;

// Builds an object of one type from its name; sets neither id nor type.
using ObjectFactory = std::unique_ptr<Base> (*)(const char* name);

// What LoadSaved reads from the staged save.
class SavedObjects {
 public:
  struct Header {
    std::uint32_t buildings = 0, guests = 0, others = 0;
    std::array<std::int32_t, kObjectSlots> object_ids{};
    std::uint32_t next_id = 0;
    bool keyline = false;
  };
  virtual ~SavedObjects() = default;
  virtual void ReadManager(Header& out) = 0;
  // The type byte and name of the n-th saved object (counted over all lists).
  virtual void ReadObjectHeader(std::uint32_t index, std::uint8_t& type, std::string& name) = 0;
  // Reads the n-th object's fields into `object` (null: read and drop).
  virtual void ReadObject(Base* object, std::uint8_t type, std::uint32_t index) = 0;
};

struct Manager {
  std::vector<Base*> active_buildings;
  std::vector<Base*> active_guests;
  std::vector<Base*> active_others;
  std::vector<std::uint32_t> building_ids;
  std::vector<std::uint32_t> guest_ids;
  std::vector<std::uint32_t> other_ids;
  std::uint32_t next_id = 0;
  std::uint8_t keyline = 0;
  std::map<const Base*, std::unique_ptr<Base>> owner;  // ordered: no hash order can leak into play
  std::map<std::uint32_t, Base*> by_id;
  // A save can list one id twice, and a save's next id can repeat one of its
  // ids: then lookups by id scan the lists in order, as `by_id` keeps only one.
  bool ids_may_repeat = false;
  // `by_id` again for ids below kDenseIds, as a plain array: delivering a
  // message looks its receiver up, thousands of times a tick.
  static constexpr std::uint32_t kDenseIds = 1u << 20;
  std::vector<Base*> dense_ids;
  // Each listed object's name as a key of `name_keys` (ASCII case folded),
  // parallel to the id lists (kNoNameKey for an empty entry): a look-up by
  // name compares these keys instead of reading every object. Kept by the
  // operations below; whoever writes an object's name calls NameChanged.
  static constexpr std::uint32_t kNoNameKey = 0xFFFFFFFFu;
  std::vector<std::uint32_t> building_names;
  std::vector<std::uint32_t> guest_names;
  std::vector<std::uint32_t> other_names;
  std::map<std::string, std::uint32_t, std::less<>> name_keys;

  // A new object, owned, numbered and listed; null with `error` when its
  // list is full.
  Base* CreateObject(const char* name, unsigned char type, std::string& error);
  // False when no list holds the id. Deleting a building keeps the others'
  // order; a guest or other object is replaced by its list's last entry.
  bool DeleteObject(unsigned id);
  // Moves the last building back past those with a larger world y (stable).
  void InsertLastBuildingByY();
  // Rebuilds the lists and objects from a staged save; list counts are
  // clamped to the capacities, and a saved object whose type does not fit
  // its list leaves a null entry.
  void LoadSaved(SavedObjects& save);
  // Files a listed object under the name it now has; nothing for an object
  // no list holds.
  void NameChanged(const Base* object);
  // The key of a name (ASCII case folded); kNoNameKey for a name no object
  // was ever filed under.
  std::uint32_t NameKeyOf(std::string_view name) const;
};

Manager* CreateManager();
void DestroyManager(Manager* manager);

// The factory table (types 1..20). Until a class of its own is installed a
// type is built as a plain stand-in: a Prop for scenery, buildings and
// furniture, a Person for guests and staff, a Mover for the rest.
void SetObjectFactory(unsigned char type, ObjectFactory factory);
ObjectFactory GetObjectFactory(unsigned char type);

// Fills the handler's object links: delivery by id through ObjectById and
// ReceiveMessage, buildings by behaviour kind, and the clock and pause flag
// of the object services.
void LinkMessageHandler(messages::Handler& handler, Manager& manager);

}  // namespace vux::object
