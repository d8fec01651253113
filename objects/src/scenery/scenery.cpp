/*
 * Keeps the scenery items of the map: benches, bins, lamps, loungers, litter and the like. The
 * constructor ties an item to its entry in the gameplay data, entering state 1 puts it on the map
 * and entering state 3 takes it off again. In between, Update asks for repair and cleaning jobs
 * and checks the seated guests, while messages take and free seats, carry out repairs and warn
 * guests nearby. The item's footprint is shared with the map grid as ids and flags in the cells,
 * so position and grid size must be settled before the footprint is written. Jobs, cash and texts
 * go through optional service callbacks, which are tested before use.
 */
#include "objects/scenery.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "../objects_internal.h"
#include "../things/things_internal.h"
#include "base/ascii.h"
#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "scenery_internal.h"
#include "scripting/script_text.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace things;

// Counters are kept per group of methods, so g_queries and g_actions are each raised by several
// unrelated ones.
test::CallCounter g_construct("objects.scenery-construct");
test::CallCounter g_destroy("objects.scenery-destroy");
test::CallCounter g_receive("objects.scenery-receive-message");
test::CallCounter g_enter("objects.scenery-on-enter-state");
test::CallCounter g_update("objects.scenery-update");
test::CallCounter g_queries("objects.scenery-queries");
test::CallCounter g_actions("objects.scenery-actions");

// One light overlay: the item name it belongs to, matched without regard to case, and the sprite
// to load for it.
struct LightKind {
  const char* name;
  const char* sprite;
};
constexpr LightKind kLightTable[] = {
    {"STREET_LAMP", "streetlightmap"},    {"FOUNTAIN01", "fountain01_Lightmap"}, {"FOUNTAIN02", "fountain02_Lightmap"},
    {"FOUNTAIN03", "fountain03_Lightmap"}, {"FOUNTAIN04", "fountain04_Lightmap"}, {"STATUE01", "statue01_Lightmap"},
    {"LOWLIGHT01", "light01_Lightmap"},    {"LOWLIGHT02", "light02_Lightmap"},    {"LOWLIGHT03", "light03_Lightmap"},
};

// The first entry that matches wins, compared without regard to case. The result points into the
// world parameters themselves, so it is valid only as long as that table stays in place.
const tables::SceneryDef* LookUpDef(const char* key) {
  const tables::WorldParams* p = Services().world_params ? Services().world_params() : nullptr;
  if (p != nullptr)
    for (const tables::SceneryDef& d : p->scenery)
      if (ascii::EqualsNoCase(d.key, key)) return &d;
  return nullptr;
}

// For callers that cannot go on without a definition: an unknown key ends in the fatal error,
// which is why the constructor uses the result without a null test. HasSceneryDef asks the same
// question harmlessly.
const tables::SceneryDef* FindDef(const char* key) {
  if (const tables::SceneryDef* d = LookUpDef(key)) return d;
  game::FatalError("Unrecognized scenery type \"%s\" in the gameplay data", key);
}

// The light sprite of a light kind, null for other items; the beach fire's hours.
const char* LightSpriteOf(const Scenery& s, bool& fire) {
  // Cleared first, so that each return but the beach fire's reports false.
  fire = false;
  if (s.IsNamed("streetlamp")) return "streetlightmap";
  for (const LightKind& k : kLightTable)
    if (s.IsNamed(k.name)) return k.sprite;
  if (s.IsNamed("beachfire")) {
    fire = true;
    return "beachfiremap";
  }
  if (s.IsNamed("STRINGLIGHT")) return "lightstring_light";
  return nullptr;
}

// Gives the item its light sprite and its lit hours. The presence of light_sprite is what
// DrawMode0 and RequestServices later test to tell a light from other scenery.
void SetupLight(Scenery& s) {
  bool fire = false;
  const char* light = LightSpriteOf(s, fire);
  if (light == nullptr) {
    s.light_routine = SceneryDrawNothing;
    return;
  }
  s.light_routine = SceneryDrawLight;
  s.light_sprite.reset(NewSprite(light));
  if (fire) {
    // The fire has fixed hours and draws no random numbers: it is lit from 19:00 through midnight
    // to 6:30.
    s.lights_on = 19.0f;
    s.lights_off = 6.5f;
    return;
  }
  // Scales a random number to a fraction of an hour. A draw of 16384 gives about 0.5, so such a
  // lamp goes on at about 20.0; on and off take separate draws, which keeps neighbouring lamps
  // from switching at the same moment.
  constexpr double k = 32769.0 / 1073741824.0;
  s.lights_on = static_cast<float>(19.5 + game::Rand() * k);
  s.lights_off = static_cast<float>(5.5 + game::Rand() * k);
}

// Full means exactly at capacity, not above it. SetBinFill therefore stores the capacity itself
// once the bin counts as full.
void ShowBinSprite(Scenery& s, float start) {
  if (!s.IsNamed("bin")) return;
  const bool full = s.definition != nullptr && s.items == static_cast<std::uint32_t>(s.definition->capacity);
  Select(MainSprite(s), full ? "bin_fullbin_static" : "bin_emptybin_static", start);
}

// Sends each object of the class its own message. Without a manager nothing is sent.
void PostToClass(std::int32_t sender, int type, std::int32_t message_type) {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return;
  for (Base* o : object_manager::GetListByClass(m, type))
    if (o != nullptr) Post(Msg(sender, static_cast<std::int32_t>(o->id), message_type));
}

// Snaps the item to a point of the tile it stands on, then adds the offset. The position passes
// through the tile first, so where in the tile the item stood before does not matter.
void MoveToTilePoint(Scenery& s, int mode, float dx, float dy, bool terrain) {
  map::Grid* grid = TheGrid();
  if (grid == nullptr) return;
  const map::Tile t = grid->WorldPointToTile(s.position[0], s.position[1]);
  const map::WorldPoint p = grid->TileToWorldPoint(t.column, t.row, mode);
  float xyz[3] = {p.x + dx, p.y + dy, 0.0f};
  // The height is read at the shifted point, so the offset has to be added before. Without
  // terrain, or without the service, the item lies at height 0.
  if (terrain && Services().terrain_height)
    xyz[2] = Services().terrain_height(static_cast<std::int32_t>(xyz[0]), static_cast<std::int32_t>(xyz[1]));
  s.SetPosition(xyz);
}

// The lounger faces one step clockwise of the first direction in which the
// round-robin probes reach shallow water; direction 0 when none does.
int SeaDirection(const Scenery& s) {
  map::Grid* grid = TheGrid();
  if (grid == nullptr) return 0;
  const map::Tile start = grid->WorldPointToTile(s.position[0], s.position[1]);
  map::Tile probes[8];
  std::fill(std::begin(probes), std::end(probes), start);
  // All eight probes move one tile per round, so the water fewest steps away wins and a lower
  // direction wins a tie. With water 3 steps off in direction 5 and 4 steps off in direction 1,
  // the third round returns 5. The start tile itself is not tested.
  for (int round = 0; round < kLoungerSearchRounds; ++round) {
    for (int d = 0; d < 8; ++d) {
      probes[d] = grid->GetNeighbour(probes[d].column, probes[d].row, d);
      if (grid->CellAt(probes[d].column, probes[d].row).flags & map::cell::kShallowWater) return d;
    }
  }
  // Negative tells PlaceLounger to skip the turn, so the sprite keeps the direction it has.
  return -1;
}

void PlaceLounger(Scenery& s) {
  ThingSprite* sprite = MainSprite(s);
  // Drawn before the palette test, so a lounger takes one number from the random sequence whether
  // or not its sprite has palettes.
  const int r = game::Rand();
  if (sprite != nullptr && sprite->PaletteCount() > 0) sprite->SetPalette(r % sprite->PaletteCount());
  const int d = SeaDirection(s);
  // The remainder wraps the step: water in direction 7 turns the sprite to 0.
  if (d >= 0) Turn(sprite, (d + 1) % 8);
  MoveToTilePoint(s, 4, 0.0f, 0.0f, false);
  Select(sprite, "static", GameTime());
  Post(Msg(static_cast<std::int32_t>(s.id), s.owner_building, 81));
}

void PlaceLitter(Scenery& s) {
  const auto id = static_cast<std::int32_t>(s.id);
  if (s.definition != nullptr && s.definition->key == "LitterPuke") Post(Msg(id, id, 84));
  // Scatters litter around the tile's point. A draw of 75 gives 75 % 60 - 30 = -15; with draws
  // from 0 up, x moves by -30 to 29 and y by -14 to 13.
  const int rx = game::Rand() % 60 - 30;
  const int ry = game::Rand() % 28 - 14;
  MoveToTilePoint(s, 4, static_cast<float>(rx), static_cast<float>(ry), true);
}

// Placing is a passing state: state 0, in which Update requests services, is asked for at once.
// The steps then run in a fixed order, since the turn decides the grid size, and position and grid
// size together decide the footprint.
void EnterPlaced(Scenery& s) {
  ChangeState(s, 0);
  if (s.IsNamed("lounger")) {
    PlaceLounger(s);
  } else if (s.IsNamed("litter")) {
    PlaceLitter(s);
  } else {
    // Names that contain "hoarding_" in any case stand at another point of the tile, chosen by
    // mode 1 instead of 4.
    const bool hoarding = ascii::ToLower(s.name).find("hoarding_") != std::string::npos;
    MoveToTilePoint(s, hoarding ? 1 : 4, 0.0f, 0.0f, false);
  }
  ThingSprite* sprite = MainSprite(s);
  // An odd direction lays the item crosswise, so a definition of 1 by 2 becomes 2 by 1. The sizes
  // come from the definition, not from the current fields, so placing the item again cannot swap
  // them back. This must follow PlaceLounger, which may turn the sprite.
  if (sprite != nullptr && (sprite->Direction() & 1) && s.definition != nullptr) {
    s.SetGridWidth(static_cast<unsigned>(s.definition->height));
    s.SetGridHeight(static_cast<unsigned>(s.definition->width));
  }
  s.FootprintPass(1);
  ScenerySetDraw(s);
}

// Pays back a fifth of the cost, so 100 for an item of 500, then takes the item out of the map and
// the job lists. The jobs go before mechanics and cleaners are told, so none of them finds the job
// still listed.
void EnterRemoved(Scenery& s) {
  const auto id = static_cast<std::int32_t>(s.id);
  if (Things().add_cash && s.definition != nullptr)
    Things().add_cash(static_cast<float>(static_cast<double>(s.definition->cost) * static_cast<double>(0.2f)));
  s.waiting_for_death = 1;
  s.FootprintPass(3);
  if (Things().remove_repair_job) Things().remove_repair_job(id);
  if (Things().remove_cleaning_job) Things().remove_cleaning_job(id);
  PostToClass(id, kMechanic, 44);
  PostToClass(id, kCleaner, 44);
}

// Litter under a newly placed item goes, unless a cleaner is at it.
void RemoveLitterIn(const Scenery& s, const std::vector<std::int32_t>& ids) {
  // Walks a copy, so a change to the cell's own list during the loop cannot break the iteration.
  for (const std::int32_t id : std::vector<std::int32_t>(ids)) {
    Base* o = ObjectById(id);
    if (o == nullptr || o == &s || !ascii::EqualsNoCase(o->name, "litter")) continue;
    // Status 5 is the one CleaningStatusKey shows as cleaning in progress; that litter is left to
    // its cleaner.
    if (Things().cleaning_status && Things().cleaning_status(id) == 5) continue;
    // The litter is sent to state 3 in its own name. ReceiveSeatMessage ignores an item's own
    // messages, so this one passes on to Prop. The flag below marks the litter at once, before the
    // message is handled.
    Post(Msg(id, id, 3, 3));
    o->waiting_for_death = 1;
    PostToClass(id, kCleaner, 44);
  }
}

void AppendId(std::vector<std::int32_t>& ids, std::int32_t id) { ids.push_back(id); }
// Erases each occurrence of the id; an id that is not listed changes nothing.
void RemoveId(std::vector<std::int32_t>& ids, std::int32_t id) {
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

// The caller's buffer must hold the digits, a minus sign and the terminator. Widening unit by unit
// works because to_string yields plain ASCII here.
void WriteNumber(char16_t* out, long value) {
  const std::string text = std::to_string(value);
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char16_t>(text[i]);
  out[text.size()] = u'\0';
}

// A missing service or text gives an empty string. Longer texts are cut at 511 units, which leaves
// the last of the 512 for the terminator.
void WriteLookup(char16_t* out, const char* key) {
  const char16_t* text = Services().lookup_text ? Services().lookup_text(key) : nullptr;
  if (text == nullptr) text = u"";
  std::size_t n = 0;
  for (; text[n] != u'\0' && n + 1 < kSceneryTextCapacity; ++n) out[n] = text[n];
  out[n] = u'\0';
}

// Null for an unknown status makes GetVariableText leave the caller's buffer as it was. Status 2
// alone depends on the item: it reads as waiting once a repair has been called.
const char* RepairStatusKey(const Scenery& s, std::int32_t status) {
  switch (status) {
    case 0: return "BI_REPAIR_NO_MECHANICS";
    case 1: return "BI_REPAIR_CANT_REACH";
    case 2: return s.called_repairing || s.urgent_repairing ? "BI_REPAIR_WAITING" : "BI_REPAIR_NOT_NEEDED";
    case 3: return "BI_REPAIR_REQUIRED";
    case 4: return "BI_INSPECT_REQUIRED";
    case 5: return "BI_REPAIR_MECHANIC_COMING";
    case 6: return "BI_REPAIR_REPAIRING";
    default: return nullptr;
  }
}

// Unlike the repair texts this has a text for any status, so the buffer is always written.
const char* CleaningStatusKey(std::int32_t status) {
  switch (status) {
    case 1: return "BI_CLEAN_NO_CLEANERS";
    case 3: return "BI_CLEAN_REQUIRED";
    case 4: return "BI_CLEAN_ONROUTE";
    case 5: return "BI_CLEAN_CLEANING";
    default: return "BI_CLEAN_NOT_NEEDED";
  }
}

unsigned CountOfClass(int type) {
  Manager* m = game::GetContext().object_manager;
  return m == nullptr ? 0u : object_manager::CountByClass(m, type);
}

// Guest states in which Update leaves the seat alone; a guest found in another state is taken off
// it. DrawLounger draws its guest in state 29 alone.
bool StillSeated(std::int32_t state) { return state == 24 || state == 29 || state == 51 || state == 53; }

}  // namespace

Scenery::Scenery(const char* key) : Prop(key) {
  ++g_construct.calls;
  // Comes first because the size, sprite, menu and bin look below are read from the definition.
  definition = FindDef(key);
  // Kept apart from the name, which SetName can change: RepairStep builds its description key from
  // this one.
  std::strncpy(definition_key, key, kNameCapacity - 1);
  SetGridWidth(static_cast<unsigned>(definition->width));
  SetGridHeight(static_cast<unsigned>(definition->height));
  sprite.reset(NewSprite(definition->sprite.c_str()));
  if (ThingSprite* s = MainSprite(*this)) {
    if (!definition->anim.empty()) s->SelectByName(definition->anim.c_str(), 0.0f);
    s->SetDirection(s->DirectionCount() == 0 ? -1 : 0);
  }
  // RestoreScenery applies the same rule to saved items, so a new number of seats has to be
  // changed in both places.
  max_attached = IsNamed("bench") ? 2 : 1;
  SetupLight(*this);
  // A bin of capacity 0 is full with nothing in it, the same answer ShowBinSprite gives for items
  // equal to capacity.
  if (IsNamed("bin")) Select(MainSprite(*this), definition->capacity == 0 ? "bin_fullbin_static" : "bin_emptybin_static", 0.0f);
  has_menu = ascii::EqualsNoCase(definition->menu, "none") ? 0 : 1;
}

Scenery::~Scenery() { ++g_destroy.calls; }

// Compares the current name, so renaming an item through SetName also changes which kind it counts
// as.
bool Scenery::IsNamed(const char* kind) const { return ascii::EqualsNoCase(name, kind); }

bool Scenery::HasState(unsigned s) { return s == 0 || s == 1 || s == 3 || s == 4; }

bool Scenery::OnEnterState(unsigned s) {
  ++g_enter.calls;
  if (s == 1) EnterPlaced(*this);
  if (s == 3) EnterRemoved(*this);
  return true;
}

// State 1 writes the item into the cells and any other value takes it out. The footprint is grid_w
// rows along neighbour 6 with grid_h tiles each along neighbour 0, so 2 by 3 visits six tiles.
// Both passes must see the same position and size, or ids and flags stay behind.
void Scenery::FootprintPass(int s) {
  map::Grid* grid = TheGrid();
  if (grid == nullptr || definition == nullptr) return;
  const auto id = static_cast<std::int32_t>(this->id);
  const map::Tile anchor = grid->WorldPointToTile(position[0], position[1]);
  map::Tile row_start = anchor;
  for (unsigned r = 0; r < grid_w; ++r) {
    map::Tile t = row_start;
    for (unsigned c = 0; c < grid_h; ++c) {
      // Coordinates past the far edge wrap round to stay inside the grid.
      map::GridCell& cell = grid->CellAt(t.column % grid->width, t.row % grid->height);
      // The anchor's id list is left alone; only the further tiles are handled here. The flags
      // below do cover the anchor.
      if (!(t == anchor)) s == 1 ? AppendId(cell.object_ids, id) : RemoveId(cell.object_ids, id);
      // Blocked and free land are kept as opposites: setting one clears the other. An item that is
      // both solid and vegetation goes through both blocks and carries both blocking flags.
      if (definition->collide) {
        cell.flags = s == 1 ? (cell.flags | map::cell::kBlocked) & ~map::cell::kFreeLand
                            : (cell.flags | map::cell::kFreeLand) & ~map::cell::kBlocked;
      }
      if (definition->vegetation) {
        cell.flags = s == 1 ? (cell.flags | map::cell::kBorderBlocked) & ~map::cell::kFreeLand
                            : (cell.flags | map::cell::kFreeLand) & ~map::cell::kBorderBlocked;
      }
      // Litter is exempt, so a new piece does not clear away the one already lying there.
      if (s == 1 && !IsNamed("litter")) RemoveLitterIn(*this, cell.object_ids);
      t = grid->GetNeighbour(t.column, t.row, 0);
    }
    // The row's start is kept apart from t, which the inner loop has moved to the row's end.
    row_start = grid->GetNeighbour(row_start.column, row_start.row, 6);
  }
}

// Services are requested in state 0 only, while seats are checked in states 0 and 4. The check
// catches guests who vanished or walked off without a message.
bool Scenery::Update() {
  ++g_update.calls;
  if (!Prop::Update()) game::FatalError("Update of scenery \"%s\" failed", name);
  if (state == 0) RequestServices(*this);
  if (state == 0 || state == 4) {
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(max_attached, 2); ++i) {
      const std::uint32_t guest = attached_guests[i];
      if (guest == kNoGuest) continue;
      Base* g = GuestById(static_cast<std::int32_t>(guest));
      if (g == nullptr) {
        // Called directly because ReceiveSeatMessage ignores senders that are no longer guests.
        // Data 0 sends the item back to state 0 if this was the last one.
        LeaveSeat(*this, static_cast<std::int32_t>(guest), 0);
        continue;
      }
      if (StillSeated(static_cast<std::int32_t>(g->state))) continue;
      // Plays the guest's own leaving message, so the seat and the change of state take the same
      // path as when the guest had sent it.
      messages::Message m = Msg(static_cast<std::int32_t>(guest), static_cast<std::int32_t>(id), 3, 0);
      ReceiveMessage(&m);
    }
  }
  return true;
}

// Tells whether a state message ends here or goes on to Prop, which makes the state change. On a
// bench the first guest's 4 goes on, the second's is consumed; the first to leave is consumed, the
// last goes on. So the state changes only between empty and occupied.
void Scenery::ReceiveSeatMessage(messages::Message* m, bool& consumed) {
  consumed = false;
  const auto own = static_cast<std::int32_t>(id);
  // Messages from the item itself or from these two senders are not about seats and go on
  // unchanged.
  if (m->sender == own || m->sender == -2 || m->sender == -3) return;
  if (GuestById(m->sender) == nullptr) return;
  if (m->data == 4) {
    consumed = !TakeSeat(*this, m->sender);
  } else {
    consumed = !LeaveSeat(*this, m->sender, -1);
  }
}

bool Scenery::ReceiveMessage(messages::Message* m) {
  ++g_receive.calls;
  switch (m->type) {
    case 3: {
      bool consumed = false;
      ReceiveSeatMessage(m, consumed);
      if (consumed) return true;
      break;
    }
    case 39: RepairStep(*this, m->sender); return true;
    case 60: PlayOnce(*this, m->data); return true;
    case 84: NearbyNotice(*this); return true;
    default: break;
  }
  return Prop::ReceiveMessage(m);
}

// Numbers and texts go to the caller's buffer, which needs kSceneryTextCapacity units for the
// looked-up ones. A null key is read as empty and ends in the fatal error like any unknown name.
void Scenery::GetVariableText(const char* key, char16_t* out) {
  ++g_actions.calls;
  const std::string k = key ? key : "";
  if (k == "BIN_LITTER") return WriteNumber(out, items);
  // 1 while a call can be made: none is pending and at least one cleaner exists.
  if (k == "BI_CALL_CLEANER_STATE") return WriteNumber(out, !urgent_cleaning && CountOfClass(kCleaner) > 0 ? 1 : 0);
  if (k == "BI_CALL_MECHANIC_STATE")
    return WriteNumber(out, !urgent_repairing && CountOfClass(kMechanic) > 0 ? 1 : 0);
  if (k == "SCENERY_REPAIRSTATUS") {
    // Without the service the status is 0, which reads as no mechanics.
    const std::int32_t status = Things().repair_status ? Things().repair_status(static_cast<std::int32_t>(id)) : 0;
    if (const char* text = RepairStatusKey(*this, status)) WriteLookup(out, text);
    return;
  }
  if (k == "SCENERY_CLEANINGSTATUS") {
    const std::int32_t status = Things().cleaning_status ? Things().cleaning_status(static_cast<std::int32_t>(id)) : 0;
    return WriteLookup(out, CleaningStatusKey(status));
  }
  game::FatalError("A script read unrecognized scenery variable \"%s\"", k.c_str());
}

void Scenery::OnSelect(unsigned open_dialog, unsigned centre) {
  ++g_actions.calls;
  if (open_dialog && Services().show_dialog && definition != nullptr)
    Services().show_dialog(definition->menu.c_str(), static_cast<std::int32_t>(id));
  if (centre) {
    if (Services().stop_following) Services().stop_following();
    if (Services().centre_camera) Services().centre_camera(position);
  }
}

bool Scenery::IsSelectable() { return definition != nullptr && !definition->burn && (can_select || has_menu); }

void Scenery::SetName(const char* text) {
  ++g_queries.calls;
  std::strncpy(name, text ? text : "", kNameCapacity - 1);
  name[kNameCapacity - 1] = '\0';
  if (Manager* m = game::GetContext().object_manager) m->NameChanged(this);
}

// Returns the seats left, 1 for a bench with one guest, and resets free_seat to the count of
// seats, meaning none chosen. The comparison keeps the unsigned subtraction from wrapping.
std::uint32_t Scenery::UpdateFreeSeat() {
  ++g_queries.calls;
  free_seat = max_attached;
  return max_attached > attached_count ? max_attached - attached_count : 0;
}

void Scenery::SetBinFill(std::uint32_t fill) {
  ++g_queries.calls;
  const std::uint32_t capacity = definition ? static_cast<std::uint32_t>(definition->capacity) : 0;
  // Above 70 percent a bin jumps to full: with capacity 10 a fill of 6 stays 6 and 8 becomes 10.
  // RequestServices waits for exactly this value before it calls a cleaner.
  items = static_cast<double>(capacity) * 0.7 < static_cast<double>(fill) ? capacity : fill;
  ShowBinSprite(*this, 0.0f);
}

void Scenery::GetApproachPosition(float out[3]) {
  ++g_queries.calls;
  std::copy(position, position + 3, out);
  if (IsNamed("lounger")) {
    if (map::Grid* grid = TheGrid()) {
      const map::Tile t = grid->WorldPointToTile(position[0], position[1]);
      const map::WorldPoint p = grid->TileToWorldPoint(t.column, t.row, 4);
      out[0] = p.x;
      out[1] = p.y;
      out[2] = p.z;
    }
  } else if (IsNamed("bench")) {
    const std::int32_t d = DirectionOf(MainSprite(*this));
    // Seat offsets apply only after TakeSeat has chosen seat 0 or 1. Seat 0 in direction 0 moves
    // the point by -13 and 20, so 1000, 500 becomes 987, 520.
    if (free_seat <= 1 && d >= 0 && d <= 7) {
      out[0] += static_cast<float>(kSeatOffsets[free_seat][d][0]);
      out[1] += static_cast<float>(kSeatOffsets[free_seat][d][1]);
    }
    out[2] = 0.0f;
  }
}

void Scenery::RequestRemoval() {
  ++g_queries.calls;
  // A burned item is part of the background picture, and EnterRemoved does not touch that, so it
  // is restored here first.
  if (definition != nullptr && definition->burn) RestoreBakedBackground(*this);
  ChangeState(*this, 3);
}

void Scenery::Vandalise() {
  ++g_actions.calls;
  ThingSprite* s = MainSprite(*this);
  // Only the first call saves the animation; a later one would store the wrecked look, and the
  // repair would bring that back.
  if (vandalised != 1) {
    vandalised = 1;
    repair_state = 1;
    pre_vandalism_anim = s ? s->AnimationIndex() : 0;
    const auto own = static_cast<std::int32_t>(id);
    Post(Msg(own, own, 84));
  }
  if (s == nullptr) return;
  const char* sprite_name = s->SpriteName();
  const char* anim = nullptr;
  const bool full = definition != nullptr && items == static_cast<std::uint32_t>(definition->capacity);
  // The sprite's name decides here, not the item's, since the animation has to exist in that
  // sprite. Others keep their look.
  if (ascii::EqualsNoCase(sprite_name, "bin")) anim = full ? "fullbin_vandalise_static" : "emptybin_vandalise_static";
  if (ascii::EqualsNoCase(sprite_name, "bench")) anim = "bench_vandalise_static";
  if (ascii::EqualsNoCase(sprite_name, "street_lamp")) anim = "StreetLamp_Van_2Static";
  if (anim != nullptr) s->SelectByName(anim, GameTime());
}

void Scenery::SetVandalClaim(unsigned claim) {
  detail::CountStaticObject();
  // Only the low byte counts, so 256 is the same as 0. An unchanged mark returns below without
  // posting a second notice.
  const auto mark = static_cast<std::uint8_t>(claim);
  if (mark == vandalised) return;
  vandalised = mark;
  if (mark != 0) {
    repair_state = 1;
    // Kept so that the repair can put the item's look back.
    ThingSprite* s = MainSprite(*this);
    pre_vandalism_anim = s ? s->AnimationIndex() : 0;
  }
  const auto own = static_cast<std::int32_t>(id);
  Post(Msg(own, own, 84));
}

// ---- helpers shared with the draw and save files ----

bool TakeSeat(Scenery& s, std::int32_t guest) {
  const std::uint32_t seats = std::min<std::uint32_t>(s.max_attached, 2);
  for (std::uint32_t i = 0; i < seats; ++i) {
    if (s.attached_guests[i] != kNoGuest) continue;
    const std::uint32_t before = s.attached_count;
    // Remembered so that GetApproachPosition leads the guest to this very seat.
    s.free_seat = i;
    s.attached_guests[i] = static_cast<std::uint32_t>(guest);
    ++s.attached_count;
    return before == 0;
  }
  return false;  // every seat taken: refused, nothing changes
}

bool LeaveSeat(Scenery& s, std::int32_t guest, std::int32_t data) {
  const std::uint32_t seats = std::min<std::uint32_t>(s.max_attached, 2);
  for (std::uint32_t i = 0; i < seats; ++i) {
    if (s.attached_guests[i] != static_cast<std::uint32_t>(guest)) continue;
    const std::uint32_t before = s.attached_count;
    s.attached_guests[i] = kNoGuest;
    if (s.attached_count > 0) --s.attached_count;
    if (before != 1) return false;
    // The last guest gone: the change of state goes on (when asked for here).
    if (data >= 0) ChangeState(s, data);
    return true;
  }
  return false;  // the guest holds no seat: ignored
}

void RequestServices(Scenery& s) {
  const tables::SceneryDef* d = s.definition;
  if (d == nullptr) return;
  const auto id = static_cast<std::int32_t>(s.id);
  if (s.vandalised && d->repair) {
    // Each repair is requested once: called_repairing stays set until RepairStep reaches 0.
    if (!s.called_repairing && !s.urgent_repairing) {
      if (Things().add_repair_job) Things().add_repair_job(id, 1);
      s.called_repairing = 1;
    } else if (s.light_sprite) {
      // While the repair is awaited a broken lamp flickers, in about one update of 20.
      // DrawLightMode clears the flag once it has used it.
      s.flash_light = game::Rand() % 20 == 0 ? 1 : 0;
    }
  }
  if (d->clean && s.items == static_cast<std::uint32_t>(d->capacity) && !s.vandalised && !s.IsCleanerClaimed() &&
      !s.called_cleaning && !s.urgent_cleaning) {
    if (Things().add_cleaning_job) Things().add_cleaning_job(id);
    s.called_cleaning = 1;
  }
}

void RepairStep(Scenery& s, std::int32_t mechanic) {
  const std::uint32_t old = s.repair_state;
  // Counts down one step per message and answers 91 while work remains, 92 when done. From 3 the
  // steps are 2, 1 and 0; a vandalised item starts at 1 and is done in one.
  s.repair_state = old <= 1 ? 0 : (old == 2 ? 1 : 2);
  const auto id = static_cast<std::int32_t>(s.id);
  Post(Msg(id, mechanic, old < 2 ? 92 : 91));
  if (s.repair_state == 0) {
    s.mechanic_claimed = 0;
    s.called_repairing = 0;
    s.urgent_repairing = 0;
  }
  if (!s.vandalised) return;
  s.vandalised = 0;
  ThingSprite* sprite = MainSprite(s);
  // Puts back the look saved when the item was marked.
  if (sprite != nullptr && sprite->AnimationIndex() != s.pre_vandalism_anim) sprite->SetAnimationIndex(s.pre_vandalism_anim);
  if (Things().feedback) {
    const std::string description = std::string("SP_DESC_") + s.definition_key;
    Things().feedback("FEEDBACK_BUILDING_REPAIRED", description.c_str(), id, 4);
  }
}

// Type 2 is the setting Shark::PlayAnimation uses for an animation that does not loop. A handle
// without text selects the empty name.
void PlayOnce(Scenery& s, std::int32_t handle) {
  ThingSprite* sprite = MainSprite(s);
  if (sprite == nullptr) return;
  sprite->SetAnimationType(2);
  const char* text = script::text::TextOfHandle(static_cast<std::uint32_t>(handle));
  sprite->SelectByName(text ? text : "", GameTime());
}

// Tells guests within one tile and then posts itself the same message with a delay of 2.0, so the
// notice repeats. Once the item is repaired the next round returns early and the chain ends.
void NearbyNotice(Scenery& s) {
  const auto id = static_cast<std::int32_t>(s.id);
  const bool vomit = s.definition != nullptr && ascii::EqualsNoCase(s.definition->key, "LitterVomit");
  if (!s.vandalised && !vomit) return;
  Manager* m = game::GetContext().object_manager;
  int tile[2] = {};
  s.GetTilePosition(tile);
  if (m != nullptr) {
    for (Base* o : object_manager::GetObjectsNearTile(m, tile[0], tile[1], 1))
      if (o != nullptr && o->type == kGuest)
        Post(Msg(id, static_cast<std::int32_t>(o->id), 73, s.vandalised ? 2 : 1));
  }
  PostDelayed(Msg(id, id, 84), 2.0f);
}

// Used after a load: adds the ids to the cells but leaves flags and litter alone. Position and
// grid size must already be restored.
void SceneryJoinFootprint(Scenery& s) {
  map::Grid* grid = TheGrid();
  if (grid == nullptr || s.grid_w == 0) return;
  const map::Tile anchor = grid->WorldPointToTile(s.position[0], s.position[1]);
  map::Tile row_start = anchor;
  for (unsigned r = 0; r < s.grid_w; ++r) {
    map::Tile t = row_start;
    for (unsigned c = 0; c < s.grid_h; ++c) {
      if (!(t == anchor)) AppendId(grid->CellAt(t.column, t.row).object_ids, static_cast<std::int32_t>(s.id));
      t = grid->GetNeighbour(t.column, t.row, 0);
    }
    row_start = grid->GetNeighbour(row_start.column, row_start.row, 6);
  }
}

namespace {
std::unique_ptr<Base> MakeScenery(const char* key) { return std::make_unique<Scenery>(key); }
}  // namespace

// Lets a caller test a key before construction, where an unknown one is fatal.
bool HasSceneryDef(const char* key) { return LookUpDef(key) != nullptr; }

void RegisterSceneryFactory() { SetObjectFactory(kScenery, MakeScenery); }

}  // namespace vux::object
