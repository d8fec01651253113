/*
 * Answers questions about the objects a manager holds: by id, name, type, map tile, cursor or
 * rectangle, and also clears selections and sets the sprites' keyline. The work runs over three
 * lists, buildings, guests and others. Id and name look-ups mostly read the arrays kept in
 * parallel with those lists, and fall back to slower walks when ids may repeat or the arrays are
 * out of step. Results are fresh vectors of borrowed pointers, so they do not keep an object
 * alive. Near-tile queries can also share answers through a chain of memos reached from one global
 * pointer.
 */
#include "objects/object_queries.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "objects_internal.h"
#include "world/map.h"

namespace vux::object::object_manager {
namespace {

test::CallCounter g_queries("objects.object-manager-queries");

// Both tests lean on the staff types being consecutive numbers, so renumbering them changes who
// counts. kServiceStaff passes this test but not IsListedStaff, whose range starts at kLifeguard.
bool IsPerson(unsigned type) { return type == kGuest || (type >= kServiceStaff && type <= kSecurityGuard); }
bool IsListedStaff(unsigned type) { return type >= kLifeguard && type <= kSecurityGuard; }

template <class F>
void ForEachObject(Manager* m, F&& f) {
  // The walks read the first fields of every record (name, type, id), which
  // the rest of the frame has pushed out of the cache: asked for ahead.
  constexpr std::size_t kAhead = 8;
  // The order buildings, guests, others is the order of the results built on this walk. Indexing
  // with the size reread on each step keeps the walk in bounds even if the callback changes a
  // list.
  for (auto* list : {&m->active_buildings, &m->active_guests, &m->active_others})
    for (std::size_t i = 0; i < list->size(); ++i) {
      // With 20 entries, index 11 asks for entry 19 and from index 12 on nothing more is asked
      // for, so the look-ahead never reads past the end.
      if (i + kAhead < list->size())
        if (const Base* ahead = (*list)[i + kAhead]) detail::FetchAhead<64>(ahead);
      if (Base* object = (*list)[i]) f(*object);
    }
}

const std::uint32_t* FindId(const std::vector<std::uint32_t>& ids, unsigned id) {
  const auto at = std::find(ids.begin(), ids.end(), id);
  // The pointer goes into the vector itself, so a caller can subtract data() from it to get the
  // index.
  return at == ids.end() ? nullptr : &*at;
}

// The object `by_id` maps the id to, read from its dense mirror below
// kDenseIds (the mirror covers every such id the map holds); null for none.
Base* Mapped(const Manager& m, std::uint32_t id) {
  if (id < m.dense_ids.size()) return m.dense_ids[id];
  // An id below kDenseIds but past the mirror's end belongs to no object, which settles the miss
  // without a search of by_id.
  if (id < Manager::kDenseIds) return nullptr;
  const auto found = m.by_id.find(id);
  return found == m.by_id.end() ? nullptr : found->second;
}

// Building ids, then guest ids, then other ids, first match (ids may repeat).
Base* ObjectByIdInLists(const Manager& m, unsigned id) {
  const std::pair<const std::vector<Base*>*, const std::vector<std::uint32_t>*> lists[] = {
      {&m.active_buildings, &m.building_ids}, {&m.active_guests, &m.guest_ids}, {&m.active_others, &m.other_ids}};
  for (const auto& [objects, ids] : lists) {
    // Each id array runs parallel to its object list, so the id's position is the object's
    // position. Code that inserts into or erases from one must do the same to the other.
    if (const std::uint32_t* at = FindId(*ids, id)) return (*objects)[static_cast<std::size_t>(at - ids->data())];
  }
  return nullptr;
}

}  // namespace

// When set, this is called first by ClearSelectionByClass; if it returns true, the normal clearing
// is skipped and the query is not counted.
bool (*g_clearSelectionProbe)(Manager* manager, unsigned type) = nullptr;

// Mapped yields a single object for an id, so it serves only while ids are unique. Once they may
// repeat, the ordered search of the lists decides which holder wins.
Base* ObjectById(Manager* m, unsigned id) {
  g_queries.Count();
  return m->ids_may_repeat ? ObjectByIdInLists(*m, id) : Mapped(*m, id);
}

// Returns the highest index under `below` whose id leads to an object waiting for death, or -1 for
// none. Passing the returned index back as `below` continues with the entries under it.
std::int64_t LastWaitingForDeath(Manager* m, const std::vector<Base*>& list, std::uint32_t below) {
  // The deletion pass walks every object of the resort each tick and finds
  // none nearly always: the look-up by id is ObjectById's without its call.
  constexpr std::uint32_t kAhead = 8;
  // `below` may exceed the list: with 4 entries and `below` at 10, the walk starts at index 3.
  const std::uint32_t end = below < list.size() ? below : static_cast<std::uint32_t>(list.size());
  // The test comes before the decrement, so the body sees end - 1 down to 0 and the unsigned index
  // is never used after wrapping; an empty range skips the body.
  for (std::uint32_t i = end; i-- > 0;) {
    // The walk goes downwards, so the entries to be met next lie at lower indices. The two fields
    // are asked for separately because they need not share a cache line.
    if (i >= kAhead)
      if (const Base* ahead = list[i - kAhead]) {
        __builtin_prefetch(&ahead->id);
        __builtin_prefetch(&ahead->waiting_for_death);
      }
    const Base* o = list[i];
    // An id with its top bit set is negative when read as signed, so 0xFFFFFFFF counts as -1 and
    // its entry is passed over.
    if (o == nullptr || static_cast<std::int32_t>(o->id) < 0) continue;
    g_queries.Count();
    // The flag is read from the object the id resolves to, not from the list entry. With repeated
    // ids these can differ, and the first holder of the id decides.
    const Base* named = m->ids_may_repeat ? ObjectByIdInLists(*m, o->id) : Mapped(*m, o->id);
    if (named != nullptr && named->waiting_for_death != 0) return i;
  }
  return -1;
}

std::vector<Base*> FindObjectsByName(Manager* m, const char* name) {
  std::vector<Base*> out;
  FindObjectsByNames(m, &name, 1, &out);
  return out;
}

namespace {

// Every object, read in turn: the answer when a list was edited past the
// manager, and the check of the keys in a debug build.
void WalkNames(Manager* m, const char* const* names, std::size_t count, std::vector<Base*>* out) {
  // The views borrow the caller's strings, which must stay unchanged during the walk.
  std::vector<std::string_view> wanted(count);
  for (std::size_t k = 0; k < count; ++k) {
    out[k].clear();
    // A null name is treated as an empty one, here and in KeyedNames, so that both ways give the
    // same answer.
    wanted[k] = names[k] ? names[k] : "";
  }
  ForEachObject(m, [&](Base& o) {
    // An empty wanted name has no first letter to test, so it goes straight to the full comparison
    // and matches objects with an empty name. Repeated names each get their own full result.
    for (std::size_t k = 0; k < count; ++k) {
      // Most names already differ in their first letter, seen without a length.
      if (!wanted[k].empty() && ascii::ToLower(o.name[0]) != ascii::ToLower(wanted[k][0])) continue;
      if (ascii::EqualsNoCase(std::string_view(o.name), wanted[k])) out[k].push_back(&o);
    }
  });
}

bool NamesInStep(const Manager& m) {
  // Only lengths are compared. A name rewritten in place leaves them equal, so whoever writes one
  // must report it through Manager::NameChanged.
  return m.building_names.size() == m.active_buildings.size() && m.guest_names.size() == m.active_guests.size() &&
         m.other_names.size() == m.active_others.size();
}

// The objects filed under the name's key, in list order, read from the keys
// alone.
void KeyedNames(const Manager& m, const char* name, std::vector<Base*>& out) {
  out.clear();
  const std::uint32_t key = m.NameKeyOf(name ? name : "");
  // With no key for the name there is nothing to search for, and the result stays empty.
  if (key == Manager::kNoNameKey) return;
  const std::pair<const std::vector<Base*>*, const std::vector<std::uint32_t>*> lists[] = {
      {&m.active_buildings, &m.building_names}, {&m.active_guests, &m.guest_names}, {&m.active_others, &m.other_names}};
  for (const auto& [objects, keys] : lists) {
    const std::uint32_t* k = keys->data();
    const std::size_t n = keys->size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // A name is asked for among every object of the resort and held by few:
    // eight keys are compared at once, and only a block with a match is read
    // key by key.
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(key));
    // Only full blocks of eight are taken here: with 20 keys, the blocks at 0 and 8 are done and
    // the plain loop below finishes 16 to 19. Without SSE2 that loop does everything.
    for (; i + 8 <= n; i += 8) {
      // The unaligned load accepts any address, so the key arrays need no 16-byte alignment.
      const __m128i low = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i)), wanted);
      const __m128i high = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i + 4)), wanted);
      // A matching lane becomes all ones, so a zero mask over both halves proves that none of the
      // eight keys match.
      if (_mm_movemask_epi8(_mm_or_si128(low, high)) == 0) continue;
      for (std::size_t j = i; j < i + 8; ++j)
        if (k[j] == key) out.push_back((*objects)[j]);
    }
#endif
    for (; i < n; ++i)
      if (k[i] == key) out.push_back((*objects)[i]);
  }
}

}  // namespace

// `out` must point to `count` vectors, one for each name in the same order. Their old contents are
// dropped, and each name counts as one query.
void FindObjectsByNames(Manager* m, const char* const* names, std::size_t count, std::vector<Base*>* out) {
  g_queries.calls += count;
  if (!NamesInStep(*m)) return WalkNames(m, names, count, out);
  for (std::size_t k = 0; k < count; ++k) KeyedNames(*m, names[k], out[k]);
#ifndef NDEBUG
  std::vector<std::vector<Base*>> walked(count);
  WalkNames(m, names, count, walked.data());
  // The comparison covers order as well as membership, so the keyed search and the walk must visit
  // the lists in the same sequence.
  if (!std::equal(walked.begin(), walked.end(), out))
    game::FatalError("An object's name was written without Manager::NameChanged");
#endif
}

unsigned CountByName(Manager* m, const char* name) {
  return static_cast<unsigned>(FindObjectsByName(m, name).size());
}

std::vector<Base*> GetListByClass(Manager* m, int type) {
  ++g_queries.calls;
  // Buildings and guests come back as copies of their whole lists, null entries included. Any
  // other type is gathered from all three lists by comparing type bytes, without nulls.
  if (type == kBuilding) return m->active_buildings;
  if (type == kGuest) return m->active_guests;
  const auto byte = static_cast<std::uint8_t>(type);
  std::vector<Base*> out;
  ForEachObject(m, [&](Base& o) {
    if (o.type == byte) out.push_back(&o);
  });
  return out;
}

// Covers lifeguards up to security guards in the others list; service staff fall outside the
// range.
std::vector<Base*> GetNonServiceStaffList(Manager* m) {
  ++g_queries.calls;
  std::vector<Base*> out;
  for (Base* o : m->active_others)
    if (o && IsListedStaff(o->type)) out.push_back(o);
  return out;
}

// Counts from the records even for buildings and guests, so null entries are left out, unlike in
// the size of GetListByClass's result.
unsigned CountByClass(Manager* m, int type) {
  ++g_queries.calls;
  const auto byte = static_cast<std::uint8_t>(type);
  unsigned n = 0;
  ForEachObject(m, [&](Base& o) { n += o.type == byte ? 1u : 0u; });
  return n;
}

namespace {

// Head of the chain of live memos, innermost first, linked through outer_. It is a plain global
// without a lock, so memos and near-tile queries belong on one thread.
NearTileMemo* g_near_memo = nullptr;

// People come out row by row, then by column, then in the cell's own id order. An id listed in two
// cells of the square gives its object twice.
std::vector<Base*> WalkSquare(Manager* m, int x, int y, int radius) {
  std::vector<Base*> out;
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr || grid->cells.empty()) return out;
  const std::int64_t last = static_cast<std::int64_t>(map::kMapTiles) - 1;
  // The sums are done in 64 bits so that a huge radius cannot overflow an int. The square is cut
  // to the map: x = 2 with radius 5 starts at column 0, not -3. A negative radius gives an empty
  // range.
  const std::int64_t r0 = std::max<std::int64_t>(std::int64_t{y} - radius, 0), r1 = std::int64_t{y} + radius;
  const std::int64_t c0 = std::max<std::int64_t>(std::int64_t{x} - radius, 0), c1 = std::int64_t{x} + radius;
  for (std::int64_t row = r0; row <= std::min(r1, last); ++row) {
    for (std::int64_t column = c0; column <= std::min(c1, last); ++column) {
      const auto& ids = grid->CellAt(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)).object_ids;
      for (std::int32_t id : ids) {
        Base* found = Mapped(*m, static_cast<std::uint32_t>(id));
        // Ids that no longer map to an object are passed over, as are objects that are not people.
        if (found != nullptr && IsPerson(found->type)) out.push_back(found);
      }
    }
  }
  return out;
}

}  // namespace

struct NearTileMemo::Squares {
  struct Square {
    int x = 0, y = 0, radius = 0;
    std::vector<Base*> found;
  };
  Manager* manager = nullptr;
  std::vector<Square> squares;

  const Square* Find(int x, int y, int radius) const {
    for (const Square& s : squares)
      if (s.x == x && s.y == y && s.radius == radius) return &s;
    // The pointer handed out above lasts only until another square is added, since growing the
    // vector may move its elements.
    return nullptr;
  }
};

NearTileMemo::NearTileMemo(Manager* manager) : squares_(std::make_unique<Squares>()), outer_(g_near_memo) {
  squares_->manager = manager;
  // Construction puts the memo at the head of the chain and destruction restores the previous
  // head, so memos must end in the reverse order of their making, as nested local variables do.
  g_near_memo = this;
}

NearTileMemo::~NearTileMemo() { g_near_memo = outer_; }

std::vector<Base*> GetObjectsNearTile(Manager* m, int x, int y, int radius) {
  ++g_queries.calls;
  NearTileMemo::Squares* memo = nullptr;
  // The search goes from the innermost memo outwards and takes the first one made for this
  // manager, so a memo for another manager does not hide an outer one that fits.
  for (NearTileMemo* scope = g_near_memo; scope != nullptr && memo == nullptr; scope = scope->outer_)
    if (scope->squares_->manager == m) memo = scope->squares_.get();
  if (memo == nullptr) return WalkSquare(m, x, y, radius);
  // A remembered square is returned without looking at the map again, so people must not be made,
  // removed or moved while the memo lives. Empty answers are remembered as well.
  if (const NearTileMemo::Squares::Square* seen = memo->Find(x, y, radius)) {
#ifndef NDEBUG
    if (WalkSquare(m, x, y, radius) != seen->found)
      game::FatalError("People were made, removed or moved under a near tile memo");
#endif
    return seen->found;
  }
  NearTileMemo::Squares::Square& square = memo->squares.emplace_back();
  square.x = x, square.y = y, square.radius = radius;
  square.found = WalkSquare(m, x, y, radius);
  return square.found;
}

namespace {

// The cursor's tests read each object's record, its sprite and the sprite's
// animation state, one dependent miss after another for every object of the
// resort. Each is asked for some objects ahead, the next one of an object
// whose previous one has arrived by then, so that the misses of several
// objects overlap.
constexpr std::size_t kRecordAhead = 12;
constexpr std::size_t kSpriteAhead = 8;
constexpr std::size_t kStateAhead = 4;

// Object 12 has its record asked for at step 0, its sprite at step 4 and its animation state at
// step 8, and is tested at step 12. Reading o->sprite needs the record, which is why the distances
// must shrink in this order.
void FetchForCursor(const std::vector<Base*>& list, std::size_t i) {
  if (i + kRecordAhead < list.size())
    if (const Base* o = list[i + kRecordAhead]) detail::FetchAhead<sizeof(Base)>(o);
  if (i + kSpriteAhead < list.size())
    if (const Base* o = list[i + kSpriteAhead]; o != nullptr && o->sprite) detail::FetchAhead<64>(o->sprite.get());
  if (i + kStateAhead < list.size())
    if (const Base* o = list[i + kStateAhead]; o != nullptr && o->sprite) o->sprite->FetchAhead();
}

}  // namespace

std::vector<Base*> FilterByCursorPredicate(Manager* m, bool (*predicate)(Base*)) {
  g_queries.Count();
  const detail::CursorPass cursor;
  std::vector<Base*> out;
  for (auto* list : {&m->active_buildings, &m->active_guests, &m->active_others})
    for (std::size_t i = 0; i < list->size(); ++i) {
      FetchForCursor(*list, i);
      if (Base* object = (*list)[i]; object != nullptr && predicate(object)) out.push_back(object);
    }
  return out;
}

std::vector<Base*> GetObjectsUnderCursor(Manager* m) { return FilterByCursorPredicate(m, HitTestCursor); }
std::vector<Base*> GetObjectsUnderCursorUnselectable(Manager* m) {
  return FilterByCursorPredicate(m, HitTestCursorUnselectable);
}

std::vector<Base*> GetObjectsInRectangle(Manager* m, unsigned type, const float low[2], const float high[2]) {
  ++g_queries.calls;
  const std::vector<Base*>& list = type == kBuilding ? m->active_buildings
                                   : type == kGuest  ? m->active_guests
                                                     : m->active_others;
  // The building and guest lists are taken whole, without a look at the type byte; the others list
  // mixes types and needs the check.
  const bool any_type = type == kBuilding || type == kGuest;
  const float hx = static_cast<float>(static_cast<double>(low[0]) + (static_cast<double>(high[0]) - low[0]));
  const float hy = static_cast<float>(static_cast<double>(low[1]) + (static_cast<double>(high[1]) - low[1]));
  std::vector<Base*> out;
  for (Base* o : list) {
    if (o == nullptr || (!any_type && o->type != static_cast<std::uint8_t>(type))) continue;
    const float x = o->position[0], y = o->position[1];
    // All four edges count as inside: low 2 and high 5 accept both 2 and 5. If the corners are
    // swapped, nothing matches.
    if (low[0] <= x && x <= hx && low[1] <= y && y <= hy) out.push_back(o);
  }
  return out;
}

void ClearSelectionByClass(Manager* m, unsigned type) {
  if (g_clearSelectionProbe && g_clearSelectionProbe(m, type)) return;
  ++g_queries.calls;
  std::vector<Base*>* list = type == kBuilding ? &m->active_buildings
                             : type == kGuest  ? &m->active_guests
                                               : &m->active_others;
  const bool any_type = type == kBuilding || type == kGuest;
  for (std::size_t i = 0; i < list->size(); ++i) {
    Base* o = (*list)[i];
    if (o && (any_type || o->type == static_cast<std::uint8_t>(type))) o->ClearSelection();
  }
}

void NotifyAllObjects(Manager* m) {
  ++g_queries.calls;
  // Despite the general name, what every object receives is ClearSelection.
  ForEachObject(m, [](Base& o) { o.ClearSelection(); });
}

// Uses the same staff range as GetNonServiceStaffList, so service staff keep their selection.
void ClearStaffSelection(Manager* m) {
  ++g_queries.calls;
  for (std::size_t i = 0; i < m->active_others.size(); ++i) {
    Base* o = m->active_others[i];
    if (o && IsListedStaff(o->type)) o->ClearSelection();
  }
}

void SetKeyline(Manager* m, unsigned char on) {
  ++g_queries.calls;
  for (Base* o : m->active_guests)
    if (o && o->sprite) o->sprite->SetKeyline(on);
  for (Base* o : m->active_others)
    if (o && IsListedStaff(o->type) && o->sprite) o->sprite->SetKeyline(on);
  // Recorded even if no sprite was there to take it. Buildings and members of the others list
  // outside the listed staff range keep their sprite's setting.
  m->keyline = on;
}

}  // namespace vux::object::object_manager
