/*
 * Keeps the shared view as a function-local static, constructed on first use.
 */
#include "world_testsupport/empty_map_view.h"

#include "render/map_view.h"

namespace vux::testsupport {

ui::MapView* EmptyMapView() {
  static ui::MapView view;
  return &view;
}

}  // namespace vux::testsupport
