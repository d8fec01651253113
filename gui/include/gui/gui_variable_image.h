#pragma once
// Image variables: star rows, power bars, smileys, photos, pips and ticks that
// depend on game values. `DrawWidget` handles the keys drawn once into a
// dialog's surface, `DrawOverlay` those drawn every frame. Both read the game
// through `Env` and draw through `Canvas`; every sprite they create they
// release. Results: 0 not one of the routine's keys, 1 handled, 2 the key
// needs an object or an event slot and there is none.
#include <cstdint>
#include <string>
#include <vector>

namespace vux::object {
class Base;
}

namespace vux::gui_variable_image {

struct SpriteMetrics {
  int32_t directions = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Shared by every power-use bar: the blinking of an overloaded supply.
struct PowerWarningState {
  bool active = false;
  float next_toggle = 0.0f;  // game seconds
  bool visible = true;
};

enum CreateCall : int32_t { Unobserved = 0, Observed = 1 };

class Env {
 public:
  virtual ~Env() = default;
  virtual int32_t ResortRating() const = 0;
  virtual float Attractiveness() const = 0;
  virtual float Beauty() const = 0;
  virtual float Safety() const = 0;
  virtual float PowerUse() const = 0;
  virtual float MaxPower() const = 0;
  virtual float PowerOutput() const = 0;
  virtual float GameTime() const = 0;
  virtual int32_t ScreenWidth() const = 0;
  virtual float MusicVolume() const = 0;
  virtual const char* SpriteName(int32_t gui_sprite) const = 0;
  virtual PowerWarningState GetPowerWarning() const = 0;
  virtual void SetPowerWarning(const PowerWarningState& state) const = 0;
  virtual const object::Base* Provider() const = 0;
  virtual float GuestHappiness(const object::Base* guest) const = 0;
  virtual float StaffHappiness(const object::Base* staff) const = 0;
  virtual int32_t PowerOutputOf(const object::Base* building) const = 0;
  virtual bool NeedsRepair(const object::Base* building) const = 0;
  virtual double MaleIntensityOf(const object::Base* building) const = 0;
  virtual double FemaleIntensityOf(const object::Base* building) const = 0;
  virtual int32_t BuildingCount() const = 0;
  virtual const object::Base* BuildingAt(int32_t index) const = 0;
  virtual bool EventIntensity(const object::Base* building, int32_t slot, bool female,
                              float* value) const = 0;
  virtual int32_t SelectedSaveImage() const = 0;
  virtual int32_t CurrentScenario() const = 0;
  virtual int32_t SelectedBuilding() const = 0;
  virtual int32_t SelectedScenery() const = 0;
  // Ids the catalog lacks answer frame 0, rating 0, no commodities.
  virtual int32_t BuildingIcon(int32_t d) const = 0;
  virtual int32_t SceneryIcon(int32_t s) const = 0;
  virtual float SceneryRating(int32_t s) const = 0;
  virtual int32_t CommodityCount(int32_t d) const = 0;
  virtual float CommodityIntensity(int32_t d, int32_t slot, bool female) const = 0;
  virtual int32_t IconOf(const object::Base* building) const = 0;
  virtual int32_t ObjectiveCount() const = 0;
  // 0 (not done) for an index the World does not keep.
  virtual int32_t ObjectiveStatus(int32_t index) const = 0;
  virtual int32_t ProgressLabelWidth() const = 0;
  virtual int32_t TypeOf(const object::Base* object) const = 0;
  virtual bool IsFemale(const object::Base* staff) const = 0;
  virtual const char* SpriteNameOf(const object::Base* object) const = 0;
  virtual bool IsSandbox() const = 0;
  virtual int32_t Language() const = 0;
  virtual bool HasFinishedBuilding(const char* key) const = 0;
  virtual SpriteMetrics MetricsOfSprite(const char* name) const = 0;
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void Create(const char* sprite, CreateCall call, bool retain) = 0;
  virtual SpriteMetrics Metrics() = 0;
  virtual void SetAnimType(int32_t type) = 0;
  virtual void SetFrame(int32_t frame) = 0;
  virtual void SetDirection(int32_t direction) = 0;
  virtual void DrawClipped(int32_t x, int32_t y, uint32_t depth) = 0;
  virtual void Draw(int32_t x, int32_t y, int32_t src_left, int32_t src_top, int32_t src_right,
                    int32_t src_bottom, uint32_t depth) = 0;
  virtual void Release() = 0;
};

// One recorded canvas call. A create records kind, creation and name; a
// clipped draw the name, state, x, y, depth and time 999999.0; a partial draw
// the name, state, x, y, depth and source rectangle. Other fields stay 0.
struct Call {
  int32_t kind = 0;  // 0 create, 1 clipped draw, 2 partial draw
  CreateCall creation = Unobserved;
  std::string sprite;
  int32_t anim_type = 0;
  int32_t frame = 0;
  int32_t direction = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t depth = 0;
  float time = 0.0f;
  int32_t src_left = 0;
  int32_t src_top = 0;
  int32_t src_right = 0;
  int32_t src_bottom = 0;
  bool operator==(const Call& other) const;
};

// Records every call, for checks without a renderer; metrics come from the
// environment's `MetricsOfSprite`.
class RecordingCanvas final : public Canvas {
 public:
  explicit RecordingCanvas(const Env& env) : env_(env) {}
  void Create(const char* sprite, CreateCall call, bool retain) override;
  SpriteMetrics Metrics() override { return metrics_; }
  void SetAnimType(int32_t type) override { anim_type_ = type; }
  void SetFrame(int32_t frame) override { frame_ = frame; }
  void SetDirection(int32_t direction) override { direction_ = direction; }
  void DrawClipped(int32_t x, int32_t y, uint32_t depth) override;
  void Draw(int32_t x, int32_t y, int32_t src_left, int32_t src_top, int32_t src_right,
            int32_t src_bottom, uint32_t depth) override;
  void Release() override { ++releases_; }

  const std::vector<Call>& Calls() const { return calls_; }
  int32_t Creates() const { return creates_; }
  int32_t Releases() const { return releases_; }
  void Clear();

 private:
  const Env& env_;
  std::vector<Call> calls_;
  int32_t creates_ = 0;
  int32_t releases_ = 0;
  std::string sprite_;
  SpriteMetrics metrics_;
  int32_t anim_type_ = 0;
  int32_t frame_ = 0;
  int32_t direction_ = 0;
};

struct Widget {
  const char* key = "";
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  const object::Base* object = nullptr;  // a table row's object; null in a dialog
};

int DrawWidget(const Widget& widget, const Env& env, Canvas& canvas);
int DrawOverlay(const Widget& widget, const Env& env, Canvas& canvas);

int DrawKeyCount();  // 16
const char* DrawKey(int index);
int OverlayKeyCount();  // 27
const char* OverlayKey(int index);

// atoi without overflow: leading blanks and units 9..13, an optional sign,
// digits up to the first non-digit (0 without digits); a run beyond int32
// saturates at its limit.
int32_t Atoi(const char* text);
// Truncation toward zero; 0 for NaN and values outside the 64-bit range; the
// 64-bit result wraps to 32 bits.
int32_t FloatToIntWrap(double value);

}  // namespace vux::gui_variable_image
