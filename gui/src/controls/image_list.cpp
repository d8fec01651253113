/*
 * Fills, lays out and drives a grid of build-menu thumbnails, with its data coming through the
 * callbacks in g_sources. The category number decides which Populate method turns catalog items
 * into entries; CreateImageWidgets then makes one thumbnail per entry, so entries[i] and
 * thumbnails[i] stand for the same item and selected indexes both. A new choice is first written
 * to a context and then the mode is set, in that order, because the surface list works out its
 * mode from the context. While refresh is set, Update repeats the fill on a timer.
 */
#include "gui/image_list.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "control_common.h"
#include "gui/services.h"
#include "platform/services.h"

namespace vux::gui {
namespace {

test::CallCounter image_list_counter{"ui.gui-image-list"};
ImageListSources g_sources;

constexpr const char* kBuildingThumb = "UI3_bp_thumb";
constexpr const char* kLockedThumb = "UI3_bp_thumb_grey";
constexpr const char* kGrassThumb = "UI3_sc_thumb_grass";
constexpr const char* kPathThumb = "UI3_sc_thumb_path";
// The scenery thumbnails of categories 3 to 9 (4, the surfaces, picks its own).
constexpr const char* kSceneryThumbs[] = {"UI3_sc_thumb_furn",  "UI3_sc_thumb_grass", "UI3_sc_thumb_flower",
                                          "UI3_sc_thumb_orn",   "UI3_sc_thumb_tree",  "UI3_sc_thumb_plant",
                                          "UI3_sc_thumb_bill"};
constexpr int kBuildingContext = 0;
constexpr int kSceneryContext = 5;
constexpr int kDozerMode = 10;
constexpr float kRefreshSeconds = 2.0f;

// A callback left null yields the fallback, so a partly filled source table gives empty lists or
// default values instead of a call through a null pointer.
int Call(int (*f)(), int fallback = 0) { return f != nullptr ? f() : fallback; }
int Call(int (*f)(int), int index, int fallback = 0) { return f != nullptr ? f(index) : fallback; }
bool Ask(bool (*f)(int), int index, bool fallback) { return f != nullptr ? f(index) : fallback; }

// The format with the key, at most 127 characters, letters upper-cased.
std::string TipKey(const char* format, const std::string& key) {
  char text[128];
  ui::host_text::PrintNarrow(text, sizeof text, format, key.c_str());
  std::string tip = text;
  // The prefix is upper-cased along with the key: "oak" in "SP_DESC_%s" gives "SP_DESC_OAK".
  // Digits, underscores and bytes beyond ASCII stay as they are.
  for (char& c : tip)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return tip;
}

std::string SceneryTip(int index) {
  return TipKey("SP_DESC_%s", g_sources.scenery_key != nullptr ? g_sources.scenery_key(index) : std::string());
}

bool IsBuildingList(const ui::GuiImageListData& list) { return list.category >= 0 && list.category <= 2; }

// Writes the catalog index, not the list position, since a list holds a filtered part of the
// catalog: its second entry may be catalog item 7. With a selection of -1 or past the end nothing
// is written and the context keeps its value.
void WriteChoice(ui::GuiImageListData& list) {
  if (list.selected < 0 || list.selected >= static_cast<int>(list.entries.size())) return;
  if (g_sources.set_context == nullptr) return;
  g_sources.set_context(IsBuildingList(list) ? kBuildingContext : kSceneryContext,
                        list.entries[static_cast<std::size_t>(list.selected)].catalog_index);
}

// Appends without clearing, so the caller empties entries first. Categories 5 to 9 map to scenery
// categories 2 to 6, so 6 reads scenery category 3 and the sprite at index 3.
void Populate(ui::GuiImageListData& list) {
  const int category = list.category;
  if (category <= 2) list.PopulateBuildings(category, kBuildingThumb, kLockedThumb);
  else if (category == 3) list.PopulateScenery(0, kSceneryThumbs[0]);
  else if (category == 4) list.PopulateSurfaces();
  else list.PopulateScenery(category - 3, kSceneryThumbs[category - 3]);
}

}  // namespace

void SetImageListSources(const ImageListSources& sources) { g_sources = sources; }

// The position in kNames is the category number, so its order must agree with IsBuildingList,
// Populate and kSceneryThumbs. "BUILD_PATHS_SMALL" is fifth and gives 4. A null or unknown name
// gives 0, the first building list.
int ImageListCategoryOf(const char* name) {
  static constexpr const char* kNames[] = {"BUILD_HOTEL_SMALL",    "BUILD_FOOD_SMALL",  "BUILD_LEISURE_SMALL",
                                           "BUILD_FURN_SMALL",     "BUILD_PATHS_SMALL", "BUILD_PLANTS_SMALL",
                                           "BUILD_ORNAMENTS_SMALL", "BUILD_TREES_SMALL", "BUILD_SHRUBS_SMALL",
                                           "BUILD_BILLBOARD_SMALL"};
  for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i)
    if (name != nullptr && std::strcmp(name, kNames[i]) == 0) return i;
  return 0;
}

void GuiImageListConstruct(ui::GuiImageList* at, int left, int top, int right, int bottom, const char* category,
                           const char* highlight, int column_gap, int row_gap) {
  image_list_counter.Count();
  // Builds the control in storage supplied by the caller, which must be large enough and suitably
  // aligned.
  new (at) ui::GuiImageList(left, top, right, bottom, category, highlight, column_gap, row_gap);
}

void ApplyImageListMode(ui::GuiImageListData* list) {
  image_list_counter.Count();
  if (g_sources.set_mode == nullptr || IsBuildingList(*list)) return;
  if (list->category == 4) {
    // The surface is read back from the scenery context rather than from selected, so WriteChoice
    // has to run first; otherwise the mode would follow the previous choice.
    const int chosen = Call(g_sources.get_context, kSceneryContext);
    g_sources.set_mode(Ask(g_sources.scenery_is_grass, chosen, false) ? 8 : 7);
    return;
  }
  g_sources.set_mode(1);
}

}  // namespace vux::gui

namespace vux::ui {

using gui::image_list_counter;

GuiImageListData::~GuiImageListData() = default;

// Leaves refresh set, unlike the scenery fills, so Update goes on re-reading locks and counts
// every two seconds.
void GuiImageListData::PopulateBuildings(int building_category, const char* sprite, const char* locked_sprite) {
  image_list_counter.Count();
  const auto& s = gui::g_sources;
  const int count = gui::Call(s.building_count);
  for (int i = 0; i < count; ++i) {
    if (gui::Call(s.building_category, i, -1) != building_category) continue;
    GuiImageListEntry entry;
    entry.tooltip = gui::TipKey("BUILD_TIPTEXT_%s", s.building_key != nullptr ? s.building_key(i) : std::string());
    entry.frame = gui::Call(s.building_icon, i);
    entry.catalog_index = i;
    // The lock is tested before the permission: a locked building is listed with the locked sprite
    // and no count even if it is not allowed, while an unlocked but disallowed one is left out.
    if (gui::Ask(s.building_locked, i, false)) {
      entry.sprite = locked_sprite;
    } else if (!gui::Ask(s.building_allowed, i, true)) {
      continue;
    } else {
      entry.sprite = sprite;
      const int n = gui::Call(s.count_buildings, i);
      const std::string digits = std::to_string(n);
      entry.count_text.assign(digits.begin(), digits.end());
      const int finished = gui::Call(s.count_finished_buildings, i);
      // With 3 counted and 2 finished the colour is 0xFF8000. Zero is tested first because 0
      // finished of 0 would otherwise pass as complete.
      entry.count_colour = n == 0 ? 0xFFFF0000u : (finished == n ? 0u : 0xFF8000u);
      entry.has_count = true;
    }
    entries.push_back(std::move(entry));
  }
}

void GuiImageListData::PopulateScenery(int scenery_category, const char* sprite) {
  image_list_counter.Count();
  const auto& s = gui::g_sources;
  const int count = gui::Call(s.scenery_count);
  for (int i = 0; i < count; ++i) {
    if (gui::Call(s.scenery_category, i, -1) != scenery_category) continue;
    GuiImageListEntry entry;
    entry.sprite = sprite;
    entry.frame = gui::Call(s.scenery_icon, i);
    entry.tooltip = gui::SceneryTip(i);
    entry.catalog_index = i;
    entries.push_back(std::move(entry));
  }
  // One fill per showing is enough here; SetVisible sets the flag again.
  refresh = false;
}

void GuiImageListData::PopulateSurfaces() {
  image_list_counter.Count();
  const auto& s = gui::g_sources;
  const int count = gui::Call(s.scenery_count);
  for (int i = 0; i < count; ++i) {
    if (gui::Call(s.scenery_category, i, -1) != 1) continue;
    GuiImageListEntry entry;
    const bool grass = gui::Ask(s.scenery_is_grass, i, false);
    entry.sprite = grass ? gui::kGrassThumb : gui::kPathThumb;
    // Grass uses the item's own icon frame, while the other surfaces share the frame given by
    // path_tileset.
    entry.frame = grass ? gui::Call(s.scenery_icon, i) : gui::Call(s.path_tileset);
    entry.tooltip = gui::SceneryTip(i);
    entry.catalog_index = i;
    entries.push_back(std::move(entry));
  }
  refresh = false;
}

void GuiImageListData::CreateImageWidgets() {
  image_list_counter.Count();
  thumbnails.clear();
  count_labels.clear();
  if (entries.empty()) return;
  // The first entry's sprite sets the cell size for the whole grid, so the sprites of one list
  // need frames of equal size.
  SpriteInstance* probe = gui::controls::Observe(entries.front().sprite);
  const int w = gui::controls::FrameWidth(probe);
  const int h = gui::controls::FrameHeight(probe);
  gui::controls::Release(probe);
  int x = rect[0];
  int y = rect[1];
  for (const GuiImageListEntry& entry : entries) {
    auto thumbnail = std::make_unique<GuiImage>(x, y, x + w, y + h, entry.sprite);
    gui::GuiImageSetFrame(thumbnail.get(), entry.frame);
    if (!entry.tooltip.empty()) thumbnail->SetTooltip(entry.tooltip.c_str());
    thumbnail->SetVisible(1);
    if (entry.has_count) count_labels.push_back({entry.count_text, 0, entry.count_colour, x + 3, y, 50});
    thumbnails.push_back(std::move(thumbnail));
    // Steps right if another whole thumbnail fits, else starts a new row. With a left edge of 0, a
    // right edge of 100, w = 30 and a gap of 5, thumbnails land at 0, 35 and 70, and the fourth
    // wraps.
    if (x + w + column_gap + w <= rect[2]) {
      x += w + column_gap;
    } else {
      x = rect[0];
      y += h + row_gap;
    }
  }
}

// Serves the case where the number of entries is unchanged: thumbnails keep their places and take
// the new sprite and frame. Labels are placed from the thumbnail rectangles, so they are right
// after a Translate too.
void GuiImageListData::RefreshImagesAndCounts() {
  image_list_counter.Count();
  count_labels.clear();
  const std::size_t n = std::min(entries.size(), thumbnails.size());
  for (std::size_t i = 0; i < n; ++i) {
    GuiImage& thumbnail = *thumbnails[i];
    gui::GuiImageSetSprite(&thumbnail, entries[i].sprite);
    gui::GuiImageSetFrame(&thumbnail, entries[i].frame);
    if (entries[i].has_count)
      count_labels.push_back({entries[i].count_text, 0, entries[i].count_colour, thumbnail.rect[0] + 3,
                              thumbnail.rect[1], 50});
  }
}

GuiImageList::GuiImageList(int left, int top, int right, int bottom, const char* category_name,
                           const char* highlight_sprite, int columns, int rows)
    : GuiLeaf<GuiImageListData>(left, top, right, bottom) {
  image_list_counter.Count();
  category = gui::ImageListCategoryOf(category_name);
  // The parameters columns and rows carry gaps in pixels, not numbers of columns and rows.
  column_gap = columns;
  row_gap = rows;
  highlight = std::make_unique<GuiImage>(left, top, right, bottom, highlight_sprite);
  kind = kGuiImageList;
}

GuiImageList::~GuiImageList() {
  image_list_counter.Count();
  entries.clear();
  count_labels.clear();
  thumbnails.clear();
}

void GuiImageList::Update(float dt) {
  image_list_counter.Count();
  // While this mode lasts, each update drops the selection; RefreshSelection brings it back to the
  // first entry. The check on thumbnails keeps an empty list from invalidating the dialogs.
  if (gui::Call(gui::g_sources.gui_mode) == gui::kDozerMode && !thumbnails.empty()) {
    selected = -1;
    if (gui::Manager* manager = gui::CurrentManager()) manager->InvalidateAllDialogs(false);
  }
  if (refresh) {
    refresh_timer += dt;
    if (refresh_timer >= gui::kRefreshSeconds) {
      entries.clear();
      count_labels.clear();
      refresh_timer = 0.0f;
      gui::Populate(*this);
      // A building unlocked or allowed since the showing changes the count.
      if (entries.size() != thumbnails.size()) {
        CreateImageWidgets();
        // A shorter list pulls the selection back to its last entry: with 3 entries left, 4
        // becomes 2. An empty list gives -1, and -1 stays -1.
        selected = std::min(selected, static_cast<std::int32_t>(entries.size()) - 1);
      } else {
        RefreshImagesAndCounts();
      }
      Invalidate();
      gui::ApplyImageListMode(this);
    }
  }
  for (auto& thumbnail : thumbnails) thumbnail->Update(dt);
}

void GuiImageList::SetVisible(unsigned v) {
  image_list_counter.Count();
  if (static_cast<std::uint8_t>(v) == 0) {
    entries.clear();
    count_labels.clear();
    thumbnails.clear();
    SetVisibleBase(v);
    return;
  }
  SetVisibleBase(v);
  refresh = true;
  // Passing the full interval takes the timer to its limit at once, so the entries are filled now
  // and not up to two seconds later.
  Update(gui::kRefreshSeconds);
  // Update rebuilds the widgets when the number of entries changed; this call also renews
  // positions and tooltips when it did not.
  CreateImageWidgets();
  Invalidate();
  if (thumbnails.empty()) return;
  selected = 0;
  gui::WriteChoice(*this);
  gui::ApplyImageListMode(this);
}

bool GuiImageList::MouseLeft(int x, int y, int state) {
  image_list_counter.Count();
  TrackTooltip(x, y, state);
  int index = -1;
  for (std::size_t i = 0; i < thumbnails.size(); ++i) {
    thumbnails[i]->MouseLeft(x, y, state);
    if (thumbnails[i]->clicked == 0) continue;
    index = static_cast<int>(i);
    break;
  }
  if (index < 0) return false;
  // The flag is used up here so that the next scan does not take it for a new click. A click on
  // the item already selected is handled without sound or another write.
  thumbnails[static_cast<std::size_t>(index)]->clicked = 0;
  if (index == selected) return true;
  gui::controls::PlayClick();
  selected = index;
  gui::WriteChoice(*this);
  gui::ApplyImageListMode(this);
  Invalidate();
  return true;
}

void GuiImageList::RefreshSelection() {
  image_list_counter.Count();
  if (selected == -1) selected = 0;
  if (!thumbnails.empty()) gui::WriteChoice(*this);
  gui::ApplyImageListMode(this);
}

void GuiImageList::Draw() {
  image_list_counter.Count();
  if (dirty == 0) return;
  for (auto& thumbnail : thumbnails) thumbnail->Draw();
  if (selected >= 0 && selected < static_cast<int>(thumbnails.size())) {
    const GuiImage& chosen = *thumbnails[static_cast<std::size_t>(selected)];
    // The highlight takes its place from the chosen thumbnail at each draw, which is why Translate
    // does not move it. It goes over the thumbnails but under the counts.
    highlight->SetPosition(chosen.rect[0] - 2, chosen.rect[1] - 2);
    highlight->Invalidate();
    highlight->Draw();
  }
  for (const GuiImageListLabel& label : count_labels)
    gui::controls::DrawSlotText(label.slot, 0, label.colour, label.x, label.y, 50, 15, 0, 0, label.text.c_str());
  dirty = 0;
}

void GuiImageList::Invalidate() {
  image_list_counter.Count();
  InvalidateBase();
  for (auto& thumbnail : thumbnails) thumbnail->Invalidate();
  highlight->Invalidate();
}

void GuiImageList::Translate(int dx, int dy) {
  image_list_counter.Count();
  TranslateBase(dx, dy);
  for (auto& thumbnail : thumbnails) thumbnail->Translate(dx, dy);
  for (GuiImageListLabel& label : count_labels) {
    label.x += dx;
    label.y += dy;
  }
}

}  // namespace vux::ui
