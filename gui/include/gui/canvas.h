#pragma once
// The drawing interface all GUI drawing goes through: sprites by small
// integer ids, texts by text-renderer slot (0 to 9), rectangles by colour.
// LiveCanvas (gui/live_canvas.h) draws; RecordingCanvas draws nothing and
// records every call with the sprite and text state it depends on, so a
// harness can compare what a widget drew with what it should have drawn.
//
// Sprite operations on an id outside the table do nothing and record nothing.
// Text operations on a slot outside 0 to 9 do nothing, except that a
// recording still records the text call, with a zero text state.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vux::gui_canvas {

enum CreateCall : std::int32_t { kPlainSprite = 0, kObservedSprite = 1 };

struct SpriteMetrics {
  std::int32_t directions = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct TextState {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::uint32_t colour = 0;
  bool outlined = false;
  std::int32_t align = 0;
  bool operator==(const TextState&) const = default;
};

enum CallKind : std::int32_t { kCreate = 0, kClipped = 1, kDraw = 2, kText = 3, kFill = 4 };

struct Call {
  std::int32_t kind = 0;
  bool by_size = false;
  std::uint16_t colour = 0;
  std::int32_t create_kind = 0;
  std::string sprite_name;
  std::int32_t anim = 0, frame = 0, dir = 0;
  std::int32_t x = 0, y = 0;
  std::uint32_t depth = 0;
  float time = 0.0f;
  std::int32_t rect[4] = {0, 0, 0, 0};
  bool wrapped = false;
  std::int32_t renderer = -1;
  TextState text_state;
  std::u16string text;
  bool operator==(const Call& other) const;
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual int CreateSprite(const char* name, CreateCall kind) = 0;
  virtual SpriteMetrics Metrics(int id) = 0;
  virtual void SetAnimType(int id, int type) = 0;
  virtual void SetFrame(int id, int frame) = 0;
  virtual void SetDirection(int id, int dir) = 0;
  virtual void DrawClippedAt(int id, int x, int y, unsigned depth, float time) = 0;
  virtual void Draw(int id, int x, int y, int a, int b, int c, int d, unsigned depth) = 0;
  virtual void ReleaseSprite(int id) = 0;
  virtual void SetTextRect(int slot, int x, int y, int w, int h) = 0;
  virtual void SetTextColor(int slot, unsigned colour) = 0;
  virtual void SetTextOutlined(int slot, bool on) = 0;
  virtual void SetTextAlign(int slot, int align) = 0;
  virtual void DrawWrapped(int slot, int x, int y, const char16_t* text) = 0;
  virtual void DrawLine(int slot, int x, int y, const char16_t* text) = 0;
  virtual void FillRect(int left, int top, int right, int bottom, std::uint16_t colour) = 0;
  virtual void FillRectBySize(int x, int y, int w, int h, std::uint16_t colour) = 0;
};

class RecordingCanvas : public Canvas {
 public:
  struct Sprite {
    std::string name;
    SpriteMetrics metrics;
    std::int32_t anim = 0, frame = 0, dir = 0;
    bool released = false;
  };
  using MetricsProvider = std::function<SpriteMetrics(const char* name)>;

  RecordingCanvas() = default;
  explicit RecordingCanvas(MetricsProvider provider) : provider(std::move(provider)) {}

  int CreateSprite(const char* name, CreateCall kind) override;
  SpriteMetrics Metrics(int id) override;
  void SetAnimType(int id, int type) override;
  void SetFrame(int id, int frame) override;
  void SetDirection(int id, int dir) override;
  void DrawClippedAt(int id, int x, int y, unsigned depth, float time) override;
  void Draw(int id, int x, int y, int a, int b, int c, int d, unsigned depth) override;
  void ReleaseSprite(int id) override;
  void SetTextRect(int slot, int x, int y, int w, int h) override;
  void SetTextColor(int slot, unsigned colour) override;
  void SetTextOutlined(int slot, bool on) override;
  void SetTextAlign(int slot, int align) override;
  void DrawWrapped(int slot, int x, int y, const char16_t* text) override;
  void DrawLine(int slot, int x, int y, const char16_t* text) override;
  void FillRect(int left, int top, int right, int bottom, std::uint16_t colour) override;
  void FillRectBySize(int x, int y, int w, int h, std::uint16_t colour) override;

  // A sprite record without a recorded call (counts a creation).
  int SeedSprite(const char* name, SpriteMetrics metrics, int anim, int frame, int dir);
  void SeedText(int slot, const TextState& state);
  TextState* Renderer(int slot);  // null above 9
  TextState Text(int slot) const;  // zeros above 9
  Sprite* Get(int id);
  const Sprite* Get(int id) const;
  void DrawText(int slot, bool wrapped, int x, int y, const char16_t* text);

  std::vector<Call> calls;
  int created = 0;
  int released = 0;
  MetricsProvider provider;
  std::vector<Sprite> sprites;
  TextState texts[10];
};

// One call as text of at most 319 characters; texts are escaped (0x20 to
// 0x7E as they are, other units "\uXXXX") and cut after 81 characters with "...".
std::string Describe(const Call& call);
// Empty when the lists are equal; else the first differing call, or the
// count mismatch with the first missing or unexpected call.
std::string Compare(const std::vector<Call>& expected, const std::vector<Call>& actual);

}  // namespace vux::gui_canvas
