#pragma once
// Checked access to the renderer's surfaces, shared by its source files.
#include <cstdint>

#include "render/renderer.h"

namespace vux::ui {

// Sizes the renderer accepts for the screen, surfaces and images: 1 to 16384.
bool SizeOk(std::int32_t width, std::int32_t height);
// The surface of that index when it is in use and has pixels, else null.
RendererSurface* SurfaceAt(Renderer& r, std::int32_t index);

}  // namespace vux::ui
