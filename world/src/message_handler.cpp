/*
 * Routes messages to single objects or to the world, either at once or after a delay. A post goes
 * straight through Dispatch unless the world is paused or deliveries are nested too deep; then it
 * waits in the handler's pending list. Update moves the due messages from pending to ready and
 * dispatches them in order. The clock, the pause state and the delivery itself are callbacks in
 * the handler's links, so those must be set before a message can reach a receiver. The game
 * context holds the current handler, which Create sets and Destroy clears.
 */
#include <algorithm>
#include <cmath>

#include "base/call_counter.h"
#include "game/context.h"
#include "world/messages.h"

namespace vux::messages {
namespace {

test::CallCounter g_post_counter("messages.handler-post");
test::CallCounter g_post_delayed_counter("messages.handler-post-delayed");
test::CallCounter g_update_counter("messages.handler-update");
test::CallCounter g_clear_counter("messages.handler-clear-delayed-for-receiver");
test::CallCounter g_dispatch_counter("messages.handler-dispatch");
test::CallCounter g_construct_counter("messages.handler-construct");
test::CallCounter g_destruct_counter("messages.handler-destruct");

// Added to the clock for a message posted under pause: at time 5.0 it is stamped 5.0001, so an
// Update at the same clock reading leaves it pending.
constexpr float kPausedDelay = 0.0001f;
// Types that ClearDelayedForReceiver leaves queued even when the receiver matches. 63 is the
// delayed arrival message a new guest gets.
constexpr std::int32_t kKeptTypes[] = {22, 31, 56, 63, 84};

// Without a clock link the time stays 0, so a message posted with a positive delay does not come
// due.
float GameTime(const Handler& h) { return h.links.game_time ? h.links.game_time(h.links.context) : 0.0f; }
bool Paused(const Handler& h) { return h.links.world_paused && h.links.world_paused(h.links.context); }

// A time equal to now is due. NaN counts as due too, so such a message leaves the queue instead of
// waiting forever.
bool Due(const Message& m, float now) { return std::isnan(m.time) || !(m.time > now); }

// The pause rule and the depth guard; the post hook is the caller's business.
void PostUnhooked(Handler& h, const Message& message) {
  Message copy = message;
  const float now = GameTime(h);
  if (!Paused(h) || message.sender == kUnpausableSender) {
    copy.time = now;
    // A receiver may post again from inside its own delivery and re-enter here; the counter bounds
    // that recursion. Deliveries that Update starts do not raise it.
    if (h.dispatch_depth < kMaxDispatchDepth) {
      ++h.dispatch_depth;
      message_facade::Dispatch(h, copy, nullptr);
      --h.dispatch_depth;
    } else {
      h.pending.push_back(copy);  // due now: the next Update delivers it
    }
    return;
  }
  copy.time = now + kPausedDelay;
  h.pending.push_back(copy);
}

std::int32_t FirstBuildingOfKind(Handler& h, int kind) {
  if (!h.links.buildings_of_kind) return kNobody;
  std::vector<std::int32_t> ids;
  h.links.buildings_of_kind(h.links.context, kind, ids);
  return ids.empty() ? kNobody : ids.front();
}

// A ship stop is preferred and a bus stop is the fallback; with neither, the first copy still goes
// out, addressed to kNobody. Posting again applies the pause rule and depth guard to each copy,
// but not the post probe.
void ForwardToStops(Handler& h, const Message& message) {
  std::int32_t stop = FirstBuildingOfKind(h, kShipStopKind);
  if (stop == kNobody) stop = FirstBuildingOfKind(h, kBusStopKind);
  Message to_stop = message;
  to_stop.receiver = stop;
  PostUnhooked(h, to_stop);
  const std::int32_t hut = FirstBuildingOfKind(h, kComplaintsHutKind);
  if (hut == kNobody) return;
  Message to_hut = message;
  to_hut.receiver = hut;
  PostUnhooked(h, to_hut);
}

}  // namespace

namespace message_facade {

// A probe sees the message first; if it returns true the message goes no further, and the post
// still reports true.
bool (*g_postProbe)(Handler* handler, const Message& message) = nullptr;
bool (*g_postDelayedProbe)(Handler* handler, const Message& message, float delay) = nullptr;

Handler* Create() {
  ++g_construct_counter.calls;
  auto* handler = new Handler();
  game::GetContext().message_handler = handler;
  return handler;
}

void SetCurrent(Handler* handler) { game::GetContext().message_handler = handler; }
Handler* Current() { return game::GetContext().message_handler; }

// The context is cleared only if it still points at this handler, so destroying an older handler
// leaves a newer current one in place.
void Destroy(Handler* handler) {
  ++g_destruct_counter.calls;
  if (handler == nullptr) return;
  if (game::GetContext().message_handler == handler) game::GetContext().message_handler = nullptr;
  delete handler;
}

// The result is true whether the message was delivered, queued or taken by the probe; a failed
// delivery is not reported.
bool Post(Handler& handler, const Message& message) {
  g_post_counter.Count();
  if (g_postProbe && g_postProbe(&handler, message)) return true;
  PostUnhooked(handler, message);
  return true;
}
bool Post(Handler* handler, const Message& message) { return Post(*handler, message); }

// Queues without looking at the pause state: at time 12.0 a delay of 1.5 gives 13.5. Even a zero
// delay waits for the next Update.
bool PostDelayed(Handler& handler, const Message& message, float delay) {
  g_post_delayed_counter.Count();
  if (g_postDelayedProbe && g_postDelayedProbe(&handler, message, delay)) return true;
  Message copy = message;
  copy.time = GameTime(handler) + delay;
  handler.pending.push_back(copy);
  return true;
}
bool PostDelayed(Handler* handler, const Message& message, float delay) {
  return PostDelayed(*handler, message, delay);
}

void Update(Handler& handler) {
  ++g_update_counter.calls;
  const float now = GameTime(handler);
  // The due messages move to `ready` and the rest close up, both in their
  // order, in one pass without the scratch buffer of a stable partition.
  auto& pending = handler.pending;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (Due(pending[i], now)) {
      handler.ready.push_back(pending[i]);
    } else {
      if (kept != i) pending[kept] = pending[i];
      ++kept;
    }
  }
  pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(kept), pending.end());
  // Deliveries may post more (into `pending`) and, through a nested Update,
  // even touch `ready`, so walk it by index and take a copy of each message.
  for (std::size_t i = 0; i < handler.ready.size(); ++i) {
    const Message message = handler.ready[i];
    Dispatch(handler, message, nullptr);
  }
  handler.ready.clear();
}
void Update(Handler* handler) { Update(*handler); }

// Searches pending alone, so a message already moved to ready is still delivered. With receiver 7
// holding types 3 and 63, clearing 7 removes the first, keeps the second and returns 1.
int ClearDelayedForReceiver(Handler& handler, std::int32_t receiver) {
  g_clear_counter.Count();
  const auto kept = [](std::int32_t type) {
    return std::find(std::begin(kKeptTypes), std::end(kKeptTypes), type) != std::end(kKeptTypes);
  };
  // The kept messages close up in their order; the removed ones are not
  // wanted in any order, so no scratch buffer as a stable partition takes.
  auto& pending = handler.pending;
  const auto removed_from = std::remove_if(pending.begin(), pending.end(), [&](const Message& m) {
    return m.receiver == receiver && !kept(m.type);
  });
  const auto removed = static_cast<int>(pending.end() - removed_from);
  pending.erase(removed_from, pending.end());
  return removed;
}
int ClearDelayedForReceiver(Handler* handler, std::int32_t receiver) {
  return ClearDelayedForReceiver(*handler, receiver);
}

// The payload travels on the world route alone; object deliveries and forwarded messages go
// without it. A missing delivery link gives false.
bool Dispatch(Handler& handler, const Message& message, const char* payload) {
  g_dispatch_counter.Count();
  // The callbacks get this copy, so their changes do not reach the caller's message.
  Message copy = message;
  if (message.receiver != kWorldReceiver) {
    if (!handler.links.deliver_to_object) return false;
    return handler.links.deliver_to_object(handler.links.context, message.receiver, copy);
  }
  if (message.type != kForwardToStops) {
    if (!handler.links.deliver_to_world) return false;
    return handler.links.deliver_to_world(handler.links.context, copy, payload);
  }
  ForwardToStops(handler, message);
  return true;
}
bool Dispatch(Handler* handler, const Message& message, const char* payload) {
  return Dispatch(*handler, message, payload);
}

}  // namespace message_facade
}  // namespace vux::messages
