#pragma once
// Pieces the object field tables share: sprite instances as sprite records,
// fixed points and animation names.
#include <memory>
#include <string_view>

#include "content/save_fields.h"
#include "objects/links.h"

namespace vux::object::save_detail {

// The record of an instance; zeros when it keeps no saved state.
template <class S>
world_save::SavedSprite RecordOf(const S* sprite) {
  world_save::SavedSprite record;
  if (const auto* state = dynamic_cast<const SpriteState*>(sprite)) state->SaveState(record);
  return record;
}

// A sprite record member of an existing instance (a reader fills it).
template <class S>
void SpriteField(world_save::FieldVisitor& v, std::string_view key, S* sprite) {
  world_save::SavedSprite record = RecordOf(sprite);
  v.Sprite(key, record);
  if (!v.Reading()) return;
  if (auto* state = dynamic_cast<SpriteState*>(sprite)) state->LoadState(record);
}

// A sprite the object carries, absent when it has none.
template <class S>
void AttachedField(world_save::FieldVisitor& v, std::string_view key, std::unique_ptr<S>& slot) {
  world_save::SavedSprite record = RecordOf(slot.get());
  if (!v.Attached(key, record, slot != nullptr) || !v.Reading()) return;
  if (auto* state = dynamic_cast<SpriteState*>(slot.get())) state->LoadState(record);
}

// {"x", "y"[, "z"]} of a record with members x, y[, z].
template <class P>
void PointField2(world_save::FieldVisitor& v, std::string_view key, P& point) {
  float xy[2] = {point.x, point.y};
  v.Point(key, xy, 2);
  point.x = xy[0];
  point.y = xy[1];
}
template <class P>
void PointField3(world_save::FieldVisitor& v, std::string_view key, P& point) {
  float xyz[3] = {point.x, point.y, point.z};
  v.Point(key, xyz, 3);
  point.x = xyz[0];
  point.y = xyz[1];
  point.z = xyz[2];
}

}  // namespace vux::object::save_detail
