// The "scenery", "table", "vehicle" and "shark" sections of an object record.
#include <algorithm>

#include "../save_fields_internal.h"
#include "content/world_params.h"
#include "objects/save_fields.h"
#include "objects/scenery.h"
#include "objects/shark.h"
#include "objects/table.h"
#include "objects/vehicle.h"

namespace vux::object {

using save_detail::PointField3;
using save_detail::SpriteField;
using world_save::FieldVisitor;

namespace {

// The same calls serve saving and loading: the visitor either takes the value out of a field or
// fills it in, so a field added here is covered in both directions.
void SceneryFields(Scenery& s, FieldVisitor& v) {
  // Both guest slots are visited, whatever attached_count says.
  v.Ints("scenery.attached_guests", s.attached_guests, 2);
  v.Int("scenery.items", s.items);
  v.Int("scenery.attached_count", s.attached_count);
  v.Int("scenery.max_attached", s.max_attached);
  v.Int("scenery.free_seat", s.free_seat);
  v.Flag("scenery.vandalised", s.vandalised);
  v.Unsigned("scenery.repair_state", s.repair_state);
  v.Flag("scenery.flash_light", s.flash_light);
  v.Unsigned("scenery.pre_vandalism_anim", s.pre_vandalism_anim);
  v.Rect("scenery.reburn_rect", s.reburn_rect);
  v.Rect("scenery.screen_rect", s.screen_rect);
  v.Float("scenery.lights_on", s.lights_on);
  v.Float("scenery.lights_off", s.lights_off);
  v.Flag("scenery.sound_playing", s.sound_playing);
  v.Int("scenery.owner_building", s.owner_building);
  v.Flag("scenery.can_select", s.can_select);
}

void TableFields(Furniture& t, FieldVisitor& v) {
  // The smaller of the definition's count and the array size wins, so a definition with 6 chairs
  // over an array of 4 visits 4. Without a definition the whole array is visited.
  const std::size_t chairs =
      t.def != nullptr ? std::min<std::size_t>(t.def->chair_count, t.chairs.size()) : t.chairs.size();
  for (std::size_t i = 0; i < chairs; ++i) {
    Chair& c = t.chairs[i];
    v.Flag("table.chairs[].seated", c.seated);
    v.Int("table.chairs[].occupier", c.occupier);
    v.Unsigned("table.chairs[].dir", c.dir);
    v.Unsigned("table.chairs[].position", c.position);
    v.Flag("table.chairs[].waiting_for_waiter", c.waiting_for_waiter);
    // A table without chair sprites has no sprite entries at all. Once it has one, every visited
    // chair gets an entry, with null for a chair past the end of the sprite list.
    if (!t.chair_sprites.empty()) {
      SpriteField(v, "table.chairs[].sprite", i < t.chair_sprites.size() ? t.chair_sprites[i].get() : nullptr);
    }
  }
  v.Flag("table.draw_waiter", t.draw_waiter);
  v.Int("table.waiter_serving", t.waiter_serving);
  v.Unsigned("table.waiter_pos", t.waiter_pos);
  v.Int("table.waiter", t.waiter);
  v.Flag("table.waiter_ready", t.waiter_ready);
  v.Unsigned("table.rotation", t.rotation);
  v.Int("table.owner", t.owner);
  v.Flag("table.serve_table", t.serve_table);
  v.Unsigned("table.guests_removed", t.guests_removed);
  v.Unsigned("table.guests_added", t.guests_added);
  // Without plates the record ends here, so a plain table field has to be visited above this
  // return.
  if (t.plate_sprites.empty()) return;
  for (std::size_t i = 0; i < chairs; ++i) {
    SpriteField(v, "table.plates[].sprite", i < t.plate_sprites.size() ? t.plate_sprites[i].get() : nullptr);
    // plate_draw may be shorter than the chair count. The local copy stands in as 0 for a missing
    // element, which keeps one entry per chair, and it goes back only when loading into an element
    // that exists.
    std::uint8_t draw = i < t.plate_draw.size() ? t.plate_draw[i] : 0;
    v.Flag("table.plates[].draw", draw);
    if (v.Reading() && i < t.plate_draw.size()) t.plate_draw[i] = draw;
  }
}

void VehicleFields(Vehicle& h, FieldVisitor& v) {
  // All kMaxAboard slots go through, not just the first current_capacity, so this part does not
  // depend on how many guests are aboard.
  v.Ints("vehicle.guests", h.guests, kMaxAboard);
  v.Int("vehicle.guests_to_wait_for", h.guests_to_wait_for);
  v.Int("vehicle.current_capacity", h.current_capacity);
  v.Float("vehicle.ride_time", h.ride_time);
  v.Int("vehicle.owner", h.owner);
  v.Byte("vehicle.destroy_point", h.destroy_point);
  v.Byte("vehicle.unload_point", h.unload_point);
  v.Unsigned("vehicle.unload_dir", h.unload_dir);
  v.Unsigned("vehicle.turn_area.x", h.turn_area[0]);
  v.Unsigned("vehicle.turn_area.y", h.turn_area[1]);
  // All 64 points, whatever the count says.
  for (Point3& p : h.way_points) {
    v.Float("vehicle.way_points[].x", p.x);
    v.Float("vehicle.way_points[].y", p.y);
    v.Float("vehicle.way_points[].z", p.z);
  }
  v.Unsigned("vehicle.way_point_count", h.way_point_count);
  v.Unsigned("vehicle.current_way_point", h.current_way_point);
  PointField3(v, "vehicle.roam_point", h.roam_point);
  PointField3(v, "vehicle.fish_point", h.fish_point);
  v.Flag("vehicle.move_to_turn_point", h.move_to_turn_point);
  v.Flag("vehicle.fishing", h.fishing);
  v.Flag("vehicle.turn_anim", h.turn_anim);
  v.Flag("vehicle.turn_cw", h.turn_cw);
  v.Unsigned("vehicle.turns", h.turns);
  v.Float("vehicle.turn_anim_start_time", h.turn_anim_start_time);
  v.Float("vehicle.turn_anim_length", h.turn_anim_length);
  v.Unsigned("vehicle.start_circuit_point", h.start_circuit_point);
  v.Unsigned("vehicle.stop_circuit_point", h.stop_circuit_point);
  v.Unsigned("vehicle.current_circuit_point", h.current_circuit_point);
  // The extra sprites that exist, in a fixed order.
  ThingSprite* extras[5] = {h.wake_sprite.get(), h.door_sprite.get(), h.rod_sprites[0].get(), h.rod_sprites[1].get(),
                            h.fisherman_sprite.get()};
  // Which sprites exist follows from the kind: ApplyKind asks for a door for a coach, two rods and
  // a fisherman for a fishing boat and a wake for a jetski. When loading, the vehicle must already
  // have been built as the same kind for the entries to line up, since vehicle_type is visited
  // only after them.
  for (ThingSprite* sprite : extras) {
    if (sprite != nullptr) SpriteField(v, "vehicle.sprites[]", sprite);
  }
  v.Unsigned("vehicle.vehicle_type", h.vehicle_type);
  v.Flag("vehicle.wait_for_guest_to_board", h.wait_for_guest_to_board);
  v.Flag("vehicle.playing_door_anim", h.playing_door_anim);
  PointField3(v, "vehicle.ferry_entry_point", h.ferry_entry_point);
  PointField3(v, "vehicle.ferry_exit_point", h.ferry_exit_point);
  v.Point("vehicle.ferry_entry_offset", h.ferry_entry_offset, 2);
  v.Point("vehicle.ferry_exit_offset", h.ferry_exit_offset, 2);
  v.Unsigned("vehicle.ferry_entry_dir", h.ferry_entry_dir);
  v.Unsigned("vehicle.ferry_exit_dir", h.ferry_exit_dir);
  v.Flag("vehicle.got_grid", h.got_grid);
  v.Unsigned("vehicle.grid.x", h.grid[0]);
  v.Unsigned("vehicle.grid.y", h.grid[1]);
}

void SharkFields(Shark& s, FieldVisitor& v) {
  v.Int("shark.alert_range", s.alert_range);
  v.Int("shark.sniff_range", s.sniff_range);
  // The sides share one field name, so only their order tells them apart.
  for (std::int32_t& side : s.swim_rect) v.Unsigned("shark.swim_rect[]", side);
  v.Int("shark.action_state", s.action_state);
  v.Int("shark.victim", s.victim);
  v.Int("shark.guests_eaten", s.guests_eaten);
  v.Int("shark.owner", s.owner_value);
}

}  // namespace

// The runtime class picks the section, and the first match ends the search. An object of none of
// the four classes adds no fields.
void ThingSaveFields(Base& o, FieldVisitor& v) {
  if (auto* s = dynamic_cast<Scenery*>(&o)) return SceneryFields(*s, v);
  if (auto* t = dynamic_cast<Furniture*>(&o)) return TableFields(*t, v);
  if (auto* h = dynamic_cast<Vehicle*>(&o)) return VehicleFields(*h, v);
  if (auto* s = dynamic_cast<Shark*>(&o)) return SharkFields(*s, v);
}

}  // namespace vux::object
