// Self-exercising drivers of the World's message fan-outs, started by the
// harness's "call-drive". They save nothing: the messages are delivered at
// once, or queued by the message handler while the World is paused.
#include "base/call_counter.h"
#include "game/context.h"
#include "world/messages.h"
#include "world/placement.h"
#include "world/world.h"

namespace vux::world {
namespace {

// The drivers' own counters: nothing counts on them. The fan-out by handler
// has a ".drive" counter without a driver, so "call-drive" refuses it.
test::CallCounter g_humans_drive("world.post-message-to-humans.drive");
test::CallCounter g_class_alt_drive("world.post-message-to-class-alt.drive");
test::CallCounter g_buildings_drive("world.post-message-to-buildings.drive");
test::CallCounter g_class_drive("world.post-message-to-class.drive");

// Built afresh before every post: a receiver may change the message.
messages::Message DriverMessage() {
  messages::Message m{};
  m.sender = kWorldObject;
  m.receiver = messages::kNobody;
  m.type = 103;
  return m;
}

void DriveHumans(int count) {
  World* w = game::GetContext().world;
  if (w == nullptr) return;
  for (int pass = 0; pass < count; ++pass) {
    messages::Message m = DriverMessage();
    PostMessageToHumans(*w, m);
  }
}

// Every object type, 0 and 21 included, which name none.
void DriveClasses(int count) {
  World* w = game::GetContext().world;
  if (w == nullptr) return;
  for (int pass = 0; pass < count; ++pass) {
    for (int type = 0; type <= 21; ++type) {
      messages::Message m = DriverMessage();
      PostMessageToWorldClass(*w, m, type);
    }
  }
}

void DriveBuildings(int count) {
  World* w = game::GetContext().world;
  if (w == nullptr) return;
  for (int pass = 0; pass < count; ++pass) {
    messages::Message m = DriverMessage();
    PostMessageToBuildings(*w, m);
  }
}

}  // namespace

bool RegisterWorldMessageDrivers() {
  test::SetCallDriver("world.post-message-to-humans.drive", DriveHumans);
  test::SetCallDriver("world.post-message-to-class-alt.drive", DriveClasses);
  test::SetCallDriver("world.post-message-to-buildings.drive", DriveBuildings);
  return true;
}

}  // namespace vux::world
