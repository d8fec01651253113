// The professions' native actions: the cleaner's toilet wait and bin front,
// the lifeguard's hand-over after a rescue and beach point, the rep's guest
// opinion counters and the guard's choice of caution, fine or detention.
#include <cmath>
#include <cstring>

#include "base/call_counter.h"
#include "game/context.h"
#include "game/rand.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "staff_internal.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace staff_detail;

// Carries out single decisions and moves for staff members. Results go into the staff object's
// fields, into messages it posts to itself, or into positions and sprite directions. A false
// return means the target or input was unusable and the staff member was left unchanged; true can
// still mean that no action was chosen. RepAddOpinionData hands its opinion to RepEvaluateOpinions
// through the rep's feedback fields, so the two must change together.
test::CallCounter g_lifeguard_actions("objects.lifeguard-actions");
test::CallCounter g_lifeguard_declined("objects.lifeguard-actions-declined");
test::CallCounter g_rep_actions("objects.rep-security-actions");
test::CallCounter g_rep_declined("objects.rep-security-actions-declined");

bool LifeguardDeclined() {
  g_lifeguard_declined.Count();
  return false;
}

// In C++ the % result keeps the dividend's sign, so a negative remainder gets n added: -1 with n
// 128 gives 127. n must not be zero; LifeguardFindBeachPoint checks the grid size first.
std::uint32_t Wrap(std::int64_t v, std::uint32_t n) {
  const std::int64_t m = v % static_cast<std::int64_t>(n);
  return static_cast<std::uint32_t>(m < 0 ? m + n : m);
}

int DirOf(const StaffSprite* sprite) { return sprite ? sprite->Dir() : 0; }

}  // namespace

bool CleanerCleanToiletTime(Cleaner& cleaner) {
  auto* toilet = dynamic_cast<Building*>(ObjectById(cleaner.destination_object));
  if (toilet == nullptr) return false;
  const std::int32_t v = toilet->visits_since_cleaned;
  // Half the visit count, held between 2 and 15: 3 visits give 2, 9 give 4 and 40 give 15.
  std::int32_t delay = v < 4 ? 2 : v / 2;
  if (delay > 15) delay = 15;
  messages::Message m = ToSelf(cleaner, 57, 0, 0);
  m.extra = 115;
  PostDelayed(m, static_cast<float>(delay));
  return true;
}

bool CleanerGoToBinFront(Cleaner& cleaner) {
  Base* bin = ObjectById(cleaner.destination_object);
  if (bin == nullptr) return false;
  // Indexed by the bin's sprite direction; 22 on both axes keeps diagonals about 31 units away
  // too. Direction 2 with a bin at (500, 300) gives (469, 300). Without a usable direction the
  // target is the bin's own position.
  static const int kFront[8][2] = {{0, 31}, {-22, 22}, {-31, 0}, {-22, -22}, {0, -31}, {22, -22}, {31, 0}, {22, 22}};
  const int d = bin->sprite ? bin->sprite->Direction() : -1;
  float x = bin->position[0], y = bin->position[1];
  if (d >= 0 && d < 8) {
    x += static_cast<float>(kFront[d][0]);
    y += static_cast<float>(kFront[d][1]);
  }
  cleaner.bin_pos[0] = x;
  cleaner.bin_pos[1] = y;
  Post(ToSelf(cleaner, 8, TruncInt(x), TruncInt(y)));
  return true;
}

bool LifeguardOffsetAfterRescue(Lifeguard& lifeguard) {
  g_lifeguard_actions.Count();
  Base* guest = ObjectById(lifeguard.saving_guest);
  if (guest == nullptr || !guest->IsMover()) return LifeguardDeclined();
  static const int kA[8][2] = {{-9, -80}, {49, -68}, {77, -12}, {61, 48}, {9, 80}, {-49, 68}, {-77, 12}, {-61, -48}};
  static const int kB[8][2] = {{6, -66}, {52, -44}, {67, 4}, {43, 52}, {-6, 66}, {-52, 44}, {-67, -4}, {-43, -52}};
  // Read before either Teleport, because both tables are relative to where the lifeguard stood.
  // Direction 0 at (1000, 1000) puts the lifeguard at (991, 920) and the guest at (1006, 934).
  const float x = lifeguard.position[0], y = lifeguard.position[1], z = lifeguard.position[2];
  const int d = DirOf(lifeguard.look.get());
  float own[2] = {x, y}, other[2] = {x, y};
  if (d >= 0 && d < 8) {
    own[0] += static_cast<float>(kA[d][0]);
    own[1] += static_cast<float>(kA[d][1]);
    other[0] += static_cast<float>(kB[d][0]);
    other[1] += static_cast<float>(kB[d][1]);
  }
  // Turns two of eight steps onward, so 7 becomes 1; the guest below turns two steps back from its
  // own direction, so 7 becomes 5.
  if (lifeguard.look) FaceDirection(*lifeguard.look, ((d % 8) + 8 + 2) % 8);
  lifeguard.Teleport(own[0], own[1], z);
  static_cast<Mover*>(guest)->Teleport(other[0], other[1], z);
  if (auto* g = dynamic_cast<Guest*>(guest)) {
    if (GuestSprite* look = g->Look()) {
      int gd = (look->Dir() + 6) % 8;
      if (gd < 0) gd += 8;
      // A look may have fewer than eight directions, so the result is held to its last one, or to
      // 0 if it reports none.
      if (gd >= look->AnimationDirections()) gd = look->AnimationDirections() - 1;
      look->SetDir(gd < 0 ? 0 : gd);
    }
  }
  return true;
}

bool LifeguardFindBeachPoint(Lifeguard& lifeguard) {
  g_lifeguard_actions.Count();
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr || grid->width == 0 || grid->height == 0 || !lifeguard.has_beach_area) return LifeguardDeclined();
  if (lifeguard.beach_area < 0 || static_cast<std::size_t>(lifeguard.beach_area) >= grid->beach_areas.size())
    return LifeguardDeclined();
  const map::Area& area = grid->beach_areas[static_cast<std::size_t>(lifeguard.beach_area)];
  const double width = area.x1 - area.x0, height = area.y1 - area.y0;
  std::uint32_t column = 0, row = 0;
  bool found = false;
  // The map data always has beach tiles in the box; a bound keeps bad data from spinning.
  for (int draw = 0; draw < 1000 && !found; ++draw) {
    // Scales each draw to the box: x0 10, x1 20 and a draw of 16384 give column 15. A draw of
    // 32767 lands on x1 itself; Wrap then keeps the index inside the grid.
    const double r1 = game::Rand(), r2 = game::Rand();
    column = Wrap(static_cast<std::int64_t>(r1 / 32767.0 * width + area.x0), grid->width);
    row = Wrap(static_cast<std::int64_t>(r2 / 32767.0 * height + area.y0), grid->height);
    // Bit 2 must be set and bit 0x10 clear: flags 0x03 pass, 0x12 do not.
    found = (grid->cells[column + grid->width * row].flags & 0x12u) == 2u;
  }
  if (!found) {
    if (area.tiles.empty()) return LifeguardDeclined();
    column = Wrap(area.tiles[0].first, grid->width);
    row = Wrap(area.tiles[0].second, grid->height);
  }
  const auto p = grid->TileToWorldOrigin(column, row);
  int type = 8;
  if (lifeguard.times_path_blocked >= 10) {
    type = lifeguard.times_path_blocked == 20 ? 13 : 5;
    lifeguard.times_path_blocked = 0;
  }
  Post(ToSelf(lifeguard, type, TruncInt(p.x), TruncInt(p.y)));
  return true;
}

bool RepAddOpinionData(Rep& rep, const messages::Message& message) {
  const std::int32_t c = message.data, v = message.flags;
  // Guests send categories 0..6 and values 0..4; anything else counts nothing.
  if (c < 0 || c > 6 || v < 0 || v > 4) return false;
  ++rep.counters[c][v];
  if (v == 2) return true;
  // Zero opens the gate at the top of RepEvaluateOpinions, and feedback_status carries the plain
  // category number into it. All three fields must be set before the call. The middle value 2 is
  // counted above but starts no evaluation.
  rep.required_feedback = 0;
  rep.feedback_status = static_cast<std::uint32_t>(c);
  rep.guest_opinion_value = v;
  RepEvaluateOpinions(rep);
  return true;
}

void RepEvaluateOpinions(Rep& rep) {
  if (rep.required_feedback != 0) return;
  std::uint32_t s = rep.feedback_status;
  const std::int32_t v = rep.guest_opinion_value;
  if ((s & ClassMask(kRep)) == 0) {
    if (s <= 6) {
      std::int32_t* pair = v < 2 ? &rep.counters[s][0] : &rep.counters[s][3];
      // Values 0 and 1 share one total, 3 and 4 the other. Counts of 4 and 2 reach the limit of 6,
      // and the pair then restarts from zero.
      if (pair[0] + pair[1] >= 6) {
        // Categories 0..6 give bits 2 to 128 for low values and 256 to 16384 for high ones, so the
        // two ranges cannot overlap.
        const std::uint32_t bits = v < 2 ? (2u << s) : (256u << s);
        MarkClass(kRep, bits);
        AddFeedback(rep.GetFeedbackText(bits), static_cast<std::int32_t>(rep.id), 7);
        pair[0] = pair[1] = 0;
      }
    }
    rep.feedback_status = 0;
    rep.required_feedback = 1;
    s = 0;
  }
  if ((s & 0x800000u) == 0 && rep.happiness < 0.6f) {
    rep.feedback_status = s | 0x800000u;
    rep.required_feedback |= 0x800000u;
    AddFeedback(rep.GetFeedbackText(0x100000), static_cast<std::int32_t>(rep.id), 7);
    StaffPushThought(rep, 0x800000);
  }
}

bool SecurityChooseAction(SecurityGuard& guard) {
  g_rep_actions.Count();
  auto* offender = dynamic_cast<Guest*>(ObjectById(guard.offender));
  if (offender == nullptr) {
    g_rep_declined.Count();
    return false;
  }
  guard.action = 0;
  const StaffServices& sv = GetStaffServices();
  float point[3];
  offender->GetPosition(point);
  // An unset service counts as not approachable. This exit returns true with action 0, so callers
  // must read action and not just the result.
  if (!(sv.guest_is_approachable && sv.guest_is_approachable(*offender)) ||
      !FindWalkablePointNear(&guard, point, 20, 10))
    return true;
  std::memcpy(guard.fine_offset, point, sizeof point);
  switch (guard.tolerance_level) {
    case 0:
      if (guard.severity == 2) {
        guard.fine_level = 0;
        guard.action = 1;
      }
      break;
    case 1:
      guard.fine_level = guard.severity == 2 ? 1 : 0;
      guard.action = 1;
      break;
    case 2:
      if (guard.severity == 2) {
        guard.action = 2;
        offender->GetPosition(point);
        FindWalkablePointNear(&guard, point, 13, 8);
        std::memcpy(guard.fine_offset, point, sizeof point);
      } else {
        guard.fine_level = 1;
        guard.action = 1;
      }
      break;
    default: break;
  }
  const bool detain = guard.action == 2;
  std::uint32_t thought = 0;
  // Runs even when action stayed 0, so the offence is still counted and the guard still gets the
  // thought for the case without detention.
  switch (offender->offence_state) {
    case 3:
      // Compares the count before the increment, so the sixth offence is the first to pass, and
      // later ones pass too.
      if (guard.vandals++ >= 5) {
        guard.required_feedback = 0;
        guard.feedback_status &= ~4u;
      }
      thought = detain ? 0x400 : 0x80;
      break;
    case 2:
      if (guard.fights++ >= 5) {
        guard.required_feedback = 0;
        guard.feedback_status &= ~8u;
      }
      thought = detain ? 0x800 : 0x100;
      break;
    case 1: {
      Manager* m = game::GetContext().object_manager;
      const std::uint64_t bins = m ? object_manager::CountByName(m, "bin") : 0;
      // More than 15 guests per bin: with 4 bins, 61 guests pass and 60 do not; with no bins a
      // single guest is enough.
      if (m != nullptr && m->active_guests.size() > 15 * bins) {
        guard.required_feedback = 0;
        guard.feedback_status &= ~2u;
      }
      thought = detain ? 0x200 : 0x40;
      break;
    }
    default: break;
  }
  if (thought != 0) StaffPushThought(guard, thought);
  return true;
}

}  // namespace vux::object
