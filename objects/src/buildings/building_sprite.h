#pragma once
// A building's own sprite as the object model sees it: the facing that game
// code reads (a dance floor's, a pool's, a tower's), nothing that draws. The
// map view draws the building from the sprite bank by its definition and
// rotation, so this sprite has no frames, and turning it does nothing: a
// building faces the way it was placed.
//
// Its saved state is the building's rotation as the direction; the other
// members of the record are kept as they were read, so a save and a load
// give back the same record.
#include <cstdint>

#include "content/save_fields.h"
#include "objects/links.h"
#include "objects/things.h"

namespace vux::object {

class Building;

class BuildingSprite final : public ThingSprite, public SpriteState {
 public:
  explicit BuildingSprite(Building& building) : building_(building) {}

  // The rotation, limited to the main sprite's directions (the last one when
  // beyond); the rotation as it is when no view tells the directions.
  std::int32_t Direction() const override;
  void SetDirectionFromVector(float, float) override {}
  void FaceTowards(const float[3], const float[3]) override {}
  void SetKeyline(std::uint8_t) override {}
  std::uint8_t Keyline() const override { return 0; }
  std::int32_t DrawOffsetX() const override { return 0; }
  bool CurrentAnimation(Animation&) const override { return false; }
  bool SelectAnimationExact(const char*) override { return false; }
  void SetAnchor(std::int32_t, std::int32_t) override {}
  void DrawInWorld(const float[3], float) override {}
  bool HitTest(std::int32_t, std::int32_t) const override { return false; }
  bool FindFirstOpaque(std::int32_t&, std::int32_t&) const override { return false; }

  // The main sprite's directions (0: unknown, or the sprite has none).
  std::int32_t DirectionCount() const override;
  std::int32_t FirstAnimationDirectionCount() const override { return DirectionCount(); }
  void SetDirection(std::int32_t) override {}
  float SelectByName(const char*, float) override { return 0.0f; }
  void SetAnimationType(std::int32_t) override {}
  std::int32_t AnimationIndex() const override { return 0; }
  void SetAnimationIndex(std::int32_t) override {}
  std::int32_t PaletteCount() const override { return 0; }
  void SetPalette(std::int32_t) override {}
  const char* SpriteName() const override;
  std::int32_t SpriteType() const override { return 0; }

  // The definition's sprite name and the rotation as "dir"; loading turns
  // the building (a direction past 3 leaves the rotation as it is: the
  // record writer refuses such a building).
  void SaveState(world_save::SavedSprite& out) const override;
  void LoadState(const world_save::SavedSprite& in) override;

 private:
  Building& building_;
  world_save::SavedSprite kept_;
};

}  // namespace vux::object
