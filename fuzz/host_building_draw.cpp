// Fuzzes the drawing links of a building: a pack's sprites of any kind, size,
// hotspot, directions and frames (masks included), definitions with any
// animation entries (offsets of any int, names that the bank lacks, counts
// past the list), any rotation, flag animation and frame, light rectangles,
// preview fractions and zoom, drawn into a renderer through a map view; the
// definition's list may change between draws.
// Nothing may fault, and no instance of the bank may be left in use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "game/context.h"
#include "host/building_links.h"
#include "objects_testsupport/building_work_fixtures.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render_testsupport/map_view_fixture.h"
#include "testsupport/fuzz_input.h"

namespace {

using namespace vux;
using testsupport::FuzzInput;

// The bank is filled with the first four names only, so "missing" makes a lookup that finds no
// sprite.
const char* const kNames[] = {"main", "anim", "crane", "beachdisco_anim", "missing", ""};

// A run-length frame of width x height from the input: transparent runs, and
// opaque runs with index bytes unless shape-only.
std::vector<std::uint8_t> Frame(FuzzInput& in, int width, int height, bool shape_only) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width;) {
      const auto control = in.Take<std::uint8_t>();
      // Each run is at least 1 long, so the row ends, and is cut at the right edge, so the runs of
      // a row add up to exactly its width. With 4 pixels left, a control of 0x06 asks for 7 and
      // gets 4.
      const int n = std::min(width - x, 1 + control % 8);
      if ((control & 0x80) != 0) {
        // Transparent runs are stored as a negative length in one byte: 6 pixels become 0xFA, and
        // no index bytes follow.
        out.push_back(static_cast<std::uint8_t>(-n));
      } else {
        out.push_back(static_cast<std::uint8_t>(n));
        if (!shape_only)
          for (int k = 0; k < n; ++k) out.push_back(in.Take<std::uint8_t>());
      }
      x += n;
    }
  return out;
}

ui::SpriteAnim Anim(FuzzInput& in, const char* name) {
  ui::SpriteAnim a;
  a.name = name;
  a.width = static_cast<std::uint16_t>(1 + in.Take<std::uint8_t>() % 24);
  a.height = static_cast<std::uint16_t>(1 + in.Take<std::uint8_t>() % 24);
  a.hotspot_x = in.Take<std::int16_t>();
  a.hotspot_y = in.Take<std::int16_t>();
  a.frames_per_direction = static_cast<std::uint16_t>(1 + in.Take<std::uint8_t>() % 3);
  a.directions = static_cast<std::uint8_t>(1 + in.Take<std::uint8_t>() % 8);
  // As the bank marks them: the "shadow" and "pick" planes carry no colours.
  a.shape_only = a.name == "shadow" || a.name == "pick";
  // Between 1 and 24 frames, as there are up to 3 per direction and 8 directions. Each gets its
  // own data, so the frame map below is the identity.
  a.unique_frames = static_cast<std::uint16_t>(a.frames_per_direction * a.directions);
  for (std::uint16_t f = 0; f < a.unique_frames; ++f) {
    a.frame_map.push_back(f);
    // The offset is the size before this frame is appended, which is where its data will start;
    // taking it after the insert would point at the next frame.
    a.offsets.push_back(static_cast<std::uint32_t>(a.whole.size()));
    const std::vector<std::uint8_t> frame = Frame(in, a.width, a.height, a.shape_only);
    a.whole.insert(a.whole.end(), frame.begin(), frame.end());
  }
  // The frames were built in memory, so the flags that say the data is present are set by hand,
  // once all of it is in place.
  a.whole_loaded = a.frames_available = a.tables_ready = true;
  return a;
}

ui::Sprite Sprite(FuzzInput& in, const char* name) {
  static const std::int32_t kKinds[] = {1, 2, 3, 4, 5, 6, 12};
  static const char* const kAnimNames[] = {"Image", "Depth", "shadow", "pick", "lightmap", "wave"};
  std::vector<ui::SpriteAnim> anims;
  // The first animation is the picture that bakes and previews read.
  const int count = 1 + in.Take<std::uint8_t>() % 5;
  // Later entries may repeat a name, "Image" included, so a sprite can hold several animations of
  // the same name.
  for (int i = 0; i < count; ++i) anims.push_back(Anim(in, i == 0 ? "Image" : kAnimNames[in.Take<std::uint8_t>() % 6]));
  ui::Sprite s = map_view_test::MakeSprite(kKinds[in.Take<std::uint8_t>() % 7], std::move(anims));
  s.name = name;
  return s;
}

// The world and its two buildings are made once: each input sets every
// field the drawing reads.
struct Stage {
  object_test::WorkWorld w;
  std::vector<object::Building*> buildings;
  ui::Renderer renderer;
  ui::MapView view;
  Stage() {
    for (const char* key : {"LATEBAR", "ICESTALL"}) buildings.push_back(w.Open(key));
    map_view_test::MakeRenderer(renderer);
    view.viewport_width = 800;
    view.viewport_height = 544;
    view.block_size = 128;
    // The view points at a member of the same Stage, so a Stage must stay where it was made.
    view.renderer = &renderer;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Made on the first input and kept for the whole process, so whatever an input changes here
  // lasts until a later one overwrites it.
  static Stage* stage = new Stage;
  object_test::WorkWorld& w = stage->w;
  FuzzInput in(data, size);
  ui::Renderer& renderer = stage->renderer;
  std::fill(renderer.scene.begin(), renderer.scene.end(), 0u);
  std::fill(renderer.light.begin(), renderer.light.end(), std::uint8_t{0});
  renderer.zoom_level = in.Take<std::uint8_t>() % 3;
  ui::MapView& view = stage->view;
  view.camera_x = in.Take<std::int16_t>();
  view.camera_y = in.Take<std::int16_t>();
  // The bank lives only for this call, while the global pointer set below would outlive it; that
  // pointer is cleared before returning.
  ui::SpriteBank bank;
  for (const char* name : {"main", "anim", "crane", "beachdisco_anim"}) bank.sprites.push_back(Sprite(in, name));
  ui::SetSpriteBank(&bank);
  game::GetContext().renderer = &renderer;
  game::GetContext().map_view = &view;
  // Works on a copy of the current services and replaces one entry, so the other entries stay as
  // the fixture set them.
  object::ObjectServices services = object::Services();
  services.world_to_screen = [](const float xyz[3], std::int32_t out[2]) {
    game::GetContext().map_view->WorldToScreen(xyz, out[0], out[1]);
  };
  object::SetObjectServices(services);
  // The links go in before the view is read back, so that the copy below holds the installed
  // entries and only light_effects is replaced, to answer true at any time.
  host::InstallBuildingLinks();
  object::BuildingView view_links = object::GetBuildingView();
  view_links.light_effects = [] { return true; };
  object::SetBuildingView(view_links);

  const std::vector<object::Building*>& buildings = stage->buildings;
  for (object::Building* b : buildings) {
    b->position[0] = in.Take<std::int16_t>();
    b->position[1] = in.Take<std::int16_t>();
    b->burn = (in.Take<std::uint8_t>() & 1) != 0;
    b->anim_time = 0.0f;
    // The offsets start at -1 for each input and stay so until operation 7 looks them up, so
    // drawing runs both with and without them.
    b->light_map_offset = b->pick_offset = b->shadow_offset = -1;
    b->open_status = 0;
    auto& def = const_cast<tables::BuildingDef&>(*b->def);  // every field the drawing reads is set
    def.sprite = kNames[in.Take<std::uint8_t>() % 6];
    def.construction_animation = kNames[in.Take<std::uint8_t>() % 6];
    def.has_construction_animation = (in.Take<std::uint8_t>() & 1) != 0;
    // Assigning, not resizing, drops the entries that the previous input left in this lasting
    // definition; 0 to 9 blank ones take their place.
    def.animations.assign(in.Take<std::uint8_t>() % 10, tables::BuildingAnim{});
    for (tables::BuildingAnim& a : def.animations) {
      a.sprite = kNames[in.Take<std::uint8_t>() % 6];
      for (int n = 0; n < 4; ++n) a.x[n] = in.Take<std::int32_t>(), a.y[n] = in.Take<std::int32_t>();
      a.flag = (in.Take<std::uint8_t>() & 1) != 0;
    }
    // Drawn apart from the list, so it runs from -128 to 127 against at most 9 entries: a list of
    // 3 may claim 100, or a negative number.
    def.animation_count = in.Take<std::int8_t>();
    b->rotation = in.Take<std::int32_t>();
    // The lights come on at a later hour than they go off, so the lit span crosses midnight. The
    // hours 0 to 23 set by the last operation fall on both sides of each limit.
    b->lights_on = 19.0f;
    b->lights_off = 6.0f;
  }
  const object::BuildingLinks& links = object::GetBuildingLinks();
  const object::BuildingView& v = object::GetBuildingView();
  // The cap of 64 steps bounds the time one input can take, however long it is.
  for (int step = 0; step < 64 && in.More(); ++step) {
    object::Building& b = *buildings[in.Take<std::uint8_t>() % buildings.size()];
    const auto id = static_cast<std::int32_t>(b.id);
    switch (in.Take<std::uint8_t>() % 10) {
      case 0:
        links.flag_animation(id, in.Take<std::int8_t>(), in.Take<std::int8_t>());
        break;
      case 1:
        links.turn_animations(id, in.Take<std::int32_t>());
        break;
      case 2:
        v.draw_animations(b, static_cast<float>(in.Take<std::int16_t>()));
        break;
      case 3:
        v.expand_light(b, in.Take<std::int8_t>(), (in.Take<std::uint8_t>() & 1) != 0);
        break;
      case 4: {
        std::int32_t rect[4];
        // Any four ints, so the rectangle may be inverted, empty or far outside the light buffer.
        for (std::int32_t& r : rect) r = in.Take<std::int32_t>();
        v.clear_lights(renderer.light.data(), b, rect);
        break;
      }
      case 5:
        // The signed byte over 50 gives -2.56 to 2.54, so the fraction also falls below 0 and
        // above 1.
        v.draw_preview(b, (in.Take<std::uint8_t>() & 1) != 0, static_cast<float>(in.Take<std::int8_t>()) / 50.0f,
                       (in.Take<std::uint8_t>() & 1) != 0);
        break;
      case 6: {
        std::int32_t heights[2], rect[4];
        v.frame_heights(b, heights);
        // The results are not compared with anything; the calls are made only to see that they do
        // not fault, with a frame number that may be negative.
        v.frame_rect(b, in.Take<std::int8_t>(), rect);
        break;
      }
      case 7:
        b.light_map_offset = links.animation_index(id, "lightmap");
        b.pick_offset = links.animation_index(id, "pick");
        b.shadow_offset = links.animation_index(id, "shadow");
        break;
      case 8: {
        // The definition's list changes under the kept states.
        auto& def = const_cast<tables::BuildingDef&>(*b.def);
        // Resizing keeps the leading entries and fills new ones with "anim": going from 4 to 7
        // adds three, going from 7 to 2 drops five. The count is again drawn apart from the new
        // size.
        def.animations.resize(in.Take<std::uint8_t>() % 10, tables::BuildingAnim{"anim", {}, {}, false});
        def.animation_count = in.Take<std::int8_t>();
        break;
      }
      default:
        object_test::Day().day_time = static_cast<float>(in.Take<std::uint8_t>() % 24);
        // Both clocks get the same value, which can jump backwards from one draw to the next.
        w.World().game_time = object_test::TheClock().game_time = static_cast<float>(in.Take<std::uint16_t>());
        b.open_status = in.Take<std::uint8_t>() & 1;
        b.Draw();
        break;
    }
  }
  // Runs after the last step and before the bank is taken down: a use count other than 0 means
  // that some drawing call kept its instance.
  for (const ui::Sprite& s : bank.sprites)
    if (s.use_count != 0) std::abort();
  object::SetBuildingView({});
  object::SetBuildingLinks({});
  object::SetObjectServices(services);
  game::GetContext().renderer = nullptr;
  game::GetContext().map_view = nullptr;
  // The bank is destroyed on return, so the global pointer must not be left leading to it.
  ui::SetSpriteBank(nullptr);
  return 0;
}
