// What the objects draw straight into the map view besides their sprites:
// the selection brackets and statistics bar of a guest, the happiness
// marker of a staff member, and the ground they stand on.
#include "host/object_draw_links.h"

#include "game/context.h"
#include "objects/guest.h"
#include "objects/links.h"
#include "objects/manager.h"
#include "objects/staff.h"
#include "render/line_draw.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"

namespace vux::host {
namespace {

ui::Renderer* TheRenderer() { return game::GetContext().renderer; }

std::uint16_t Colour(const ui::Renderer& r, int red, int green, int blue) {
  return ui::renderer::PackColor(r, static_cast<unsigned>(red & 0xFF), static_cast<unsigned>(green & 0xFF),
                                 static_cast<unsigned>(blue & 0xFF));
}

void FillGuestDrawing(object::GuestServices& s) {
  s.draw_line = [](int x0, int y0, int x1, int y1, int r, int g, int b) {
    if (ui::Renderer* renderer = TheRenderer()) ui::renderer::DrawLine(*renderer, x0, y0, x1, y1, Colour(*renderer, r, g, b));
  };
  s.fill_rect = [](int x, int y, int width, int height, int r, int g, int b) {
    ui::Renderer* renderer = TheRenderer();
    if (renderer == nullptr) return;
    const std::int32_t rect[4] = {x, y, width, height};
    ui::renderer::FillRectBySize(*renderer, rect, Colour(*renderer, r, g, b));
  };
}

// The marker's face: a held frame of the bank's smile sprite, made for the
// one draw.
void DrawSmile(int frame, int x, int y) {
  ui::Renderer* renderer = TheRenderer();
  ui::SpriteBank* bank = game::GetContext().sprite_bank;
  if (renderer == nullptr || bank == nullptr) return;
  ui::SpriteInstance* smile = bank->CreateInstance("UI3_hud_smile");
  if (smile == nullptr) return;
  smile->anim_type = 3;
  smile->frame = frame;
  smile->DrawClipped(*renderer, x, y, 0xFFFF, 999999.0f);
  bank->ReleaseInstance(smile);
}

void FillStaffDrawing(object::StaffServices& s) {
  s.world_to_screen = [](const float position[3], int out[2]) {
    const ui::MapView* view = game::GetContext().map_view;
    if (view == nullptr) return false;
    std::int32_t screen[2] = {};
    view->WorldToScreen(position, screen);
    out[0] = screen[0];
    out[1] = screen[1];
    return true;
  };
  s.render_scale = [] {
    const ui::Renderer* r = TheRenderer();
    return r != nullptr && r->zoom_scale > 0.0f ? r->zoom_scale : 1.0f;
  };
  s.draw_line = [](int x1, int y1, int x2, int y2, bool bright) {
    ui::Renderer* r = TheRenderer();
    if (r == nullptr) return;
    const std::uint16_t colour = bright ? Colour(*r, 255, 255, 0) : Colour(*r, 201, 202, 0);
    ui::renderer::DrawLine(*r, x1, y1, x2, y2, colour);
  };
  s.draw_smile = DrawSmile;
  // Staff sprites follow the keyline setting the World's objects were made with.
  s.keyline_switch = [] {
    const object::Manager* m = game::GetContext().object_manager;
    return m != nullptr && m->keyline != 0;
  };
}

}  // namespace

void InstallObjectDrawLinks() {
  object::GuestServices guests = object::GetGuestServices();
  FillGuestDrawing(guests);
  object::SetGuestServices(guests);
  object::StaffServices staff = object::GetStaffServices();
  FillStaffDrawing(staff);
  object::SetStaffServices(staff);
  object::ObjectServices o = object::Services();
  o.terrain_height = [](std::int32_t x, std::int32_t y) {
    const ui::MapView* view = game::GetContext().map_view;
    return view != nullptr ? static_cast<float>(view->GetTerrainHeightF(x, y)) : 0.0f;
  };
  object::SetObjectServices(o);
}

}  // namespace vux::host
