// The recording image canvas: every call kept for checks without a renderer.
#include <cstring>

#include "gui/gui_variable_image.h"

namespace vux::gui_variable_image {

// The size test must come before memcmp, which reads sprite.size() units from both buffers and
// would run past a shorter one. The time is compared exactly. A field added to Call goes unchecked
// until it is added here.
bool Call::operator==(const Call& o) const {
  return kind == o.kind && creation == o.creation && sprite.size() == o.sprite.size() &&
         std::memcmp(sprite.data(), o.sprite.data(), sprite.size()) == 0 &&
         anim_type == o.anim_type && frame == o.frame && direction == o.direction && x == o.x &&
         y == o.y && depth == o.depth && time == o.time && src_left == o.src_left &&
         src_top == o.src_top && src_right == o.src_right && src_bottom == o.src_bottom;
}

// A null name is stored as empty text. The animation state returns to zero, so later draws record
// only what was set after this call.
void RecordingCanvas::Create(const char* sprite, CreateCall call, bool /*retain*/) {
  sprite_ = sprite ? sprite : "";
  metrics_ = env_.MetricsOfSprite(sprite_.c_str());
  anim_type_ = frame_ = direction_ = 0;
  ++creates_;
  Call c;
  c.kind = 0;
  c.creation = call;
  c.sprite = sprite_;
  calls_.push_back(std::move(c));
}

void RecordingCanvas::DrawClipped(int32_t x, int32_t y, uint32_t depth) {
  Call c;
  c.kind = 1;
  c.sprite = sprite_;
  c.anim_type = anim_type_;
  c.frame = frame_;
  c.direction = direction_;
  c.x = x;
  c.y = y;
  c.depth = depth;
  c.time = 999999.0f;
  calls_.push_back(std::move(c));
}

void RecordingCanvas::Draw(int32_t x, int32_t y, int32_t src_left, int32_t src_top,
                           int32_t src_right, int32_t src_bottom, uint32_t depth) {
  Call c;
  c.kind = 2;
  c.sprite = sprite_;
  c.anim_type = anim_type_;
  c.frame = frame_;
  c.direction = direction_;
  c.x = x;
  c.y = y;
  c.depth = depth;
  c.src_left = src_left;
  c.src_top = src_top;
  c.src_right = src_right;
  c.src_bottom = src_bottom;
  calls_.push_back(std::move(c));
}

// Keeps sprite_, metrics_ and the animation state, so a draw recorded after Clear without a new
// Create still carries the previous sprite.
void RecordingCanvas::Clear() {
  calls_.clear();
  creates_ = releases_ = 0;
}

}  // namespace vux::gui_variable_image
