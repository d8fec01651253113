#pragma once
// The image list: a grid of thumbnails of the buildings or scenery of one
// build category. A click chooses a thumbnail: its catalog index goes into a
// GUI context value (0 for buildings, 5 for scenery) and scenery lists ask
// for their placement mode. Building lists refresh their entries and counts
// every 2 seconds; when that changes the number of entries (a building
// unlocked) the thumbnails are made again and the choice kept inside them.
//
// The catalog, the resort's counts, the GUI mode and the context values come
// through one sources record the game fills; tests give small tables.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/leaves.h"

namespace vux::ui {

struct GuiImageListEntry {
  const char* sprite = nullptr;  // one of the thumbnail names, not owned
  std::int32_t frame = 0;
  std::string tooltip;
  std::int32_t catalog_index = 0;
  std::u16string count_text;  // up to 64 units
  std::uint32_t count_colour = 0;
  bool has_count = false;
};

struct GuiImageListLabel {
  std::u16string text;
  std::int32_t slot = 0;
  std::uint32_t colour = 0;
  std::int32_t x = 0, y = 0;
  std::int32_t width = 50;
};

class GuiImageListData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  ~GuiImageListData() override;
  std::int32_t category = 0;
  std::int32_t column_gap = 0, row_gap = 0;
  std::unique_ptr<GuiImage> highlight;
  std::int32_t selected = 0;
  float refresh_timer = 0.0f;
  bool refresh = true;
  std::vector<GuiImageListEntry> entries;
  std::vector<std::unique_ptr<GuiImage>> thumbnails;
  std::vector<GuiImageListLabel> count_labels;

  void PopulateBuildings(int category, const char* sprite, const char* locked_sprite);
  void PopulateSurfaces();
  void PopulateScenery(int scenery_category, const char* sprite);
  void CreateImageWidgets();
  void RefreshImagesAndCounts();
};

class GuiImageList : public GuiLeaf<GuiImageListData> {
 public:
  GuiImageList(int left, int top, int right, int bottom, const char* category, const char* highlight,
               int column_gap, int row_gap);
  ~GuiImageList() override;
  void Draw() override;
  void SetVisible(unsigned v) override;
  bool MouseLeft(int x, int y, int state) override;
  void Update(float dt) override;
  void Translate(int dx, int dy) override;
  void Invalidate() override;
  void RefreshSelection() override;
  const char* ClassName() const override { return "GuiImageList"; }
};

}  // namespace vux::ui

namespace vux::gui {

struct ImageListSources {
  // Building definitions in catalog order: how many, category, key, icon frame.
  int (*building_count)() = nullptr;
  int (*building_category)(int index) = nullptr;
  std::string (*building_key)(int index) = nullptr;
  int (*building_icon)(int index) = nullptr;
  bool (*building_locked)(int index) = nullptr;   // by an objective tree
  bool (*building_allowed)(int index) = nullptr;  // in the scenario
  int (*count_buildings)(int index) = nullptr;
  int (*count_finished_buildings)(int index) = nullptr;
  // Scenery definitions: how many, category, key, icon frame, grass or not.
  int (*scenery_count)() = nullptr;
  int (*scenery_category)(int index) = nullptr;
  std::string (*scenery_key)(int index) = nullptr;
  int (*scenery_icon)(int index) = nullptr;
  bool (*scenery_is_grass)(int index) = nullptr;
  int (*path_tileset)() = nullptr;
  // The GUI manager's mode (10: the dozer) and context values.
  int (*gui_mode)() = nullptr;
  void (*set_mode)(int mode) = nullptr;
  int (*get_context)(int index) = nullptr;
  void (*set_context)(int index, int value) = nullptr;
};

void SetImageListSources(const ImageListSources& sources);

// The category of a layout category name (exact); 0 for any other.
int ImageListCategoryOf(const char* name);
void GuiImageListConstruct(ui::GuiImageList* at, int left, int top, int right, int bottom, const char* category,
                           const char* highlight, int column_gap, int row_gap);
// Scenery categories ask for their placement mode; buildings for none.
void ApplyImageListMode(ui::GuiImageListData* list);

}  // namespace vux::gui
