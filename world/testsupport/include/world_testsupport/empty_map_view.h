#pragma once
// A real map view for World tests that run without a renderer. It is never
// constructed onto a renderer or an island: code that asks it for the ground
// height reads 0, and host links handed it see a real object (a stand-in made
// from raw storage is not one, and a sanitizer's type checks fault on it).
namespace vux::ui {
struct MapView;
}

namespace vux::testsupport {

// One empty view shared by every test of the process: tests leave it as they
// found it, and hand it to a World only with host links whose destroy entry
// leaves it alone.
ui::MapView* EmptyMapView();

}  // namespace vux::testsupport
