#pragma once
// What the map grid and the path tiles need of the map view: its projection
// between world points, map pixels and the screen, and the has-water marks of
// its baked blocks. The map view implements it; tests use small fakes.
#include <cstdint>

namespace vux::map {

struct WorldPoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Left, top, right, bottom; right and bottom are exclusive.
struct ScreenRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

class MapViewLink {
 public:
  virtual ~MapViewLink() = default;
  // The world point under a pixel of the baked island picture.
  virtual WorldPoint MapPixelToWorld(std::int32_t x, std::int32_t y) const = 0;
  // Sets the has-water mark of baked block (column, row), both 0..31.
  virtual void MarkBlockWater(std::int32_t column, std::int32_t row) = 0;
  // Screen point of a world point, relative to the viewport's origin.
  virtual ScreenPoint WorldToScreen(const WorldPoint& point) const = 0;
  // The viewport's top-left corner on the screen.
  virtual ScreenPoint ViewportOrigin() const = 0;
  // World point under a screen point (viewport origin included).
  virtual WorldPoint ScreenToWorld(ScreenPoint point) const = 0;
};

}  // namespace vux::map
