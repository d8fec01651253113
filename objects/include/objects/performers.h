#pragma once
// Stage performers: the aerobics instructor, the cabaret dancer, the singer
// with a microphone stand, the catwalk models, the weight lifters and the wet
// T-shirt contest (three contestants and a water thrower). None runs a
// script; each is a native state machine of messages and random draws that
// walks on from its stage's spawn point, performs (taking turns in a troupe),
// cues the audience and walks off when the stage has called time.
//
// The stage is reached through PerformerServices; an entry left null reads
// the real Building (its events, its footprint on the context's grid). A
// performer whose stage is gone, or whose owner id names no building, marks
// itself deleted at the next step that reads the stage (and at its next
// update) without telling the stage; the attach hook registers only with an
// existing stage. A sprite without palettes gets palette 0 (the draws are
// still made); a performer without a sprite draws nothing and takes 1.0 s for
// each animation. Every random choice draws vux::game::Rand.
//
// Failures (vux::game::FatalError): "Update of <kind> \"%s\" failed" when the
// movement update fails; a state outside HasState or a refused exit ends the
// game through the object base's messages.
#include <cstdint>
#include <memory>

#include "objects/object.h"
#include "objects/staff.h"

namespace vux::object {

// A sprite-bank instance as performers and service staff use it.
class ShowSprite : public StaffSprite {
 public:
  // The key of the sprite the instance shows; null when it shows none.
  virtual const char* SpriteName() const = 0;
  virtual int Palette() const = 0;
  virtual void SetPalette(int palette) = 0;
  virtual int PaletteCount() const = 0;
  // The length in seconds of the animation named exactly `name` (frames per
  // direction over the instance's frame rate); false when there is none.
  virtual bool AnimationLength(const char* name, float& seconds) const = 0;
  virtual void FaceTowards(const float from[3], const float to[3]) = 0;
  virtual void DrawInWorld(const float position[3], float time) = 0;
};

// What a performer or a server reads of a building (or of any object, for
// a disc jockey's home).
struct PlaceView {
  int direction = 0;             // the sprite direction; a building's rotation 0..3
  float position[3] = {};
  bool building = false;         // a building with a definition
  std::int32_t behaviour = -1;   // the definition's behaviour kind, -1 none
  bool has_serve = false;
  float serve[3] = {};
};

struct PerformerServices {
  // A new observed sprite-bank instance of the key; null none.
  ShowSprite* (*create_sprite)(const char* key) = nullptr;
  // The object's view; false when the id names no object.
  bool (*place_of)(std::int32_t id, PlaceView& out) = nullptr;
  // The footprint offset point (a, b) of a building turned by its
  // direction; false when the id names no building.
  bool (*footprint_point)(std::int32_t building, float a, float b, float out[2]) = nullptr;
  // The stage's events: register an actor, post to the current audience.
  void (*add_actor)(std::int32_t stage, std::int32_t actor) = nullptr;
  void (*post_to_audience)(std::int32_t stage, const messages::Message& message, float delay) = nullptr;
};
void SetPerformerServices(const PerformerServices& services);
const PerformerServices& GetPerformerServices();

// What the six classes share: the record, the creation hooks, the geometry,
// the script-interface animation call and drawing.
class Performer : public Mover {
 public:
  Performer(const char* name, const char* kind);
  ~Performer() override;

  bool Update() override;
  float PlayAnimation(const char* name, unsigned reverse, int next_state, unsigned loop,
                      const char* unused) override;
  void GetValue(script::ScriptValue* out, int value_id, long operand) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;  // nothing
  void Draw() override;

  // The World's creation hooks: the look, then the stage.
  virtual void SetVariant(int variant) = 0;
  virtual void AttachToBuilding(int building);

  ShowSprite* Look() const { return look.get(); }

  std::int32_t action_state = 0;
  std::uint32_t performer_type = 0;
  std::int32_t owner = 0;
  float action_point[3] = {};
  bool finished = false;
  std::unique_ptr<ShowSprite> look;

 protected:
  // The stage's direction 0..3 and position; a missing stage marks the
  // performer deleted and answers false.
  bool Stage(PlaceView& out);
  bool StageDir(int& d);
  // The stage's footprint offset point (z 0); false as Stage.
  bool OffsetPoint(float a, float b, float out[3]);
  bool SpawnPoint(float out[3]) { return OffsetPoint(-122.0f, -286.0f, out); }
  // A solo performer's states 1 (walk on from the wings, hidden behind a
  // stage facing 1 or 2) and 6 (walk off to the spawn point) with `walk`.
  void EnterSoloWalk(unsigned state, const char* walk);
  // The troupe place of the variant (entries 0..2, the wet T-shirt contest
  // 0..3; a larger variant (0, 0)).
  bool TroupePlace(float out[3]);

  // Plays on the own sprite at the game time; 1.0 without a sprite.
  float Play(const char* animation);
  void Mode(int anim_type);
  // Turns to r, the animation's last direction when it has no more than r.
  void Face(int r);
  void NewLook(const char* key);
  // Palette (r2 mod 7) + (r1 mod m) x 10 + 2 with two draws, clipped.
  void DrawPalette(unsigned m);
  // r mod the palette count with one draw (0 without palettes).
  void DrawPaletteOfCount();
  void SetPalette(long value);

  void PostSelf(int type, int flags, int data);
  void PostTo(std::int32_t receiver, int type, int flags, int data);
  void PostAfter(std::int32_t receiver, int type, int flags, int data, float delay);
  void After(float duration) { PostAfter(static_cast<std::int32_t>(id), 57, 0, 0, duration); }
  void ChangeState(int state) { PostSelf(3, 0, state); }
  void WalkTo(const float point[3], int order = 5);
  void Cue(int type, int data, int extra, float delay);
  // Leaving at the spawn point: the leader tells the stage, all are deleted.
  void Leave(bool leader);
  // Ends a troupe member's turn (see the catwalk, lifters and contestants).
  void HandOnTurn();
  void Hide() { visible = 0; }

  bool ReceiveOther(messages::Message* message) { return Mover::ReceiveMessage(message); }

 private:
  const char* kind_;
};

class Aerobic : public Performer {
 public:
  explicit Aerobic(const char* name);
  bool HasState(unsigned state) override;
  bool OnEnterState(unsigned state) override;
  bool OnExitState() override;
  bool ReceiveMessage(messages::Message* message) override;
  void SetVariant(int variant) override;
  void AttachToBuilding(int building) override;
};

class Cabaret : public Performer {
 public:
  explicit Cabaret(const char* name);
  bool HasState(unsigned state) override;
  bool OnEnterState(unsigned state) override;
  bool OnExitState() override;
  bool ReceiveMessage(messages::Message* message) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;
  void CallFunction(int) override {}
  void SetVariant(int variant) override;

 private:
  bool StageSpot(int d, float out[3]);
  bool ExitSpot(int d, float out[3]);
  void Step(int d);
  void AtExit();
};

class Singer : public Performer {
 public:
  explicit Singer(const char* name);
  ~Singer() override;
  bool HasState(unsigned state) override;
  bool OnEnterState(unsigned state) override;
  bool OnExitState() override;
  bool ReceiveMessage(messages::Message* message) override;
  void SetVariant(int variant) override;
  void AttachToBuilding(int building) override;
  void Draw() override;

  std::unique_ptr<ShowSprite> attached;  // the microphone stand

 private:
  void Sing();
};

class Catwalk : public Performer {
 public:
  explicit Catwalk(const char* name);
  bool HasState(unsigned state) override;
  bool OnEnterState(unsigned state) override;
  bool OnExitState() override;
  bool ReceiveMessage(messages::Message* message) override;
  void SetVariant(int variant) override;
  void AttachToBuilding(int building) override;
};

class WeightLifter : public Performer {
 public:
  explicit WeightLifter(const char* name);
  ~WeightLifter() override;
  bool HasState(unsigned state) override;
  bool OnEnterState(unsigned state) override;
  bool OnExitState() override;
  bool ReceiveMessage(messages::Message* message) override;
  void SetVariant(int variant) override;
  void AttachToBuilding(int building) override;
  void Draw() override;

  std::unique_ptr<ShowSprite> attached;  // the weights, during a turn

 private:
  // The variant's animation of a use (0 walk, 1 wait, 2 pose, 3 lift,
  // 4 weights, 5 to walk); null for a variant above 2.
  const char* Anim(int use) const;
  void Step();
};

class WetTShirt : public Performer {
 public:
  explicit WetTShirt(const char* name);
  bool HasState(unsigned state) override;
  bool OnEnterState(unsigned state) override;
  bool OnExitState() override;
  bool ReceiveMessage(messages::Message* message) override;
  void SetVariant(int variant) override;
  void AttachToBuilding(int building) override;

  std::int32_t contestant = 0;

 private:
  bool Thrower() const { return performer_type > 2; }
  void CallThrower();
  void Arrived();
  void Step();
  void Called(const messages::Message& message);
};

// Fills the object factory for the performers, service staff and the
// waiter, and the World's creation set-up of each (variant and stage of a
// performer, the home of a server or waiter).
void RegisterPerformerClasses();

// Installs the self-check driver of "PerformerLifecycleAttachedFixture":
// every weight lifter's weights are released, and for an odd count replaced
// by a new instance of the lifter's own sprite. Returns true.
bool RegisterPerformerTestDrivers();

}  // namespace vux::object
