#pragma once
// The message handler: delivers vux::messages::Message records between the
// objects, the World and the world services, either at once or later, at a
// game time, from a queue that the World's tick drains once per tick.
//
// The handler does not know the World or the objects: whoever owns it fills
// its Links (the World's clock and pause flag, delivery to an object id,
// delivery to the World, the buildings of a behaviour kind). A missing link
// reads as: game time 0, not paused, no receiver.
//
// Pause rule: while the World is paused a post is not delivered at once but
// queued just after the current game time (+0.0001), so it is delivered on the
// first tick after the pause; sender -3 is delivered even while paused.
//
// Nesting: an unpaused post runs the receiver inside the post, and the
// receiver may post again. Past kMaxDispatchDepth nested deliveries a post is
// queued at the current game time instead, so it is delivered by the next
// Update in posting order; a chain of messages can no longer exhaust the stack.
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "scripting/message.h"

namespace vux::messages {

inline constexpr std::int32_t kWorldReceiver = -2;
inline constexpr std::int32_t kNobody = -1;
inline constexpr std::int32_t kUnpausableSender = -3;
inline constexpr int kMaxDispatchDepth = 64;
// Sent to the World, forwarded to the first ship stop (else bus stop) and the
// first complaints hut.
inline constexpr std::int32_t kForwardToStops = 83;
inline constexpr int kShipStopKind = 12;
inline constexpr int kBusStopKind = 13;
inline constexpr int kComplaintsHutKind = 14;

struct Links {
  void* context = nullptr;  // passed to every link
  float (*game_time)(void* context) = nullptr;
  bool (*world_paused)(void* context) = nullptr;
  // Delivers to the object with this id; false when there is none or it did
  // not handle the message.
  bool (*deliver_to_object)(void* context, std::int32_t receiver, Message& message) = nullptr;
  // Delivers to the World (receiver -2, any type but 83); `payload` is the
  // placement payload of an object-creation request or null.
  bool (*deliver_to_world)(void* context, Message& message, const char* payload) = nullptr;
  // Appends the ids of the buildings whose behaviour kind is `kind`, in the
  // object manager's building list order.
  void (*buildings_of_kind)(void* context, int kind, std::vector<std::int32_t>& out) = nullptr;
};

struct Handler {
  Links links;
  std::vector<Message> pending;  // waiting for their time, in queuing order
  std::vector<Message> ready;    // being delivered by Update; empty between ticks
  int dispatch_depth = 0;        // nested unpaused deliveries running now
};

namespace message_facade {

// Hooks of the automation harness; a hook answering true swallows the message
// (neither delivered nor queued; the post still answers true). Null by default.
extern bool (*g_postProbe)(Handler* handler, const Message& message);
extern bool (*g_postDelayedProbe)(Handler* handler, const Message& message, float delay);

// A new empty handler, made the game context's current one.
Handler* Create();
void SetCurrent(Handler* handler);
Handler* Current();
// Clears the context's current handler when it is this one; null allowed.
void Destroy(Handler* handler);

// Delivers at once (stamped with the game time) unless the World is paused or
// the delivery depth is exhausted, see above. Always true.
bool Post(Handler& handler, const Message& message);
bool Post(Handler* handler, const Message& message);
// Queues for game time + delay, paused or not. Always true.
bool PostDelayed(Handler& handler, const Message& message, float delay);
bool PostDelayed(Handler* handler, const Message& message, float delay);

// Moves every pending message whose time is not later than the game time (a
// NaN time counts as due) to the ready list, keeping queuing order, and
// delivers them front to back. Messages queued meanwhile wait for the next
// Update, even with delay 0.
void Update(Handler& handler);
void Update(Handler* handler);

// Removes the pending messages to `receiver` except those of types 22, 31,
// 56, 63 and 84; answers how many were removed. The rest keep their order.
int ClearDelayedForReceiver(Handler& handler, std::int32_t receiver);
int ClearDelayedForReceiver(Handler* handler, std::int32_t receiver);

// Delivers one message now: to the object `message.receiver`, or to the World
// for receiver -2. Type 83 to the World is re-posted to the first ship stop
// (else the first bus stop; receiver -1 when neither exists) and to the first
// complaints hut when there is one; the re-posts follow the pause rule but
// skip the post hook. Answers the receiver's result (false without one).
bool Dispatch(Handler& handler, const Message& message, const char* payload);
bool Dispatch(Handler* handler, const Message& message, const char* payload);

}  // namespace message_facade
}  // namespace vux::messages
