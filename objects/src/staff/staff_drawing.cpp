// Selection and drawing of staff: the happiness marker over a hovered or
// selected member, the professions' dialogs on a click, the camera on a
// member, and the random wander point.
#include <cmath>
#include <memory>
#include <string>

#include "base/call_counter.h"
#include "base/log.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "render/renderer.h"
#include "staff_internal.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace staff_detail;

// Turns a member's selection level into a marker on screen and finds the random points staff
// wander to. Profession::OnSelect moves select_level between 0, 1 and 2. Staff::DrawOverlay later
// reads it, projects the member's position and passes the anchor to DrawHappinessMarker, which
// takes a face and sixteen lines from HappinessMarkerGeometry and sends them to the drawing
// services. Drawing, dialog and camera services that are not set are skipped. The Drive functions
// run the drawing for many passes on a live member and the shared renderer zoom, so they save what
// they overwrite and put it back.
test::CallCounter g_overlay("objects.staff-overlay");
test::CallCounter g_marker("objects.staff-happiness-marker");
test::CallCounter g_wander("objects.staff-find-wander-pos");

// Truncates towards zero, so negative coordinates move towards the origin: 0.5 times -3 gives -1,
// not -2.
std::int32_t Scaled(double scale, double v) { return TruncInt(scale * v); }

// Either bit of 0x10000002 admits a tile, but 0x10 rules it out: flags 0x2 pass, 0x12 do not.
bool WanderTile(std::uint32_t flags) { return (flags & 0x10000002u) != 0 && (flags & 0x10u) == 0; }

// The marker's scale: the service's answer, else the renderer's zoom.
float MarkerScale() {
  const StaffServices& s = GetStaffServices();
  if (s.render_scale) return s.render_scale();
  const ui::Renderer* renderer = game::GetContext().renderer;
  return renderer != nullptr ? renderer->zoom_scale : 1.0f;
}

// Markers at screen points in a 2000-pixel square around the origin under
// the zooms 0.5, 1 and 2 and ten happiness values either side of each
// face's edge; the renderer's zoom is put back.
void DriveMarkers(int count) {
  ui::Renderer* renderer = game::GetContext().renderer;
  const float zoom = renderer != nullptr ? renderer->zoom_scale : 1.0f;
  constexpr float kZooms[3] = {0.5f, 1.0f, 2.0f};
  // 0.2 lands on face 1 while 0.19999999 stays just below the edge on face 0.
  constexpr float kValues[10] = {0.0f, 0.1f, 0.2f, 0.19999999f, 0.5f, 0.8f, 0.99f, 1.0f, 0.4f, 0.6f};
  std::uint32_t state = 6168295u;
  const auto draw = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int i = 0; i < count; ++i) {
    // The zoom holds for ten passes while the values cycle once, so 30 passes cover each pairing
    // of zoom and value.
    if (renderer != nullptr) renderer->zoom_scale = kZooms[(i / 10) % 3];
    int point[2];
    // The cast comes before the subtraction because the draw is unsigned; the result runs from
    // -1000 to 999.
    point[0] = static_cast<int>(draw() % 2000) - 1000;
    point[1] = static_cast<int>(draw() % 2000) - 1000;
    DrawHappinessMarker(point, kValues[i % 10]);
  }
  if (renderer != nullptr) renderer->zoom_scale = zoom;
}

// Runs during static initialisation. g_marker is defined earlier in the same source, so it is
// already constructed when its driver is set.
[[maybe_unused]] const bool g_marker_driver = [] {
  g_marker.driver = DriveMarkers;
  return true;
}();

void DriveOverlay(int count) {
  DriveStaffDrawing("objects.staff-overlay", FirstStaffMember(), count, true,
                    [](Staff& member, int, DrawRand&) { member.DrawOverlay(); });
}

[[maybe_unused]] const bool g_overlay_driver = [] {
  g_overlay.driver = DriveOverlay;
  return true;
}();

}  // namespace

namespace staff_detail {

void DriveStaffDrawing(const char* counter, Staff* member, int count, bool overlay,
                       const std::function<void(Staff& member, int pass, DrawRand& rand)>& step) {
  // Refused before anything is changed, so this return has nothing to put back.
  if (member == nullptr || member->look == nullptr) {
    log::Write("autotest: FAILED call-drive %s: needs a member with a sprite (member %d)", counter,
               member != nullptr ? 1 : 0);
    return;
  }
  // DrawOverlay draws for 1 and 2 alone; 258 has 2 as its low byte and must still count as a
  // different level.
  constexpr std::uint32_t kSelections[7] = {0, 1, 2, 3, 0xFFFFFFFFu, 258, 0x80000000u};
  constexpr float kZooms[3] = {0.5f, 1.0f, 2.0f};
  StaffSprite& look = *member->look;
  ui::Renderer* renderer = game::GetContext().renderer;
  const float zoom = renderer != nullptr ? renderer->zoom_scale : 1.0f;
  const int dir = look.Dir();
  const std::uint8_t visible = member->visible;
  const std::uint32_t selection = member->select_level;
  const float happiness = member->happiness;
  const float x = member->position[0], y = member->position[1];
  // The staff type record is the catalog's; the service driver renames its sprite.
  auto* type = const_cast<tables::StaffDef*>(member->definition);
  const std::string sprite_key = type != nullptr ? type->sprite : std::string();
  DrawRand rand{6168279u};
  for (int i = 0; i < count; ++i) {
    if (overlay) {
      const int n = look.AnimationDirections();
      // An animation without directions would make this a modulo by zero; a divisor of 1 gives
      // direction 0 instead.
      look.SetDir(static_cast<int>(rand.Next() % static_cast<std::uint32_t>(n > 0 ? n : 1)));
    } else {
      look.SetDir(static_cast<int>(rand.Next() % 14) - 1);
    }
    member->visible = i % 7 != 0 ? 1 : 0;
    member->select_level = kSelections[i % 7];
    // Runs from -0.15 to 1.14, so both clamped ends of the marker's face choice are reached.
    member->happiness = static_cast<float>(rand.Next() % 130) / 100.0f - 0.15f;
    // Keeps x in 100 to 3900 and y in 100 to 7900, inside the 4096 by 8192 bounds that
    // FindWanderPos applies.
    member->position[0] = static_cast<float>(rand.Next() % 65536) / 65536.0f * 3800.0f + 100.0f;
    member->position[1] = static_cast<float>(rand.Next() % 65536) / 65536.0f * 7800.0f + 100.0f;
    // Zooms repeat after nine passes and selections after seven, so 63 passes cover each pairing.
    if (renderer != nullptr) renderer->zoom_scale = kZooms[(i / 3) % 3];
    step(*member, i, rand);
  }
  look.SetDir(dir);
  member->visible = visible;
  member->select_level = selection;
  member->happiness = happiness;
  member->position[0] = x;
  member->position[1] = y;
  if (type != nullptr) type->sprite = sprite_key;
  if (renderer != nullptr) renderer->zoom_scale = zoom;
}

void DriveCarrierDrawing(const char* counter, int type, int count,
                         const std::function<void(CarryingProfession& member, int pass)>& pass_step) {
  CarryingProfession* carrier = nullptr;
  // The last member of the type in the list is the one used.
  for (Staff* s : StaffOfEveryClass()) {
    if (s->type == type) carrier = dynamic_cast<CarryingProfession*>(s);
  }
  const StaffServices& services = GetStaffServices();
  // The private copy of the member's sprite, turned each pass and carried
  // in two passes of three; the member's own item comes back at the end.
  std::unique_ptr<StaffSprite> copy;
  std::unique_ptr<StaffSprite> own;
  std::int32_t offsets[2] = {};
  if (carrier != nullptr && carrier->look != nullptr) {
    if (services.create_sprite != nullptr && carrier->definition != nullptr)
      copy.reset(services.create_sprite(carrier->definition->sprite.c_str()));
    // Taking the item out here leaves the member's pointer empty, so the release in the first pass
    // cannot drop the real item.
    own = std::move(carrier->attached);
    offsets[0] = carrier->attached_offset_x;
    offsets[1] = carrier->attached_offset_y;
  }
  DriveStaffDrawing(counter, carrier, count, false, [&](Staff& member, int i, DrawRand& rand) {
    auto& c = static_cast<CarryingProfession&>(member);
    // Drawn even when there is no copy to turn, so the random values after it stay the same either
    // way.
    const int dir = static_cast<int>(rand.Next() % 14) - 1;
    if (copy != nullptr) copy->SetDir(dir);
    (void)c.attached.release();  // the copy is owned above, not by the member
    // The member holds the copy without owning it. It has to be released before the next reset, or
    // the reset would delete a sprite that copy still owns.
    if (i % 3 != 0) c.attached.reset(copy.get());
    if (i % 4 == 0) {
      c.attached_offset_x = -7;
      c.attached_offset_y = -13;
    } else {
      c.attached_offset_x = static_cast<std::int32_t>(rand.Next() % 40);
      c.attached_offset_y = static_cast<std::int32_t>(rand.Next() % 40);
    }
    pass_step(c, i);
    c.Draw();
  });
  // Releasing comes before the move, since assigning over the borrowed pointer would delete the
  // copy, and the local owner would delete it again on return.
  if (carrier != nullptr && carrier->look != nullptr) {
    (void)carrier->attached.release();
    carrier->attached = std::move(own);
    carrier->attached_offset_x = offsets[0];
    carrier->attached_offset_y = offsets[1];
  }
}

}  // namespace staff_detail

// Pure calculation. For point (100, 50) at scale 1, d is 25 and f is 17, so x is 75, top 25,
// bottom 112 and r 125, with the smile at (79, 29).
HappinessMarker HappinessMarkerGeometry(const int point[2], float happiness, float scale) {
  HappinessMarker m;
  // Saved or scripted happiness outside 0..1 shows the nearest face.
  const double v = static_cast<double>(happiness) * 5.0;
  // Five equal bands: 0.5 gives 2.5 and so face 2, 1.0 gives face 4, negative values and NaN give
  // face 0. Testing the upper end before the cast keeps huge values from being converted to int.
  int frame = v >= 5.0 ? 4 : (v > 0.0 ? static_cast<int>(v) : 0);
  if (frame > 4) frame -= 1;
  m.frame = frame;
  const double s = scale;
  const int d = Scaled(s, 25.0), f = Scaled(s, 17.0);
  const int x = Scaled(s, point[0]) - d, y = Scaled(s, point[1]);
  const int top = y - d, bottom = TruncInt(d * 2.5 + y), r = x + 2 * d;
  m.smile_x = x + 4;
  m.smile_y = top + 4;
  // Each row is two end points and a flag passed on to draw_line. Rows come in fours, one bracket
  // each: top left, bottom left, top right, bottom right. DrawHappinessMarker relies on the first
  // four being the top left.
  const int lines[16][5] = {
      {x + 1, top, x + f, top, 1},          {x, top, x, top + f, 0},
      {x + 2, top + 1, x + f, top + 1, 0},  {x + 1, top, x + 1, top + f, 1},
      {x, bottom, x + f, bottom, 0},        {x, bottom, x, bottom - f, 0},
      {x + 1, bottom - 1, x + f, bottom - 1, 1}, {x + 1, bottom - 1, x + 1, bottom - f, 1},
      {r, top, r - f, top, 1},              {r, top, r, top + f, 1},
      {r - 1, top + 1, r - f, top + 1, 0},  {r - 1, top + 1, r - 1, top + f, 0},
      {r, bottom, r - f, bottom, 0},        {r, bottom - 1, r, bottom - f, 1},
      {r, bottom - 1, r - f, bottom - 1, 1}, {r - 1, bottom - 2, r - 1, bottom - f, 0}};
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 5; ++j) m.lines[i][j] = lines[i][j];
  return m;
}

void DrawHappinessMarker(const int point[2], float happiness) {
  g_marker.Count();
  const StaffServices& s = GetStaffServices();
  const HappinessMarker m = HappinessMarkerGeometry(point, happiness, MarkerScale());
  auto line = [&s](const int* l) {
    if (s.draw_line) s.draw_line(l[0], l[1], l[2], l[3], l[4] != 0);
  };
  // The top-left bracket, the smile, then the other three brackets.
  for (int i = 0; i < 4; ++i) line(m.lines[i]);
  if (s.draw_smile) s.draw_smile(m.frame, m.smile_x, m.smile_y);
  for (int i = 4; i < 16; ++i) line(m.lines[i]);
}

void Staff::DrawOverlay() {
  g_overlay.Count();
  if ((select_level != 1 && select_level != 2) || visible == 0) return;
  const StaffServices& s = GetStaffServices();
  int screen[2] = {};
  if (!s.world_to_screen || !s.world_to_screen(position, screen)) return;
  int offset[2] = {};
  // Without a sprite the offset stays zero and the marker sits on the projected point. The sum is
  // still unscaled; the geometry applies the scale.
  if (look) look->OverlayOffset(offset);
  const int anchor[2] = {screen[0] + offset[0], screen[1] + offset[1]};
  DrawHappinessMarker(anchor, happiness);
}

void Staff::OnSelect(unsigned, unsigned centre) {
  if (centre != 0 && GetStaffServices().centre_camera) GetStaffServices().centre_camera(position);
}

// A click takes level 0 or 1 to 2 and opens the dialog, and takes 2 back to 0 and closes it. Other
// levels are left alone. The camera request is passed on in each case.
void Profession::OnSelect(unsigned select, unsigned centre) {
  const StaffServices& s = GetStaffServices();
  if (select != 0) {
    if (select_level == 0 || select_level == 1) {
      // Clearing runs before this member's own level is set, so whatever it does to this member is
      // overwritten by 2.
      if (Manager* m = game::GetContext().object_manager) object_manager::ClearStaffSelection(m);
      select_level = 2;
      if (s.show_dialog) s.show_dialog(Dialog(), *this);
    } else if (select_level == 2) {
      if (s.close_dialogs_of) s.close_dialogs_of(*this);
      select_level = 0;
    }
  } else if (select_level == 0) {
    // Hovering raises 0 to 1 but never touches 2, so it cannot undo a click.
    select_level = 1;
  }
  Staff::OnSelect(0, centre);
}

void FindWanderPos(Staff& staff) {
  g_wander.Count();
  map::Grid* grid = game::GetContext().map_grid;
  const bool checkable = grid != nullptr && grid->width != 0 && grid->height != 0;
  double x = 0.0, y = 0.0;
  for (int rejected = 0;; ++rejected) {
    const double r1 = game::Rand(), r2 = game::Rand();
    // A draw of 0 gives an offset of -300, 16384 gives 0 and 32767 gives 300.
    x = staff.position[0] + (std::trunc(600.0 * r1 / 32767.0) - 300.0);
    y = staff.position[1] + (std::trunc(600.0 * r2 / 32767.0) - 300.0);
    // Each axis falls back to the member's own coordinate separately. The negated test also
    // catches NaN.
    if (!(x >= 0.0 && x < 4096.0)) x = staff.position[0];
    if (!(y >= 0.0 && y < 8192.0)) y = staff.position[1];
    // Without a usable grid the first point is taken. After 1000 rejections the next point is
    // taken unchecked, which bounds the loop but means the tile may be unsuitable.
    if (!checkable || rejected >= 1000) break;
    if (WanderTile(grid->GetCellAtWorldPoint(static_cast<float>(x), static_cast<float>(y)).flags)) break;
  }
  staff.wander_pos[0] = static_cast<float>(x);
  staff.wander_pos[1] = static_cast<float>(y);
}

}  // namespace vux::object
