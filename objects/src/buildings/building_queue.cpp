/*
 * Keeps the line of guests waiting at a building and the map points they stand on. Points are laid
 * in 16-unit steps outward from the serve point, turning where cell flags block the way;
 * capacities of 0 or above kMaxQueuePoints have no such array and work from tail and direction.
 * guests and commodities are parallel lists, so an entry must be added to or removed from both
 * together. Enqueueing moves the tail outward and can send the guest a spot, dequeueing takes the
 * front and moves up the rest, and clearing or boarding messages the guests before emptying the
 * lists.
 */
#include <cmath>
#include <cstdio>

#include "base/call_counter.h"
#include "building_internal.h"
#include "game/context.h"
#include "game/rand.h"
#include "objects/building.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace building_detail;

test::CallCounter g_construct("objects.building-queue-construct");
test::CallCounter g_destruct("objects.building-queue-destruct");
test::CallCounter g_rebuild("objects.building-queue-rebuild-points");
test::CallCounter g_next("objects.building-queue-find-next-point");
test::CallCounter g_enqueue("objects.building-queue-enqueue");
test::CallCounter g_dequeue("objects.building-queue-dequeue");
test::CallCounter g_tail("objects.building-queue-get-tail-point");
test::CallCounter g_closing("objects.building-queue-clear-for-closing");
test::CallCounter g_closing_guests("objects.building-queue-clear-for-closing-with-guests");
test::CallCounter g_breakdown("objects.building-queue-clear-for-breakdown");
test::CallCounter g_breakdown_guests("objects.building-queue-clear-for-breakdown-with-guests");
test::CallCounter g_board("objects.building-queue-board-queued-guests");
test::CallCounter g_load("objects.building-queue-load");

// An all-beach or all-path line of the wrapping grid never ends a run.
constexpr int kMaxRun = 128;

constexpr QueuePoint kW{-16, -16}, kE{16, 16}, kA{16, -16}, kB{-16, 16};

QueuePoint Add(QueuePoint a, QueuePoint b) { return {a.x + b.x, a.y + b.y}; }

// Without a usable grid the flags read 0, and the tests below all reject 0, so the map then counts
// as blocked everywhere.
std::uint32_t Word(QueuePoint p) {
  map::Grid* g = game::GetContext().map_grid;
  return g != nullptr && g->tile_size >= 2 ? g->GetCellAtWorldPoint(p.x, p.y).flags : 0u;
}

// The tests from here to TailCellOk differ in which flags they forgive. A cell of 0x10000800 shows
// it: StraightOpen and SideOpen refuse it for bit 0x800, while StepOpen and BackOpen look only at
// 0x8000 there and let it pass.
bool StraightOpen(std::uint32_t w) { return (w & 0x10008800u) == 0x10000000u || (w & 0x8012u) == 2u; }
bool SideOpen(std::uint32_t w) {
  return ((w & 0x10000080u) != 0 && (w & 0x8800u) == 0) || (w & 0x8012u) == 2u;
}
bool LooseOpen(std::uint32_t w) {
  return ((w & 0x10000080u) != 0 && (w & 0x8800u) != 0x800u) || ((w & 2u) != 0 && (w & 0x8010u) != 0x10u);
}
bool StepOpen(std::uint32_t w) {
  return ((w & 0x10000080u) != 0 && (w & 0x8000u) == 0) || ((w & 2u) != 0 && (w & 0x8010u) != 0x10u);
}
bool BackOpen(std::uint32_t w) {
  return ((w & 0x10000080u) != 0 && (w & 0x8000u) == 0) || (w & 0x8012u) == 2u;
}
bool TailCellOk(std::uint32_t w) { return (w & 0x10000082u) != 0 && (w & 0x10u) == 0 && (w & 0x8000u) == 0; }

bool Diagonal(QueuePoint d) { return (d.x == 16 && d.y == -16) || (d.x == -16 && d.y == 16); }
// Sides are fixed per axis, not per heading: (16, 16) and (-16, -16) both have kA as their left.
QueuePoint LeftOf(QueuePoint d) { return Diagonal(d) ? kW : kA; }
QueuePoint RightOf(QueuePoint d) { return Diagonal(d) ? kE : kB; }

int Run(QueuePoint from, QueuePoint step) {
  int n = 0;
  while (n < kMaxRun && SideOpen(Word(from))) {
    ++n;
    from = Add(from, step);
  }
  return n;
}

bool HasPoints(const BuildingQueue& q) { return q.max_length >= 1 && q.max_length <= kMaxQueuePoints; }

// Points before a stay put, and each later one is a step from the one before it. With serve_point
// (100, 100) and direction (16, 16) on open cells, points[0] is (116, 116) and points[1] is (132,
// 132).
void LayFrom(BuildingQueue& q, std::uint32_t a) {
  if (!HasPoints(q) || q.points.size() != q.max_length + 1) return;
  QueuePoint d = q.direction;
  // After a turn the heading no longer equals q.direction, so it is taken from the last two points
  // kept.
  if (a > 1) d = {q.points[a - 1].x - q.points[a - 2].x, q.points[a - 1].y - q.points[a - 2].y};
  for (std::uint32_t i = a; i <= q.max_length; ++i) {
    const QueuePoint base = i == 0 ? q.serve_point : q.points[i - 1];
    const QueuePoint candidate = Add(base, d);
    if (StraightOpen(Word(candidate))) {
      q.points[i] = candidate;
      continue;
    }
    const QueuePoint lo = LeftOf(d), ro = RightOf(d);
    const QueuePoint l = Add(base, lo), r = Add(base, ro);
    const std::uint32_t lw = Word(l), rw = Word(r);
    const bool l_ok = SideOpen(lw), r_ok = SideOpen(rw);
    int pick = 0;  // -1 left, 1 right, 0 blocked candidate
    bool by_runs = false;
    // On this axis two open sides are settled by run length, and otherwise LooseOpen decides, left
    // first. The other axis goes by run length in more cases, as a side that fails SideOpen simply
    // counts as a run of 0.
    if (Diagonal(d)) {
      if (l_ok && r_ok) by_runs = true;
      else pick = LooseOpen(lw) ? -1 : (LooseOpen(rw) ? 1 : 0);
    } else if ((!r_ok || (lw & 0x10000080u) == 0 || (lw & 0x800u) != 0) &&
               ((lw & 2u) == 0 || (lw & 0x8010u) == 0x10u)) {
      pick = r_ok ? 1 : (l_ok ? -1 : 0);
    } else {
      by_runs = true;
    }
    // The longer run wins and a tie goes left: 5 on the right against 3 on the left picks right, 3
    // against 3 picks left.
    if (by_runs) pick = Run(r, ro) > Run(l, lo) ? 1 : -1;
    // With nowhere to turn, the blocked point is kept and the heading stays, so the array has no
    // gaps.
    if (pick == 0) {
      q.points[i] = candidate;
    } else {
      d = pick < 0 ? lo : ro;
      q.points[i] = pick < 0 ? l : r;
    }
  }
}

void Notify31(const BuildingQueue& q, std::int32_t guest, QueuePoint p, float delay) {
  const auto x = static_cast<std::int32_t>(p.x), y = static_cast<std::int32_t>(p.y);
  if (delay > 0.0f) PostDelayed(q.owner, guest, 31, x, y, delay);
  else Post(q.owner, guest, 31, x, y);
}

void Empty(BuildingQueue& q) {
  q.guests.clear();
  q.commodities.clear();
  q.tail = q.serve_point;
}

void Clear(BuildingQueue* q, int reason) {
  for (std::int32_t guest : q->guests) Post(q->owner, guest, 73, 0, reason);
  Empty(*q);
}

}  // namespace

// A given memory must already hold a live BuildingQueue; its guests and commodities are kept while
// the points are laid anew. The array needs max_length + 1 places because BuildingQueueEnqueue
// uses the guest count, 1 to max_length, as its index.
BuildingQueue* BuildingQueueConstruct(BuildingQueue* memory, std::uint32_t max_length, float serve_x, float serve_y,
                                      float direction_x, float direction_y, std::int32_t owner) {
  g_construct.Count();
  BuildingQueue* q = memory != nullptr ? memory : new BuildingQueue();
  q->owner = owner;
  q->max_length = max_length;
  q->serve_point = {serve_x, serve_y};
  q->direction = {direction_x, direction_y};
  q->tail = q->serve_point;
  q->points.clear();
  if (HasPoints(*q)) {
    q->points.resize(max_length + 1);
    LayFrom(*q, 0);
  }
  return q;
}

void BuildingQueueDelete(BuildingQueue* queue) {
  g_destruct.Count();
  delete queue;
}

// Gives the re-laid point without moving tail, which is left to the caller. A start past the
// capacity, or a queue without points, gives the current tail.
void BuildingQueueRebuildPoints(void* queue, float out[2], std::uint32_t start) {
  g_rebuild.Count();
  auto* q = static_cast<BuildingQueue*>(queue);
  QueuePoint p = q->tail;
  if (HasPoints(*q) && start <= q->max_length) {
    LayFrom(*q, start);
    p = q->points[start];
  }
  out[0] = p.x;
  out[1] = p.y;
}

// Tries straight on, then the sides, then back, and settles for the blocked point ahead if all
// fail. A turn changes q->direction at once but tail doesn't move, so the caller must store the
// result as the new tail before asking for another point.
void BuildingQueueFindNextPoint(void* queue, float out[2]) {
  g_next.Count();
  auto* q = static_cast<BuildingQueue*>(queue);
  const QueuePoint d = q->direction;
  QueuePoint result = Add(q->tail, d);
  if (!StepOpen(Word(result))) {
    const QueuePoint lo = LeftOf(d), ro = RightOf(d);
    const QueuePoint l = Add(q->tail, lo), r = Add(q->tail, ro);
    const std::uint32_t lw = Word(l), rw = Word(r);
    const bool l_ok = SideOpen(lw), r_ok = SideOpen(rw);
    int pick = 0;
    // A random number is drawn only when both sides are open.
    if (l_ok && r_ok) {
      pick = game::Rand() % 2 == 0 ? 1 : -1;
    } else if (Diagonal(d)) {
      const bool l_loose = ((lw & 0x10000080u) != 0 && (lw & 0x8800u) == 0) ||
                           ((lw & 2u) != 0 && (lw & 0x8010u) != 0x10u);
      pick = l_loose ? -1 : (r_ok ? 1 : 0);
    } else {
      pick = r_ok ? 1 : (l_ok ? -1 : 0);
    }
    if (pick != 0) {
      q->direction = pick < 0 ? lo : ro;
      result = pick < 0 ? l : r;
    } else {
      const QueuePoint back{q->tail.x - d.x, q->tail.y - d.y};
      if (BackOpen(Word(back))) {
        result = back;
        q->direction = {-d.x, -d.y};
      }
    }
  }
  out[0] = result.x;
  out[1] = result.y;
}

bool BuildingQueueEnqueue(void* queue, std::int32_t guest, std::int32_t slot, bool notify) {
  g_enqueue.Count();
  auto* q = static_cast<BuildingQueue*>(queue);
  // A full queue answers with 32 and one of capacity 0 with 34; neither adds the guest.
  if (q->guests.size() >= q->max_length) {
    Post(q->owner, guest, q->max_length != 0 ? 32 : 34, 0, 0);
    return false;
  }
  q->guests.push_back(guest);
  q->commodities.push_back(slot);
  // Without notify the guest is only listed: tail stays and no message is sent.
  if (!notify) return true;
  const auto n = static_cast<std::uint32_t>(q->guests.size());
  float p[2];
  if (q->max_length > kMaxQueuePoints) {
    BuildingQueueFindNextPoint(q, p);
    q->tail = {p[0], p[1]};
  } else {
    q->tail = q->points[n];
  }
  Post(q->owner, guest, 33, 0, 0);
  // The map can change after the points were laid, so the cell is tested again. Only points from n
  // on are re-laid, which leaves the places of guests ahead alone.
  if (!TailCellOk(Word(q->tail)) && HasPoints(*q)) {
    BuildingQueueRebuildPoints(q, p, n);
    q->tail = q->points[n];
  }
  Notify31(*q, guest, q->tail, 0.0f);
  return true;
}

bool BuildingQueueDequeue(void* queue, std::int32_t& guest, std::int32_t& slot) {
  g_dequeue.Count();
  auto* q = static_cast<BuildingQueue*>(queue);
  if (q->guests.empty() || q->commodities.empty()) return false;
  guest = q->guests.front();
  slot = q->commodities.front();
  q->guests.pop_front();
  q->commodities.pop_front();
  // Points are re-laid from each guest's index onwards, so a place is settled before the next is
  // derived from it. After the loop tail is the last guest's place.
  for (std::size_t j = 0; j < q->guests.size(); ++j) {
    QueuePoint p;
    if (HasPoints(*q) && j <= q->max_length) {
      LayFrom(*q, static_cast<std::uint32_t>(j));
      p = q->points[j];
    } else {
      // Without points the line is straight: serve_point (100, 100), direction (16, -16) and j = 2
      // give (132, 68).
      p = {q->serve_point.x + static_cast<float>(j) * q->direction.x,
           q->serve_point.y + static_cast<float>(j) * q->direction.y};
    }
    q->tail = p;
    Notify31(*q, q->guests[j], p, 3.0f);
  }
  return true;
}

// With a points array, tail moves to the last place of a full queue, however few guests are
// waiting. If that cell no longer passes, the whole line is laid again from index 0; without an
// array the stored tail is returned.
void BuildingQueueGetTailPoint(void* queue, float out[2]) {
  g_tail.Count();
  auto* q = static_cast<BuildingQueue*>(queue);
  if (HasPoints(*q) && q->points.size() == q->max_length + 1) {
    q->tail = q->points[q->max_length];
    const std::uint32_t w = Word(q->tail);
    if (!((w & 0x10000082u) != 0 && (w & 0x12u) != 0x12u && (w & 0x8000u) == 0)) {
      LayFrom(*q, 0);
      q->tail = q->points[q->max_length];
    }
  }
  out[0] = q->tail.x;
  out[1] = q->tail.y;
}

void BuildingQueueClearForClosing(void* queue) {
  if (queue == nullptr) return;
  g_closing.Count();
  auto* q = static_cast<BuildingQueue*>(queue);
  if (!q->guests.empty()) g_closing_guests.Count();
  Clear(q, 6);
}

void BuildingQueueClearForBreakdown(void* queue) {
  if (queue == nullptr) return;
  g_breakdown.Count();
  auto* q = static_cast<BuildingQueue*>(queue);
  if (!q->guests.empty()) g_breakdown_guests.Count();
  Clear(q, 7);
}

void BuildingQueueBoardQueuedGuests(void* queue, std::int32_t vehicle) {
  g_board.Count();
  auto* q = static_cast<BuildingQueue*>(queue);
  // The vehicle is sent the guest count first, while the list still holds it. Guests then follow
  // at steps of 0.5, so three of them get delays of 0, 0.5 and 1.0.
  Post(q->owner, vehicle, 36, 0, static_cast<std::int32_t>(q->guests.size()));
  for (std::size_t i = 0; i < q->guests.size(); ++i) {
    PostDelayed(q->owner, q->guests[i], 78, 0, vehicle, 0.5f * static_cast<float>(i));
  }
  Empty(*q);
}

bool BuildingQueueLoadJson(void* queue, const world_save::BuildingQueueJson& record, std::string& error) {
  g_load.Count();
  auto* q = static_cast<BuildingQueue*>(queue);
  char text[160];
  // The checks come before any field is written, so a rejected record leaves owner, serve_point
  // and direction as they were, though the guests are dropped. Capacity must match because it
  // isn't loaded and the points array was sized for it.
  if (record.max_length != q->max_length) {
    std::snprintf(text, sizeof text, "building.queue.max_length: %u does not match the building's capacity %u",
                  record.max_length, q->max_length);
  } else if (record.guests.size() != record.commodities.size()) {
    std::snprintf(text, sizeof text, "building.queue.commodities: %zu entries for %zu guests",
                  record.commodities.size(), record.guests.size());
  } else if (record.guests.size() > record.max_length) {
    std::snprintf(text, sizeof text, "building.queue.guests: %zu guests for %u places", record.guests.size(),
                  record.max_length);
  } else {
    q->owner = record.owner;
    q->serve_point = {record.serve_point[0], record.serve_point[1]};
    q->direction = {record.direction[0], record.direction[1]};
    q->guests.assign(record.guests.begin(), record.guests.end());
    q->commodities.assign(record.commodities.begin(), record.commodities.end());
    return true;
  }
  error = text;
  Empty(*q);
  return false;
}

}  // namespace vux::object
