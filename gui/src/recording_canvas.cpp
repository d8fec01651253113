/*
 * Records drawing work instead of painting it: creating a sprite, drawing, writing text and
 * filling each append a Call to the shared `calls` list. The setters for sprites and text slots
 * log nothing; they change stored state, which the next draw copies into its Call, so a recorded
 * call keeps the state of that moment. Sprites are known by their index in `sprites`, text states
 * by slot. Compare walks two such lists and reports the first difference, using Describe to put a
 * call into words.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/ascii.h"
#include "gui/canvas.h"

namespace vux::gui_canvas {
namespace {

// Longest text Describe returns. Its buffer has one byte more for the terminator, and snprintf
// cuts what does not fit.
constexpr std::size_t kDescribeLimit = 319;
// A threshold rather than an exact cap, because it is tested after a unit has been appended: 80
// characters followed by an escaped unit give 86, and the dots make it 89.
constexpr std::size_t kEscapedLimit = 81;

bool SlotInRange(int slot) { return slot >= 0 && slot <= 9; }

std::string Escape(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit <= 0x7E) {
      out += static_cast<char>(unit);
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += ascii::HexDigit(static_cast<unsigned>(unit) >> shift);
    }
    if (out.size() >= kEscapedLimit) {
      out += "...";
      break;
    }
  }
  return out;
}

}  // namespace

// Compares the fields whatever the kind, so those a kind does not use must keep their defaults on
// both sides. The time must match exactly, without a tolerance. A field added to Call has to be
// added here too, or Compare will not notice it.
bool Call::operator==(const Call& o) const {
  return kind == o.kind && by_size == o.by_size && colour == o.colour && create_kind == o.create_kind &&
         sprite_name == o.sprite_name && anim == o.anim && frame == o.frame && dir == o.dir && x == o.x &&
         y == o.y && depth == o.depth && time == o.time && rect[0] == o.rect[0] && rect[1] == o.rect[1] &&
         rect[2] == o.rect[2] && rect[3] == o.rect[3] && wrapped == o.wrapped && renderer == o.renderer &&
         text_state == o.text_state && text == o.text;
}

// A null name is stored as an empty one. Without a provider the new sprite keeps default metrics.
int RecordingCanvas::CreateSprite(const char* name, CreateCall kind) {
  Call call;
  call.kind = kCreate;
  call.create_kind = kind;
  call.sprite_name = name != nullptr ? name : "";
  calls.push_back(call);
  Sprite sprite;
  sprite.name = call.sprite_name;
  if (provider) sprite.metrics = provider(sprite.name.c_str());
  sprites.push_back(sprite);
  ++created;
  // The id is the index of the entry just added. Entries are not erased in this code, so earlier
  // ids keep their meaning.
  return static_cast<int>(sprites.size()) - 1;
}

SpriteMetrics RecordingCanvas::Metrics(int id) {
  const Sprite* sprite = Get(id);
  return sprite != nullptr ? sprite->metrics : SpriteMetrics{};
}

// Like the two setters below, ignores an unknown id and shows up in the log only through a later
// draw.
void RecordingCanvas::SetAnimType(int id, int type) {
  if (Sprite* sprite = Get(id)) sprite->anim = type;
}
void RecordingCanvas::SetFrame(int id, int frame) {
  if (Sprite* sprite = Get(id)) sprite->frame = frame;
}
void RecordingCanvas::SetDirection(int id, int dir) {
  if (Sprite* sprite = Get(id)) sprite->dir = dir;
}

// An unknown id leaves no call at all. The sprite's name, anim, frame and dir are copied, so later
// setter calls do not alter what was recorded.
void RecordingCanvas::DrawClippedAt(int id, int x, int y, unsigned depth, float time) {
  const Sprite* sprite = Get(id);
  if (sprite == nullptr) return;
  Call call;
  call.kind = kClipped;
  call.sprite_name = sprite->name;
  call.anim = sprite->anim;
  call.frame = sprite->frame;
  call.dir = sprite->dir;
  call.x = x;
  call.y = y;
  call.depth = depth;
  call.time = time;
  calls.push_back(call);
}

void RecordingCanvas::Draw(int id, int x, int y, int a, int b, int c, int d, unsigned depth) {
  const Sprite* sprite = Get(id);
  if (sprite == nullptr) return;
  Call call;
  call.kind = kDraw;
  call.sprite_name = sprite->name;
  call.anim = sprite->anim;
  call.frame = sprite->frame;
  call.dir = sprite->dir;
  call.x = x;
  call.y = y;
  call.depth = depth;
  call.rect[0] = a;
  call.rect[1] = b;
  call.rect[2] = c;
  call.rect[3] = d;
  calls.push_back(call);
}

// Counts a sprite once however often it is released. The entry stays in the list, since erasing it
// would shift the ids that follow.
void RecordingCanvas::ReleaseSprite(int id) {
  Sprite* sprite = Get(id);
  if (sprite == nullptr || sprite->released) return;
  sprite->released = true;
  ++released;
}

void RecordingCanvas::SetTextRect(int slot, int x, int y, int w, int h) {
  if (TextState* state = Renderer(slot)) {
    state->x = x;
    state->y = y;
    state->width = w;
    state->height = h;
  }
}
void RecordingCanvas::SetTextColor(int slot, unsigned colour) {
  if (TextState* state = Renderer(slot)) state->colour = colour;
}
void RecordingCanvas::SetTextOutlined(int slot, bool on) {
  if (TextState* state = Renderer(slot)) state->outlined = on;
}
void RecordingCanvas::SetTextAlign(int slot, int align) {
  if (TextState* state = Renderer(slot)) state->align = align;
}
void RecordingCanvas::DrawWrapped(int slot, int x, int y, const char16_t* text) { DrawText(slot, true, x, y, text); }
void RecordingCanvas::DrawLine(int slot, int x, int y, const char16_t* text) { DrawText(slot, false, x, y, text); }

// Logs a call even when the slot is outside 0 to 9, then with a default text state, whereas a
// sprite draw with an unknown id is dropped. Null text is recorded as empty.
void RecordingCanvas::DrawText(int slot, bool wrapped, int x, int y, const char16_t* text) {
  Call call;
  call.kind = kText;
  call.wrapped = wrapped;
  call.renderer = slot;
  call.x = x;
  call.y = y;
  call.text_state = Text(slot);
  if (text != nullptr) call.text = text;
  calls.push_back(call);
}

void RecordingCanvas::FillRect(int left, int top, int right, int bottom, std::uint16_t colour) {
  Call call;
  call.kind = kFill;
  call.colour = colour;
  call.rect[0] = left;
  call.rect[1] = top;
  call.rect[2] = right;
  call.rect[3] = bottom;
  calls.push_back(call);
}

// FillRect has just appended its call, so the last entry is the one to mark. Here rect[2] and
// rect[3] hold a width and a height, and by_size keeps (10,20,30,40) from equalling a fill between
// corners with the same numbers.
void RecordingCanvas::FillRectBySize(int x, int y, int w, int h, std::uint16_t colour) {
  FillRect(x, y, w, h, colour);
  calls.back().by_size = true;
}

// Puts a sprite in place with a given state, without logging a create call or asking the provider.
// It still counts towards `created`.
int RecordingCanvas::SeedSprite(const char* name, SpriteMetrics metrics, int anim, int frame, int dir) {
  sprites.push_back(Sprite{name != nullptr ? name : "", metrics, anim, frame, dir, false});
  ++created;
  return static_cast<int>(sprites.size()) - 1;
}

void RecordingCanvas::SeedText(int slot, const TextState& state) {
  if (TextState* target = Renderer(slot)) *target = state;
}

TextState* RecordingCanvas::Renderer(int slot) { return SlotInRange(slot) ? &texts[slot] : nullptr; }
TextState RecordingCanvas::Text(int slot) const { return SlotInRange(slot) ? texts[slot] : TextState{}; }

// The pointer goes into the vector, so it must not be kept across CreateSprite or SeedSprite,
// which may move the entries.
RecordingCanvas::Sprite* RecordingCanvas::Get(int id) {
  return id >= 0 && static_cast<std::size_t>(id) < sprites.size() ? &sprites[static_cast<std::size_t>(id)] : nullptr;
}
const RecordingCanvas::Sprite* RecordingCanvas::Get(int id) const {
  return id >= 0 && static_cast<std::size_t>(id) < sprites.size() ? &sprites[static_cast<std::size_t>(id)] : nullptr;
}

// A kind without a case leaves the zeroed buffer and gives an empty string. %g prints six
// significant digits, so two calls that differ only slightly in time can read the same yet compare
// unequal.
std::string Describe(const Call& c) {
  char buffer[kDescribeLimit + 1] = {};
  switch (c.kind) {
    case kCreate:
      std::snprintf(buffer, sizeof buffer, "create %s %s", c.sprite_name.c_str(),
                    c.create_kind == kObservedSprite ? "bank" : "sprite");
      break;
    case kClipped:
      std::snprintf(buffer, sizeof buffer, "clipped %s anim=%d frame=%d dir=%d at (%d,%d) depth=%u time=%g",
                    c.sprite_name.c_str(), c.anim, c.frame, c.dir, c.x, c.y, c.depth, static_cast<double>(c.time));
      break;
    case kDraw:
      std::snprintf(buffer, sizeof buffer, "draw %s anim=%d frame=%d dir=%d at (%d,%d) depth=%u rect (%d,%d,%d,%d)",
                    c.sprite_name.c_str(), c.anim, c.frame, c.dir, c.x, c.y, c.depth, c.rect[0], c.rect[1],
                    c.rect[2], c.rect[3]);
      break;
    case kText: {
      const TextState& s = c.text_state;
      // The string from Escape lives until this whole statement ends, so its c_str() stays valid
      // during the call.
      std::snprintf(buffer, sizeof buffer,
                    "%s renderer=%d at (%d,%d) rect (%d,%d,%d,%d) color=%06x outlined=%d align=%d \"%s\"",
                    c.wrapped ? "wrapped" : "line", c.renderer, c.x, c.y, s.x, s.y, s.width, s.height, s.colour,
                    s.outlined ? 1 : 0, s.align, Escape(c.text).c_str());
      break;
    }
    case kFill:
      std::snprintf(buffer, sizeof buffer, "%s (%d,%d,%d,%d) color=%04x", c.by_size ? "fill-xywh" : "fill",
                    c.rect[0], c.rect[1], c.rect[2], c.rect[3], static_cast<unsigned>(c.colour));
      break;
    default:
      break;
  }
  return buffer;
}

// An empty result means the lists are equal. A differing call is reported before a differing
// length: 3 expected calls against 5 actual ones, with the first 3 equal, names actual call 3 as
// unexpected.
std::string Compare(const std::vector<Call>& expected, const std::vector<Call>& actual) {
  const std::size_t common = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (expected[i] == actual[i]) continue;
    return "call " + std::to_string(i) + " differs: expected [" + Describe(expected[i]) + "] got [" +
           Describe(actual[i]) + "]";
  }
  if (expected.size() == actual.size()) return {};
  std::string out = "expected " + std::to_string(expected.size()) + " calls, got " + std::to_string(actual.size()) +
                    "; first ";
  // The shorter list's size is the index of the first extra call in the longer one.
  if (actual.size() < expected.size()) return out + "missing [" + Describe(expected[actual.size()]) + "]";
  return out + "unexpected [" + Describe(actual[expected.size()]) + "]";
}

}  // namespace vux::gui_canvas
