// The GUI capture and "gui-canvas-check": one fixed canvas script drawn by
// the live canvas under capture and by a recording canvas must give the same
// calls, leave text slot 1 as it was and release every sprite instance.
#include "automation/gui_checks.h"

#include <map>
#include <string>
#include <utility>

#include "automation/families.h"
#include "base/log.h"
#include "gui/live_canvas.h"
#include "render/font_text.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"

namespace vux::test {
namespace {

// Records the sprite, text and fill calls made while a capture is on, and checks the live canvas
// against a recording one. BeginGuiCapture remembers the installed observers and puts the ones
// here in their place; each of these appends a Call to the one shared state and then passes the
// event to the remembered observer. EndGuiCapture puts the old observers back but keeps the
// recorded data, so the calls and the leak count can be read afterwards, until the next
// BeginGuiCapture clears them.
struct GuiCaptureState {
  bool active = false;
  const ui::SpriteObserver* saved_sprite = nullptr;
  const ui::TextObserver* saved_text = nullptr;
  const ui::FillObserver* saved_fill = nullptr;
  std::vector<gui_canvas::Call> calls;
  std::map<const ui::SpriteInstance*, std::string> instance_names;
  std::vector<std::pair<const ui::Sprite*, std::int32_t>> references;
};

GuiCaptureState& State() {
  static GuiCaptureState state;
  return state;
}

// Prefers the name the instance was asked for during this capture. An instance created before the
// capture is not in the map and gives its own name, and null gives an empty one.
std::string CaptureSpriteName(const ui::SpriteInstance* instance) {
  const auto found = State().instance_names.find(instance);
  if (found != State().instance_names.end()) return found->second;
  return instance != nullptr ? instance->name : std::string();
}

// Fills what the two kinds of sprite draw have in common. With a null instance the animation,
// frame and direction keep the defaults of Call.
gui_canvas::Call SpriteCall(gui_canvas::CallKind kind, const ui::SpriteInstance* instance, int x, int y,
                            std::uint32_t depth) {
  gui_canvas::Call call;
  call.kind = kind;
  call.sprite_name = CaptureSpriteName(instance);
  if (instance != nullptr) {
    call.anim = instance->anim_type;
    call.frame = instance->frame;
    call.dir = instance->dir;
  }
  call.x = x;
  call.y = y;
  call.depth = depth;
  return call;
}

gui_canvas::TextState StateOf(const ui::FontText& text) {
  gui_canvas::TextState state;
  state.x = text.x;
  state.y = text.y;
  state.width = text.width;
  state.height = text.height;
  state.colour = text.colour;
  // Only the low byte decides: 0x100 reads as not outlined, 0x101 as outlined.
  state.outlined = (text.outlined & 0xFFu) != 0;
  state.align = text.align;
  return state;
}

void CaptureSpriteCreate(bool observed, const char* name, ui::SpriteInstance* instance) {
  gui_canvas::Call call;
  call.kind = gui_canvas::kCreate;
  call.create_kind = observed ? gui_canvas::kObservedSprite : gui_canvas::kPlainSprite;
  call.sprite_name = name != nullptr ? name : "";
  State().calls.push_back(call);
  if (instance != nullptr) {
    // Assigned, not inserted, so that an instance created at the address of a deleted one replaces
    // the old name.
    State().instance_names[instance] = call.sprite_name;
    // The use count is noted at the moment of creation; GuiCaptureLeaked takes it to include this
    // new instance.
    if (instance->sprite != nullptr) State().references.emplace_back(instance->sprite, instance->sprite->use_count);
  }
  // The observer that was there before the capture still gets the event, after it has been
  // recorded.
  const ui::SpriteObserver* earlier = State().saved_sprite;
  if (earlier != nullptr && earlier->created != nullptr) earlier->created(observed, name, instance);
}

void CaptureSpriteDrawClipped(ui::SpriteInstance* instance, std::int32_t x, std::int32_t y, std::uint32_t depth,
                              float now) {
  gui_canvas::Call call = SpriteCall(gui_canvas::kClipped, instance, x, y, depth);
  call.time = now;
  State().calls.push_back(call);
  const ui::SpriteObserver* earlier = State().saved_sprite;
  if (earlier != nullptr && earlier->draw_clipped != nullptr) earlier->draw_clipped(instance, x, y, depth, now);
}

void CaptureSpriteDraw(ui::SpriteInstance* instance, std::int32_t x, std::int32_t y, std::int32_t r0, std::int32_t r1,
                       std::int32_t r2, std::int32_t r3, std::uint32_t depth) {
  gui_canvas::Call call = SpriteCall(gui_canvas::kDraw, instance, x, y, depth);
  call.rect[0] = r0;
  call.rect[1] = r1;
  call.rect[2] = r2;
  call.rect[3] = r3;
  State().calls.push_back(call);
  const ui::SpriteObserver* earlier = State().saved_sprite;
  if (earlier != nullptr && earlier->draw != nullptr) earlier->draw(instance, x, y, r0, r1, r2, r3, depth);
}

void RecordText(bool wrapped, const ui::FontText* renderer, std::int32_t x, std::int32_t y, const char16_t* text) {
  gui_canvas::Call call;
  call.kind = gui_canvas::kText;
  call.wrapped = wrapped;
  call.renderer = vux::gui::TextRendererIndex(renderer);
  call.x = x;
  call.y = y;
  // The text state is copied at the time of the call, because a later setter may change the same
  // renderer before the calls are compared.
  if (renderer != nullptr) call.text_state = StateOf(*renderer);
  if (text != nullptr) call.text = text;
  State().calls.push_back(call);
}

void CaptureTextDrawWrapped(const ui::FontText* renderer, std::int32_t x, std::int32_t y, const char16_t* text) {
  RecordText(true, renderer, x, y, text);
  const ui::TextObserver* earlier = State().saved_text;
  if (earlier != nullptr && earlier->draw_wrapped != nullptr) earlier->draw_wrapped(renderer, x, y, text);
}

void CaptureTextDrawLine(const ui::FontText* renderer, std::int32_t x, std::int32_t y, const char16_t* text) {
  RecordText(false, renderer, x, y, text);
  const ui::TextObserver* earlier = State().saved_text;
  if (earlier != nullptr && earlier->draw_line != nullptr) earlier->draw_line(renderer, x, y, text);
}

void CaptureFill(const ui::Renderer* renderer, bool by_size, const std::int32_t* rect, std::uint16_t colour) {
  gui_canvas::Call call;
  call.kind = gui_canvas::kFill;
  call.by_size = by_size;
  call.colour = colour;
  // A null rect copies nothing and leaves the call's rect at its default.
  for (int i = 0; i < 4 && rect != nullptr; ++i) call.rect[i] = rect[i];
  State().calls.push_back(call);
  const ui::FillObserver* earlier = State().saved_fill;
  if (earlier != nullptr && earlier->fill != nullptr) earlier->fill(renderer, by_size, rect, colour);
}

// These are installed by address, so they have to outlive the capture. The functions stand in the
// member order of the observer types.
const ui::SpriteObserver kSpriteObserver{CaptureSpriteCreate, CaptureSpriteDrawClipped, CaptureSpriteDraw};
const ui::TextObserver kTextObserver{CaptureTextDrawWrapped, CaptureTextDrawLine};
const ui::FillObserver kFillObserver{CaptureFill};

// The fixed script both canvases run; `saved` is slot 1's state to put back.
void RunCanvasCheckScript(gui_canvas::Canvas& canvas, const gui_canvas::TextState& saved) {
  const int a = canvas.CreateSprite("UI3_STARS", gui_canvas::kPlainSprite);
  const int b = canvas.CreateSprite("no_such_sprite_for_gui_canvas_check", gui_canvas::kObservedSprite);
  // The metrics feed the direction and the source rectangles below, so a canvas that reports
  // another size also records other calls.
  const gui_canvas::SpriteMetrics m = canvas.Metrics(a);
  canvas.SetAnimType(a, 3);
  canvas.SetFrame(a, 0);
  // Direction 1 is used only when the sprite has it; with a single direction the index stays 0.
  canvas.SetDirection(a, m.directions > 1 ? 1 : 0);
  canvas.SetAnimType(b, 3);
  canvas.SetFrame(b, 0);
  canvas.SetDirection(b, 0);
  canvas.DrawClippedAt(b, 40, 30, 0xFFFF, 999999.0f);
  canvas.DrawClippedAt(a, 10, 20, 0xFFFF, 999999.0f);
  // About the left half of the sprite: a width of 64 gives 33, and so does 65.
  canvas.Draw(a, 60, 50, 0, 0, m.width / 2 + 1, m.height, 0xFFFF);
  canvas.ReleaseSprite(b);
  canvas.Draw(a, 80, 50, 1, 0, m.width, m.height, 0xFFFE);
  canvas.ReleaseSprite(a);
  canvas.FillRect(-5, 8, 21, 15, 0x9ABC);
  canvas.FillRectBySize(30, 20, 11, 3, 0xDEF0);
  // The two odd rectangles, one with equal corners and one with a negative size, must be recorded
  // alike by both canvases too.
  canvas.FillRect(20, 25, 20, 25, 0x1234);
  canvas.FillRectBySize(800, 600, -3, -2, 0xFFFF);
  canvas.SetTextRect(1, 10, 100, 90, 60);
  canvas.SetTextColor(1, 0x40FF20);
  canvas.SetTextOutlined(1, true);
  canvas.DrawWrapped(1, 0, 0, u"A rather long sentence that has to wrap over several lines inside the rectangle");
  canvas.SetTextAlign(1, 1);
  canvas.DrawLine(1, 12, 101, u"centred line");
  canvas.SetTextAlign(1, 2);
  // Most of the accented letters here lie beyond Latin-1, so the comparison also covers 16-bit
  // text.
  canvas.DrawWrapped(1, 0, 0, u"Poląski żółw świat");
  // Puts back what the setters above changed; GuiCanvasCheck compares the slot with `saved`
  // afterwards.
  canvas.SetTextRect(1, saved.x, saved.y, saved.width, saved.height);
  canvas.SetTextColor(1, saved.colour);
  canvas.SetTextOutlined(1, saved.outlined);
  canvas.SetTextAlign(1, saved.align);
}

struct CallCounts {
  int sprites = 0, lines = 0, wrapped = 0, fills = 0;
};

CallCounts CountCalls(const std::vector<gui_canvas::Call>& calls) {
  CallCounts counts;
  for (const gui_canvas::Call& call : calls) {
    // Relies on the order of the call kinds: whatever is numbered up to kDraw counts as a sprite
    // call.
    if (call.kind <= gui_canvas::kDraw) ++counts.sprites;
    if (call.kind == gui_canvas::kText) ++(call.wrapped ? counts.wrapped : counts.lines);
    if (call.kind == gui_canvas::kFill) ++counts.fills;
  }
  return counts;
}

void GuiCanvasCheck() {
  constexpr int kSlot = 1;
  const ui::FontText* slot = vux::gui::TextRendererSlot(kSlot);
  if (slot == nullptr) {
    log::Write("autotest: FAILED gui-canvas-check - no text renderer %d yet", kSlot);
    return;
  }
  // Taken before the script runs, since it serves three times: to restore the slot, to seed the
  // recording canvas and to test the restoring.
  const gui_canvas::TextState saved = StateOf(*slot);
  BeginGuiCapture();
  {
    // The inner block destroys the live canvas while the capture is still on, so whatever its
    // destructor does comes before the leak count.
    vux::gui::LiveCanvas live;
    RunCanvasCheckScript(live, saved);
  }
  EndGuiCapture();
  gui_canvas::RecordingCanvas recording(vux::gui::GameSpriteMetrics);
  // The first wrapped text is drawn before the script sets an alignment. Without the seed its
  // recorded state would differ whenever slot 1 is not at the default alignment.
  recording.SeedText(kSlot, saved);
  RunCanvasCheckScript(recording, saved);

  const std::vector<gui_canvas::Call>& calls = GuiCaptureCalls();
  const CallCounts counts = CountCalls(calls);
  const std::string mismatch = gui_canvas::Compare(recording.calls, calls);
  // The slot is looked up afresh; if it is gone, restored is 0.
  const ui::FontText* after = vux::gui::TextRendererSlot(kSlot);
  const bool restored = after != nullptr && StateOf(*after) == saved;
  log::Write(
      "autotest: gui-canvas-check calls=%zu sprites=%d text=%d wrapped=%d lines=%d mismatch=%d leaked=%d "
      "restored=%d live=%d fills=%d",
      calls.size(), counts.sprites, counts.lines + counts.wrapped, counts.wrapped, counts.lines,
      mismatch.empty() ? 0 : 1, GuiCaptureLeaked(), restored ? 1 : 0, recording.created - recording.released,
      counts.fills);
  if (!mismatch.empty()) log::Write("autotest: FAILED gui-canvas-check %s", mismatch.c_str());
}

}  // namespace

void BeginGuiCapture() {
  GuiCaptureState& state = State();
  // A capture still running is ended first. Otherwise the observers here would be saved as the
  // earlier ones and each would forward to itself without end.
  if (state.active) EndGuiCapture();
  state.calls.clear();
  state.references.clear();
  state.instance_names.clear();
  state.saved_sprite = ui::GetSpriteObserver();
  state.saved_text = ui::GetTextObserver();
  state.saved_fill = ui::GetFillObserver();
  ui::SetSpriteObserver(&kSpriteObserver);
  ui::SetTextObserver(&kTextObserver);
  ui::SetFillObserver(&kFillObserver);
  state.active = true;
}

// Does nothing when no capture is on, so an extra call cannot install null observers over those of
// someone else.
void EndGuiCapture() {
  GuiCaptureState& state = State();
  if (!state.active) return;
  ui::SetSpriteObserver(state.saved_sprite);
  ui::SetTextObserver(state.saved_text);
  ui::SetFillObserver(state.saved_fill);
  state.saved_sprite = nullptr;
  state.saved_text = nullptr;
  state.saved_fill = nullptr;
  state.active = false;
}

bool GuiCaptureActive() { return State().active; }

// The reference points into the shared state: the next BeginGuiCapture empties the vector behind
// it.
const std::vector<gui_canvas::Call>& GuiCaptureCalls() { return State().calls; }

// Counts sprites, not instances, whose use count is not back at its value before the capture. It
// reads the sprites themselves, so they must still exist, and it means something only once the
// instances have been released.
int GuiCaptureLeaked() {
  std::map<const ui::Sprite*, std::int32_t> expected;
  // emplace keeps the first entry of a sprite. If its count was 4 after the first creation and 5
  // after the second, 3 is expected and the 5 is ignored.
  for (const auto& [sprite, count] : State().references) expected.emplace(sprite, count - 1);
  int leaked = 0;
  for (const auto& [sprite, count] : expected) {
    if (sprite->use_count != count) ++leaked;
  }
  return leaked;
}

// True means that the name was handled here, not that the check passed; the outcome is in the log.
bool ExecuteGuiCaptureCommand(const std::string& name, const std::vector<std::string>&) {
  if (name != "gui-canvas-check") return false;
  GuiCanvasCheck();
  return true;
}

}  // namespace vux::test
