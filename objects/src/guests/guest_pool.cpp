// The pool and its fun slide: swimming from point to point in the pool
// water, and the four slide actions shown by the guest model's slide sprite.
#include <cstring>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/fatal.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "guest_internal.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace guest_detail;

// Each count comes after the checks on the pool and its sprite, so calls stopped there are not
// meant to be counted.
test::CallCounter g_pool_point("objects.guest-get-next-pool-point");
test::CallCounter g_slide("objects.guest-choose-fun-slide-action");
test::CallCounter g_pool_swim("objects.guest-setup-fun-pool-swim");

constexpr const char* kChainStop = "no building, sprite or animation chain";
constexpr const char* kSwimStop = "no building, sprite, direction or animation chain";
constexpr std::uint32_t kPoolWater = 0x40000000u;

// A world distance added to the pool's position. The tables are already laid out per rotation, so
// no turning is done at run time.
struct Offset {
  int x, y;
};
// Entry A, exit B, slide end E and slide exit F by rotation.
constexpr Offset kEntry[4] = {{-33, -440}, {25, -420}, {-96, -354}, {102, -362}};
constexpr Offset kExit[4] = {{15, -502}, {-18, -486}, {-144, -328}, {147, -332}};
// SetupFunPoolSwim uses this twice: as the target of the swim in states 1 to 4, and as the exact
// spot for the jump in state 5.
constexpr Offset kSlideEnd[4] = {{-132, -476}, {-73, -278}, {251, -458}, {-52, -654}};
constexpr Offset kSlideExit[4] = {{-171, -532}, {-119, -258}, {300, -424}, {-2, -728}};
// Slide start points by action and rotation: S for the slide, U for the swim back.
constexpr Offset kSlideStart[4][4] = {{{-43, -526}, {-104, -368}, {173, -434}, {-26, -584}},
                                      {{-25, -506}, {-89, -388}, {157, -452}, {-36, -564}},
                                      {{-49, -484}, {-53, -466}, {35, -464}, {-59, -518}},
                                      {{108, -414}, {18, -528}, {9, -564}, {-141, -444}}};
// The row is action_state - 1, so its order must match kSlideStart, whose row ChooseFunSlideAction
// picked.
constexpr Offset kSwimStart[4][4] = {{{-63, -532}, {-106, -360}, {190, -444}, {-20, -626}},
                                     {{-55, -516}, {-90, -382}, {174, -464}, {-38, -594}},
                                     {{8, -446}, {-21, -428}, {73, -504}, {-100, -560}},
                                     {{52, -412}, {17, -474}, {63, -568}, {-141, -502}}};
// One facing for each slide action at rotation 0, turned for the others by the callers.
constexpr int kFacingBase[4] = {5, 5, 5, 6};

struct SlideModel {
  const char* swim;
  const char* slide;
};
// Sprites not listed use the fallbacks of the two lookups below. The round trip is therefore lossy
// for them: an unlisted swimmer slides as Chip_funpool and comes back as Fit_Bloke.
constexpr SlideModel kModels[3] = {{"Gail", "Gail_funpool"}, {"Shaz", "Shaz_funpool"}, {"Fat_bloke", "Bob_funpool"}};

const char* SlideSpriteOf(const char* swim) {
  for (const SlideModel& m : kModels)
    if (ascii::EqualsNoCase(swim, m.swim)) return m.slide;
  return "Chip_funpool";
}

const char* SwimSpriteOf(const char* slide) {
  for (const SlideModel& m : kModels)
    if (ascii::EqualsNoCase(slide, m.slide)) return m.swim;
  return "Fit_Bloke";
}

// Wraps the value into eight directions, then limits it to those the current animation has. For
// instance 9 becomes 1, and 6 on an animation with four directions becomes 3.
void Face(Guest& g, int value) {
  GuestSprite* look = g.Look();
  if (look == nullptr) return;
  int dir = value % 8;
  // In C++ the remainder keeps the sign of the value, so -1 would stay -1 without this; it becomes
  // 7.
  if (dir < 0) dir += 8;
  const int last = look->AnimationDirections() - 1;
  look->SetDir(dir > last ? (last > 0 ? last : 0) : dir);
}

void JumpTo(Guest& g, const float* pool, Offset o, float z) {
  g.Teleport(pool[0] + static_cast<float>(o.x), pool[1] + static_cast<float>(o.y), z);
}

// Unlike JumpTo, this only posts a message with the target; the guest isn't moved here.
void MoveTo(Guest& g, int type, const float* pool, Offset o) {
  PostMoveToSelf(g, type, pool[0] + static_cast<float>(o.x), pool[1] + static_cast<float>(o.y));
}

bool HasAnimation(const Guest& g) {
  ObjectSprite::Animation a;
  return g.sprite && g.sprite->CurrentAnimation(a);
}

// Swaps the guest's sprite instance for one of the named sprite, keeping the
// palette (within the new sprite's palettes) and the manager's keyline.
void SwapSprite(Guest& g, const char* name) {
  GuestSprite* old = g.Look();
  // Read before the reset below, which destroys the old sprite and leaves the old pointer
  // unusable.
  const int palette = old != nullptr ? old->Palette() : 0;
  GuestSprite* created = GetGuestServices().create_sprite ? GetGuestServices().create_sprite(name) : nullptr;
  auto* drawable = dynamic_cast<ObjectSprite*>(created);
  // Covers both no sprite created and one that can't be drawn. The guest then keeps its old
  // sprite, and deleting a null pointer does nothing.
  if (drawable == nullptr) {
    delete created;
    return;
  }
  // The guest owns the new sprite from here on; created still points to the same object.
  g.sprite.reset(drawable);
  if (Manager* m = game::GetContext().object_manager) drawable->SetKeyline(m->keyline);
  const int last = created->PaletteCount() - 1;
  // Palette 7 on a sprite with four palettes becomes 3, and a sprite with none gets 0.
  created->SetPalette(palette > last ? (last > 0 ? last : 0) : palette);
}

// The pool at the guest's destination, with its rotation; a missing pool or
// one of another kind stops the step.
Building* Pool(const Guest& g, const char* counter, const char* stop) {
  Building* pool = BuildingById(g.destination_object);
  if (pool == nullptr) fatal::UnhandledInput(counter, stop);
  return pool;
}

// The direction is returned unchecked, so callers must test for 0 to 3 before indexing an offset
// table.
int RotationOf(const Building& pool, const char* counter, const char* stop) {
  if (!pool.sprite) fatal::UnhandledInput(counter, stop);
  return pool.sprite->Direction();
}

// Picks at random a neighbouring direction that has pool water, then follows it in a straight line
// to the last water tile. With no water around, nothing is posted and the guest gets no new
// target.
void SwimOn(Guest& g) {
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr || grid->cells.empty()) return;
  const map::Tile here = grid->WorldPointToTile(g.position[0], g.position[1]);
  int dirs[8] = {};
  int k = 0;
  for (int dir = 0; dir < 8; ++dir) {
    const map::Tile n = grid->GetNeighbour(here.column, here.row, dir);
    if (grid->CellAt(n.column, n.row).flags & kPoolWater) dirs[k++] = dir;
  }
  if (k == 0) return;
  // The unsigned casts keep the index within the k directions found, whatever the sign of the
  // random number.
  const int dir = dirs[static_cast<unsigned>(game::Rand()) % static_cast<unsigned>(k)];
  map::Tile last = grid->GetNeighbour(here.column, here.row, dir);
  // A lane of pool water may wrap around the grid: one lap at most.
  const std::uint64_t limit = static_cast<std::uint64_t>(grid->width) * grid->height;
  for (std::uint64_t step = 0; step < limit; ++step) {
    const map::Tile next = grid->GetNeighbour(last.column, last.row, dir);
    if (!(grid->CellAt(next.column, next.row).flags & kPoolWater)) break;
    last = next;
  }
  const map::WorldPoint c = grid->TileToWorldCenter(last.column, last.row);
  // The first walk point and the posted message carry the same target, so change them together.
  g.walk_points_xyz[0][0] = c.x;
  g.walk_points_xyz[0][1] = c.y;
  g.walk_points_xyz[0][2] = 0.0f;
  PostMoveToSelf(g, 11, c.x, c.y);
}

}  // namespace

void Guest::GetNextPoolPoint() {
  const char* counter = "objects.guest-get-next-pool-point";
  Building* pool = Pool(*this, counter, kChainStop);
  const int s = action_state;
  int r = 0;
  // Only these states need the rotation. The others go to SwimOn, which works from the guest's own
  // tile, so a pool without a sprite is accepted for them.
  if (s == 0 || s == 40 || s == 41 || s == 42 || s == 100) {
    r = RotationOf(*pool, counter, kChainStop);
    if ((s == 0 || s == 41) && !HasAnimation(*this)) fatal::UnhandledInput(counter, kChainStop);
  }
  g_pool_point.Count();
  // With a rotation outside 0 to 3 the tables are not read: the jumps are skipped and the moves
  // aim at the pool's own position.
  const bool turned = r >= 0 && r <= 3;
  const float* p = pool->position;
  switch (s) {
    case 0:
      // Each rotation turns the guest by two of the eight directions: rotation 0 gives 9, wrapped
      // to 1, and rotation 3 gives 3.
      Face(*this, 9 - 2 * r);
      if (turned) JumpTo(*this, p, kEntry[r], p[2]);
      return;
    case 40: MoveTo(*this, 11, p, turned ? kEntry[r] : Offset{0, 0}); return;
    case 41: Face(*this, 9 - 2 * r); return;
    case 42:
      if (turned) JumpTo(*this, p, kExit[r], p[2]);
      return;
    case 100: MoveTo(*this, 5, p, turned ? kExit[r] : Offset{0, 0}); return;
    default: SwimOn(*this); return;
  }
}

void Guest::ChooseFunSlideAction() {
  const char* counter = "objects.guest-choose-fun-slide-action";
  Building* pool = Pool(*this, counter, kChainStop);
  const int r = RotationOf(*pool, counter, kChainStop);
  const char* name = Look() != nullptr ? Look()->SpriteName() : nullptr;
  // Both conditions are needed further on: the rotation indexes kSlideStart, and the name selects
  // the slide sprite.
  if (r < 0 || r > 3 || name == nullptr) fatal::UnhandledInput(counter, kChainStop);
  g_slide.Count();
  const int g = game::Rand() % 4;
  // Swapped before facing, because Face limits the direction by the animation of the sprite in
  // place. The name is read before the old sprite goes.
  SwapSprite(*this, SlideSpriteOf(name));
  visible = 0;
  JumpTo(*this, pool->position, kSlideStart[g][r], 0.0f);
  // Adding 8 keeps the value positive: base 5 at rotation 3 gives 7.
  Face(*this, kFacingBase[g] - 2 * r + 8);
  messages::Message m = MessageToSelf(*this, 57, 0);
  m.extra = 59;
  // The first two actions wait 2.0 before the message arrives, the other two 4.0.
  PostDelayed(m, g < 2 ? 2.0f : 4.0f);
  // Stored from 1 to 4, which tells SetupFunPoolSwim which slide was taken; 0 is refused there.
  action_state = g + 1;
}

void Guest::SetupFunPoolSwim() {
  const char* counter = "objects.guest-setup-fun-pool-swim";
  Building* pool = Pool(*this, counter, kSwimStop);
  const int s = action_state;
  if (s == 0) fatal::UnhandledInput(counter, kSwimStop);
  int r = 0;
  if (s <= 6) {
    r = RotationOf(*pool, counter, kSwimStop);
    // Each state needs something different: 1 to 4 a sprite to replace, 5 a running animation, and
    // 6 the pool's definition for its footprint.
    const bool sprite_ok = s <= 4 ? Look() != nullptr : (s == 5 ? HasAnimation(*this) : pool->def != nullptr);
    // Negative states also enter this block, since they are below 6, and are stopped here before s
    // - 1 could index a table.
    if (r < 0 || r > 3 || !sprite_ok || s < 0) fatal::UnhandledInput(counter, kSwimStop);
  }
  g_pool_swim.Count();
  if (s > 6) return;
  const float* p = pool->position;
  if (s <= 4) {
    const int k = s - 1;
    const char* name = Look()->SpriteName();
    // Turns the slide sprite back into the swimming one before the guest is placed and faced.
    SwapSprite(*this, SwimSpriteOf(name != nullptr ? name : ""));
    JumpTo(*this, p, kSwimStart[k][r], 0.0f);
    Face(*this, kFacingBase[k] - 2 * r + 8);
    MoveTo(*this, 5, p, kSlideEnd[r]);
  } else if (s == 5) {
    // Rotation 0 gives direction 7, and rotation 3 gives 9, wrapped to 1.
    Face(*this, 15 - 2 * r);
    JumpTo(*this, p, kSlideEnd[r], 0.0f);
  } else {
    JumpTo(*this, p, kSlideExit[r], 0.0f);
    map::Grid* grid = game::GetContext().map_grid;
    // Without a map the guest has already jumped to the slide exit, but no onward move is posted.
    if (grid == nullptr || grid->cells.empty()) return;
    const map::Tile t = grid->WorldPointToTile(p[0], p[1]);
    const auto point = grid->GetFootprintOffsetPoint(t.column, t.row, pool->def->width, pool->def->height, -222.0f,
                                                     -576.0f, static_cast<unsigned>(r));
    PostMoveToSelf(*this, 5, point.first, point.second);
  }
}

// Differs from SwapSprite in taking the keyline from the caller and not carrying over a palette.
// An empty name, no creation service or a failed creation leaves the guest's current sprite in
// place.
void GiveGuestSprite(Guest& guest, const std::string& sprite_name, std::uint8_t keyline) {
  const GuestServices& services = GetGuestServices();
  if (services.create_sprite == nullptr || sprite_name.empty()) return;
  GuestSprite* created = services.create_sprite(sprite_name.c_str());
  auto* drawable = dynamic_cast<ObjectSprite*>(created);
  if (drawable == nullptr) {
    delete created;
    return;
  }
  guest.sprite.reset(drawable);
  drawable->SetKeyline(keyline);
}

}  // namespace vux::object
