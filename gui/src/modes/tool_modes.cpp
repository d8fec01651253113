// The tool modes: Default selection, SendStaff, Dozer and Paint.
#include <cstdlib>
#include <string_view>

#include "base/ascii.h"
#include "gui/placement.h"
#include "gui/services.h"
#include "mode_common.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::ui {

using namespace gui::mode_detail;  // NOLINT: the modes' own helpers

namespace {

constexpr int kGuestType = 3;
constexpr int kSceneryType = 1;
constexpr int kBuildingType = 2;

// Returns 0 when there is no world, no object manager or no installed type link. NameOf below
// reads 0 as "no such object", so callers need no separate check.
int TypeOf(std::int32_t id) {
  world::World* world = CurrentWorld();
  const auto type_of = world::GetObjectLinks().type_of;
  if (world == nullptr || world->object_manager == nullptr || type_of == nullptr) return 0;
  return type_of(*world->object_manager, id);
}

// The type is asked first, so an id without a live object yields null and never reaches the name
// link. StaffKind turns that null into kind 5.
const char* NameOf(std::int32_t id) {
  world::World* world = CurrentWorld();
  const auto name_of = world::GetObjectLinks().name_of;
  if (world == nullptr || world->object_manager == nullptr || name_of == nullptr || TypeOf(id) == 0) return nullptr;
  return name_of(*world->object_manager, id);
}

// A query that is not installed answers no, so an absent service rules out its special target and
// leaves the plain ground rule in force.
bool Ask(bool (*query)(std::int32_t), std::int32_t id) { return query != nullptr && query(id); }

// The kind of a staff member by its name: 0 builder, 1 cleaner, 2 security,
// 3 lifeguard or rep, 4 mechanic, 5 anything else (or no such object).
int StaffKind(const char* name) {
  if (name == nullptr) return 5;
  struct Kind {
    std::string_view name;
    int kind;
  };
  static constexpr Kind kKinds[] = {{"builder", 0}, {"cleaner", 1}, {"SECURITYGUARD", 2}, {"LIFEG_F", 3},
                                    {"LIFEG_M", 3}, {"REP_M", 3},   {"REP_F", 3},         {"mechanic", 4}};
  for (const Kind& k : kKinds)
    if (ascii::EqualsNoCase(name, k.name)) return k.kind;
  return 5;
}

// Gives -1 when either service is absent, which is why callers test for an id of at least 0 before
// asking its type.
std::int32_t FirstUnderCursor(bool unselectable) {
  const auto& services = Services();
  if (services.first_under_cursor == nullptr || services.cursor_position == nullptr) return -1;
  int x = 0, y = 0;
  services.cursor_position(x, y);
  return services.first_under_cursor(x, y, unselectable);
}

}  // namespace

// ---- Paint ----

void GuiModePaint::OnMouse(int x, int y, int left, int) {
  x_ = x;
  y_ = y;
  left_ = left;
}

// Works from the mouse state stored by OnMouse, so a held button goes on painting on each update
// even when no new mouse event arrives.
void GuiModePaint::Update(float seconds) {
  GuiModeCommon::Update(seconds);
  if ((left_ != 1 && left_ != 2) || OverGui(true) || manager_ == nullptr) return;
  map::Tile tile;
  float point[3] = {};
  map::Grid* grid = CurrentGrid();
  // The tile is compared with the grid's size before CellAt, because the point under the cursor is
  // not otherwise checked against the map here.
  if (!TileUnder(x_, y_, tile, point) || grid == nullptr || tile.column >= grid->width || tile.row >= grid->height)
    return;
  // The whole flags word is replaced, not merged: bits the cell had before are lost unless the
  // context value carries them too.
  grid->CellAt(tile.column, tile.row).flags = static_cast<std::uint32_t>(manager_->Context(3));
}

// ---- Default ----

void GuiModeDefault::Enter() {
  active_ = armed_ = false;
  selected_ = 0;
}

// A box drag switches radar click-move off. Leaving the mode in mid-drag would otherwise keep it
// off.
void GuiModeDefault::Exit() {
  if (manager_ != nullptr) manager_->SetRadarClickMove(true);
}

// Each Escape press does one step: it drops the followed object, then closes one dialog. The
// options dialog opens only when no dialog was there to close.
void GuiModeDefault::Update(float seconds) {
  GuiModeCommon::Update(seconds);
  if (Services().update_follow_camera != nullptr) Services().update_follow_camera();
  if (!KeyPressed(gui::kKeyEscape) || manager_ == nullptr) return;
  manager_->SetFollowedObject(-1);
  if (manager_->GetDialogCount() > 0) {
    manager_->CloseFirstDialog();
  } else {
    manager_->ShowDialog("InGameOptions", nullptr, false);
  }
}

// Box selection is a small state machine on the left button: 1 arms it and stores the start point,
// 2 makes it active, and 0 or 3 finishes it. DrawScreen decides in between whether the box is
// large enough to count.
void GuiModeDefault::OnMouse(int x, int y, int left, int right) {
  cursor_x_ = x;
  cursor_y_ = y;
  const auto& services = Services();
  if (manager_ == nullptr) return;
  if (right == 1 && !manager_->IsMainItemHovered()) manager_->SetFollowedObject(-1);
  if (left == 2) {
    if (OverGui(false)) {
      active_ = false;
      manager_->SetRadarClickMove(true);
    } else {
      // Reaching the radar before the box has become active disarms it, so that drag is left to
      // the radar. A box already active survives crossing it.
      if (manager_->IsRadarHovered() && !active_) armed_ = false;
      if (armed_) {
        active_ = true;
        manager_->SetRadarClickMove(false);
      }
    }
  } else if (left == 0 || left == 3) {
    if (active_) {
      map::Tile tile;
      TileUnder(x, y, tile, end_);
      active_ = armed_ = false;
      // large_ was cleared at the press and is set only by DrawScreen, so a press and release with
      // no draw between them selects no guests.
      if (large_ && services.select_guests_in != nullptr)
        selected_ = services.select_guests_in(start_[0], start_[1], end_[0], end_[1]);
      manager_->SetRadarClickMove(true);
    } else if (right != 2) {
      const bool over_object = services.any_under_cursor != nullptr && services.any_under_cursor(x, y);
      SetCursor(over_object && !OverGui(true) && !manager_->IsBlockingDialogOpen() ? gui::kCursorOverObject
                                                                                     : gui::kCursorArrow);
    }
  } else if (left == 1) {
    // The pick runs before the GUI test, so it is called even when the pointer is over the GUI. A
    // hit also keeps a box from being armed.
    const bool selected = services.select_under_cursor != nullptr && services.select_under_cursor(x, y);
    if (!OverGui(true) && !selected) {
      map::Tile tile;
      TileUnder(x, y, tile, start_);
      armed_ = true;
      large_ = false;
      if (services.drop_all_selections != nullptr) services.drop_all_selections();
      selected_ = 0;
    }
  }
  // Runs after every branch, so an open dialog cancels a box whichever button state came in.
  if (manager_->GetDialogCount() > 0) {
    active_ = false;
    manager_->SetRadarClickMove(true);
  }
}

// Also measures the box, in screen pixels from the projected start point. With the start at (100,
// 100), a cursor at (105, 105) is still a click, while (106, 100) or (100, 106) makes it large. A
// start point that has scrolled off the screen makes it not large.
void GuiModeDefault::DrawScreen() {
  if (!active_) return;
  int sx = 0, sy = 0;
  const auto project = Services().world_to_screen;
  if (project == nullptr || !project(start_, sx, sy)) return;
  const bool inside = sx > 0 && sy > 0 && sx < gui::ScreenWidth() && sy < gui::ScreenHeight();
  large_ = inside && (std::abs(cursor_x_ - sx) >= 6 || std::abs(cursor_y_ - sy) > 5);
}

// ---- SendStaff ----

void GuiModeSendStaff::Enter() { staff_ = manager_ != nullptr ? manager_->Context(9) : -1; }

// Gives two answers: the return value says whether the member can be sent, and target names an
// object or stays -1 for plain ground. A target is set only together with a true result.
bool GuiModeSendStaff::CanDirect(map::Tile tile, std::int32_t& target) const {
  target = -1;
  map::Grid* grid = CurrentGrid();
  if (grid == nullptr || tile.column >= grid->width || tile.row >= grid->height) return false;
  const map::GridCell& cell = grid->CellAt(tile.column, tile.row);
  const bool free_land = (cell.flags & map::cell::kFreeLand) != 0 && (cell.flags & map::cell::kBuilding) == 0;
  const auto& services = Services();
  bool can = false;
  switch (StaffKind(NameOf(staff_))) {
    // A building with a job wins at once; without one, the builder can only be sent to free land.
    case 0: {
      const std::int32_t first = FirstUnderCursor(false);
      if (first >= 0 && TypeOf(first) == kBuildingType && Ask(services.building_has_job, first)) {
        target = first;
        return true;
      }
      return free_land;
    }
    case 1: {
      const std::int32_t first = FirstUnderCursor(false);
      if (first >= 0 && TypeOf(first) == kBuildingType && !Ask(services.building_has_job, first) &&
          Ask(services.building_is_toilet, first)) {
        target = first;
        can = true;
      }
      // Scenery on the tile overrides a toilet found above, and the last match wins: with toilet
      // 10 under the cursor and cleanable objects 20 and 21 on the tile, the target is 21.
      for (const std::int32_t id : cell.object_ids)
        if (TypeOf(id) == kSceneryType && Ask(services.scenery_cleanable, id)) {
          target = id;
          can = true;
        }
      return can || free_land;
    }
    case 2:
    case 3:
      // There is no early exit, so of several guests on the tile the last in the list becomes the
      // target.
      for (const std::int32_t id : cell.object_ids)
        if (TypeOf(id) == kGuestType) {
          target = id;
          can = true;
        }
      return can || free_land;
    // Picks with the unselectable flag set, unlike the builder and cleaner. Only a building
    // without a job qualifies, and repairable scenery on the tile replaces it.
    case 4: {
      const std::int32_t first = FirstUnderCursor(true);
      if (first >= 0 && TypeOf(first) == kBuildingType && !Ask(services.building_has_job, first)) {
        target = first;
        can = true;
      }
      for (const std::int32_t id : cell.object_ids)
        if (TypeOf(id) == kSceneryType && Ask(services.scenery_repairable, id)) {
          target = id;
          can = true;
        }
      return can || free_land;
    }
    default:
      return free_land;
  }
}

void GuiModeSendStaff::OnMouse(int x, int y, int left, int) {
  float point[3] = {};
  const bool known = TileUnder(x, y, tile_, point);
  std::int32_t target = -1;
  // Without a known tile CanDirect is not called, so target keeps -1 and found_ comes out false.
  can_ = known && CanDirect(tile_, target);
  found_ = target != -1;
  const bool over = OverGui(true);
  SetCursor(over ? gui::kCursorArrow : found_ ? gui::kCursorTarget : can_ ? gui::kCursorCanSend : gui::kCursorRefused);
  active_ = !over && known;
  bool submitted = false;
  if (left == 1 && !over && known) {
    // The member may have been dismissed since Enter: only a living one is named.
    const std::uint32_t staff = NameOf(staff_) != nullptr ? static_cast<std::uint32_t>(staff_) : 0xFFFFFFFFu;
    if (found_) {
      Submit(command::SendStaffTo{staff, static_cast<std::uint32_t>(target)});
    } else {
      Submit(command::SendStaff{staff, point[0], point[1], point[2]});
    }
    submitted = true;
  }
  // A click on refused ground is submitted too, but the mode then stays active so another spot can
  // be tried. Escape leaves it without a click.
  if ((submitted && can_) || KeyPressed(gui::kKeyEscape)) {
    if (manager_ != nullptr) manager_->SetMode(kModeDefault);
  }
}

void GuiModeSendStaff::DrawWorld() {
  if (active_) Outline(tile_, can_);
}

// ---- Dozer ----

void GuiModeDozer::Enter() { removable_ = active_ = false; }

void GuiModeDozer::Exit() {
  if (manager_ != nullptr) manager_->FlashActionButtons("SceneryDozer", false);
}

// Asks the same rule as the placement code, so the outline colour and the click sound follow one
// answer.
bool GuiModeDozer::CanRemove(map::Tile tile) const {
  world::World* world = CurrentWorld();
  return world != nullptr && gui::DozerCanRemoveAt(*world, tile.column, tile.row);
}

void GuiModeDozer::OnMouse(int x, int y, int left, int) {
  float point[3] = {};
  const bool known = TileUnder(x, y, tile_, point);
  removable_ = known && CanRemove(tile_);
  const bool over = OverGui(true);
  SetCursor(over ? gui::kCursorArrow : gui::kCursorDozer);
  active_ = !over && known;
  if (left == 1) {
    // The command goes out for any known tile outside the GUI; removable_ only chooses the sound.
    // The mode stays active after a click, so several tiles can be cleared in a row.
    const bool submitted = !over && known;
    if (submitted)
      Submit(command::Dozer{static_cast<std::int32_t>(tile_.column), static_cast<std::int32_t>(tile_.row)});
    Play(submitted && removable_ ? "Cash" : "click_bad_01");
  }
  if (KeyPressed(gui::kKeyEscape)) LeaveToDefaultSlidingPanel(manager_);
}

void GuiModeDozer::DrawWorld() {
  if (active_) Outline(tile_, removable_);
}

}  // namespace vux::ui
