// The lifeguard: its native actions (beach area, tower seat, tower walk,
// sea entry and shore), script functions and values, the leave step, the
// feedback checks, texts and drawing.
#include <cmath>
#include <cstring>
#include <vector>

#include "base/call_counter.h"
#include "game/context.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "staff_internal.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace staff_detail;

// Carries out what the lifeguard's scripts ask for and keeps the rescue's state. CallFunction maps
// script function numbers to native actions, which read the home tower, the map grid and the guest
// named by saving_guest, then change fields or post messages back to the lifeguard. GetValue and
// SetValue expose those same fields to the scripts, which therefore steer later steps and drawing.
// Leaving runs through Leave, whether a message or Sack asks for it, and depends on how far a
// rescue has got. Feedback bits cleared by script calls let RunFeedbackChecks report again.
test::CallCounter g_actions("objects.lifeguard-actions");
test::CallCounter g_declined("objects.lifeguard-actions-declined");
test::CallCounter g_text("objects.staff-text.lifeguard");
test::CallCounter g_set_variable("objects.lifeguard-set-variable");
test::CallCounter g_draw("objects.staff-draw.lifeguard");

// Lets an action count its refusal and return false in one statement. The actions count themselves
// first, so a declined call appears in both counters.
bool Declined() {
  g_declined.Count();
  return false;
}

// A grid with a zero side is treated as no grid, which lets callers use Wrap without dividing by
// zero.
map::Grid* Grid() {
  map::Grid* g = game::GetContext().map_grid;
  return g != nullptr && g->width != 0 && g->height != 0 ? g : nullptr;
}

double Distance(const float* a, double x, double y, double z) {
  const double dx = a[0] - x, dy = a[1] - y, dz = a[2] - z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The remainder keeps the sign of v, so a negative one is moved up by n: with n 64, -1 becomes 63
// and 64 becomes 0. n must not be zero.
std::uint32_t Wrap(std::int64_t v, std::uint32_t n) {
  const std::int64_t m = v % static_cast<std::int64_t>(n);
  return static_cast<std::uint32_t>(m < 0 ? m + n : m);
}

// The tile and its four edge neighbours are all off the shore bit 0x10.
bool ShoreTile(map::Grid& g, std::uint32_t c, std::uint32_t r) {
  // Cells are stored row by row, so c and r must already be inside the grid; NearestShore wraps
  // them first.
  if ((g.cells[c + g.width * r].flags & 0x10u) != 0) return false;
  for (int d : {0, 2, 4, 6}) {
    const map::Tile t = g.GetNeighbour(c, r, d);
    if ((g.cells[t.column + g.width * t.row].flags & 0x10u) != 0) return false;
  }
  return true;
}

// The tower's serve position moved for a tower facing 2 or 3.
bool TowerPoint(const Lifeguard& l, float out[3], int* dir) {
  // When this returns false, out and dir have not been written, so callers must check the result
  // before using them.
  Building* tower = HomeBuilding(l);
  if (tower == nullptr) return false;
  building_api::GetServePosition(tower, out);
  *dir = tower->sprite ? tower->sprite->Direction() : 0;
  // A serve position of (500, 700) becomes (471, 730) for direction 2 and (529, 730) for direction
  // 3; other directions keep it as it is.
  if (*dir == 2) out[0] -= 29.0f;
  if (*dir == 3) out[0] += 29.0f;
  if (*dir == 2 || *dir == 3) out[1] += 30.0f;
  return true;
}

// Shared by the build and serve actions, which shift the same map cell by 500 up and down. The
// change stays in the grid, so the two calls have to be paired for the cell to return to its
// height.
bool ShiftSeatHeight(Lifeguard& l, int delta, bool build) {
  g_actions.Count();
  float p[3];
  int dir = 0;
  if (!TowerPoint(l, p, &dir)) return Declined();
  map::Grid* g = Grid();
  if (g != nullptr) {
    map::GridCell& cell = g->GetCellAtWorldPoint(p[0], p[1]);
    // The sum is cut to 16 bits and wraps: 100 less 500 is stored as 65136, and adding 500 later
    // gives 100 again.
    cell.height = static_cast<std::uint16_t>(cell.height + delta);
  }
  // Building moves the lifeguard to the tower point; serving teleports to the position already
  // held. Both happen after the cell has changed.
  if (build) l.Teleport(p[0], p[1], p[2]);
  else l.Teleport(l.position[0], l.position[1], l.position[2]);
  return true;
}

// The nearest shore tile of the sea areas to the lifeguard; false none.
bool NearestShore(Lifeguard& l, map::Grid& g, std::uint32_t* column, std::uint32_t* row) {
  bool found = false;
  double best = 0.0;
  for (const map::Area& area : g.sea_areas) {
    for (const auto& [tc, tr] : area.tiles) {
      // Area tiles can lie outside the grid, so they are wrapped before they index cells.
      const std::uint32_t c = Wrap(tc, g.width), r = Wrap(tr, g.height);
      const auto o = g.TileToWorldOrigin(c, r);
      const double d = Distance(l.position, o.x, o.y, 0.0);
      // The distance test comes first and spares the neighbour lookups for tiles that cannot win.
      // On equal distances the earlier tile stays.
      if ((found && !(d < best)) || !ShoreTile(g, c, r)) continue;
      found = true;
      best = d;
      *column = c;
      *row = r;
    }
  }
  return found;
}

// Both directions of the trip use the nearest shore tile. Entering needs a guest to save; heading
// back works without one.
bool SeaPoint(Lifeguard& l, bool entry) {
  g_actions.Count();
  Guest* guest = dynamic_cast<Guest*>(ObjectById(l.saving_guest));
  if (entry && guest == nullptr) return Declined();
  map::Grid* g = Grid();
  std::uint32_t c = 0, r = 0;
  if (g == nullptr || !NearestShore(l, *g, &c, &r)) return Declined();
  // Set after the checks above, so a declined call leaves the guest unchanged.
  if (entry) guest->action_state = 1;
  const auto p = g->TileToWorldCenter(c, r);
  if (entry) {
    // Stored on entry alone; heading for shore leaves the earlier exit point in place. Scripts
    // read it as values 151 and 152.
    l.exit_point[0] = p.x;
    l.exit_point[1] = p.y;
    l.exit_point[2] = 0.0f;
  }
  // The message carries whole numbers, while the exit point keeps its fractions.
  Post(ToSelf(l, entry ? 5 : 11, TruncInt(p.x), TruncInt(p.y)));
  return true;
}

// Looks the guest up again on each call and gives null when the id does not lead to a Guest, so
// callers test the result each time.
Guest* Rescued(const Lifeguard& l) { return dynamic_cast<Guest*>(ObjectById(l.saving_guest)); }

// The carried guest shown in even passes when a guest exists; the
// rescue's own fields come back afterwards.
void DriveDraw(int count) {
  Manager* manager = game::GetContext().object_manager;
  std::int32_t guest = -1;
  if (manager != nullptr) {
    // The first guest present is enough; with none, the id stays -1 and no pass shows a guest.
    for (Base* o : manager->active_guests) {
      if (o != nullptr) {
        guest = static_cast<std::int32_t>(o->id);
        break;
      }
    }
  }
  Lifeguard* saved = nullptr;
  bool draw_guest = false;
  std::int32_t saving = -1;
  DriveCarrierDrawing("objects.staff-draw.lifeguard", kLifeguard, count, [&](CarryingProfession& member, int i) {
    auto& l = static_cast<Lifeguard&>(member);
    // The carrier is chosen inside DriveCarrierDrawing, so its fields can first be saved here, on
    // the first pass and before they are overwritten. If no pass runs, saved stays null and
    // nothing is restored.
    if (saved == nullptr) {
      saved = &l;
      draw_guest = l.draw_guest;
      saving = l.saving_guest;
    }
    l.draw_guest = i % 2 == 0 && guest >= 0;
    if (guest >= 0) l.saving_guest = guest;
  });
  if (saved != nullptr) {
    saved->draw_guest = draw_guest;
    saved->saving_guest = saving;
  }
}

[[maybe_unused]] const bool g_draw_driver = [] {
  g_draw.driver = DriveDraw;
  return true;
}();

}  // namespace

// Stores the index in beach_areas of the area whose tile origin is nearest, measured from the
// lifeguard to height 0.
bool LifeguardFindBeach(Lifeguard& l) {
  g_actions.Count();
  map::Grid* g = Grid();
  if (g == nullptr || g->beach_areas.empty()) return Declined();
  double best = 0.0;
  std::int32_t best_area = -1;
  for (std::size_t a = 0; a < g->beach_areas.size(); ++a) {
    for (const auto& [tc, tr] : g->beach_areas[a].tiles) {
      const auto o = g->TileToWorldOrigin(Wrap(tc, g->width), Wrap(tr, g->height));
      const double d = Distance(l.position, o.x, o.y, 0.0);
      if (best == 0.0 || d < best) {
        best = d;
        best_area = static_cast<std::int32_t>(a);
      }
    }
  }
  // Areas can exist without tiles; then the lifeguard's earlier beach area is kept.
  if (best_area < 0) return Declined();
  l.beach_area = best_area;
  l.has_beach_area = true;
  return true;
}

bool LifeguardSetDrawPosBuild(Lifeguard& l) { return ShiftSeatHeight(l, 500, true); }
bool LifeguardSetDrawPosServe(Lifeguard& l) { return ShiftSeatHeight(l, -500, false); }

// Directions 0 and 1 post message 9 naming the home building, while 2 and 3 post message 5 with
// the shifted point. Another direction posts nothing and still returns true.
bool LifeguardMove2Tower(Lifeguard& l) {
  g_actions.Count();
  float p[3];
  int dir = 0;
  if (!TowerPoint(l, p, &dir)) return Declined();
  if (dir == 0 || dir == 1) Post(ToSelf(l, 9, 0, l.home));
  else if (dir == 2 || dir == 3) Post(ToSelf(l, 5, TruncInt(p[0]), TruncInt(p[1])));
  return true;
}

bool LifeguardMove2SeaEntry(Lifeguard& l) { return SeaPoint(l, true); }
bool LifeguardHeadForShore(Lifeguard& l) { return SeaPoint(l, false); }

void Lifeguard::CallFunction(int function_id) {
  Guest* guest = nullptr;
  switch (function_id) {
    case 47: LifeguardHeadForShore(*this); return;
    case 136: {
      std::vector<std::int32_t> hotels;
      if (messages::Handler* h = messages::message_facade::Current(); h && h->links.buildings_of_kind)
        h->links.buildings_of_kind(h->links.context, 1, hotels);
      // Scripts call it only where a hotel exists; without one nothing is sent.
      if (!hotels.empty()) Post(ToSelf(*this, 9, 0, hotels.front()));
      return;
    }
    case 137: LifeguardMove2Tower(*this); return;
    case 138: LifeguardFindBeachPoint(*this); return;
    case 139: LifeguardMove2SeaEntry(*this); return;
    // Accepted without effect, as is 152, so neither number reaches the base class.
    case 140: return;
    case 141:
      // Puts the guest where the lifeguard is and copies the facing, limited to the directions the
      // guest's animation has: 7 with five directions becomes 4, and a negative one becomes 0.
      if ((guest = Rescued(*this)) != nullptr) {
        guest->Teleport(position[0], position[1], position[2]);
        if (GuestSprite* g = guest->Look(); g && look) {
          int d = look->Dir();
          if (d >= g->AnimationDirections()) d = g->AnimationDirections() - 1;
          g->SetDir(d < 0 ? 0 : d);
        }
      }
      return;
    case 142:
      // Tower directions 0, 1, 2 and 3 give 7, 5, 3 and 1.
      if (Building* tower = HomeBuilding(*this)) SetDirection(7 - 2 * (tower->sprite ? tower->sprite->Direction() : 0));
      return;
    case 143: LifeguardSetDrawPosBuild(*this); return;
    case 144: LifeguardSetDrawPosServe(*this); return;
    case 145: LifeguardFindBeach(*this); return;
    // Clearing bit 2 of feedback_status makes the next RunFeedbackChecks look at guest_drowned
    // again; without that the drowning would go unreported once the bit was set.
    case 146:
      guest_drowned = true;
      ++drowned;
      ++times_called_out;
      required_feedback = 0;
      feedback_status &= ~2u;
      return;
    case 147:
      ++times_called_out;
      ++saves;
      StaffPushThought(*this, 128);
      return;
    // The answer starts as false and stays so without a guest or sea tiles. any_tile can be true
    // only with a grid, so g is valid where it is used.
    case 148: {
      map::Grid* g = Grid();
      in_my_area = false;
      bool any_tile = false;
      if (g != nullptr)
        for (const map::Area& a : g->sea_areas) any_tile = any_tile || !a.tiles.empty();
      if ((guest = Rescued(*this)) != nullptr && any_tile)
        in_my_area = static_cast<std::int32_t>(
                         g->GetSeaAreaOfPoint(guest->position[0], guest->position[1], guest->position[2])) ==
                     influence_area;
      return;
    }
    case 149: LifeguardOffsetAfterRescue(*this); return;
    case 150:
    case 151:
      if ((guest = Rescued(*this)) != nullptr) guest->visible = function_id == 151 ? 1 : 0;
      return;
    case 152: return;
    default: Profession::CallFunction(function_id);
  }
}

void Lifeguard::GetValue(script::ScriptValue* out, int value_id, long operand) {
  if (SharedValue(out, value_id)) return;
  Guest* guest = Rescued(*this);
  switch (value_id) {
    case 151: return SetFloat(out, exit_point[0]);
    case 152: return SetFloat(out, exit_point[1]);
    case 153: return SetTruth(out, saving);
    case 154: return SetUnsigned(out, static_cast<std::uint32_t>(saving_guest));
    case 155: return SetTruth(out, in_sea);
    case 156: return SetTruth(out, entering_sea);
    case 157: return SetUnsigned(out, static_cast<std::uint32_t>(times_path_blocked));
    case 158: return SetFloat(out, guest ? guest->position[0] : 0.0f);
    case 159: return SetFloat(out, guest ? guest->position[1] : 0.0f);
    case 160:
      // A distance of 0 also stands for having no guest; value 154 gives the stored guest id.
      return SetFloat(out, guest ? static_cast<float>(Distance(position, guest->position[0], guest->position[1],
                                                                guest->position[2]))
                                 : 0.0f);
    case 161: return SetHandle(out, "rescue");
    case 162: return SetHandle(out, "rescue_swim");
    case 163: return SetTruth(out, in_my_area);
    case 164: return SetTruth(out, at_hotel);
    case 166: return SetUnsigned(out, 600);
    case 167: return SetTruth(out, rescue_then_death);
    case 168: return SetTruth(out, guest != nullptr && guest->action_state == 1);
    case 224: return SetHandle(out, "D_STAND_SAD");
    // True when the home is closed or does not exist.
    case 252: return SetTruth(out, !HomeOpen(*this));
    default: Staff::GetValue(out, value_id, operand);
  }
}

// Truth fields look at the low byte whatever the tag, so 256 counts as false. Integer and float
// fields are converted according to the tag.
void Lifeguard::SetValue(int value_id, long operand, int tag, int payload) {
  switch (value_id) {
    case 151: exit_point[0] = ConvertScriptFloat(tag, payload); return;
    case 152: exit_point[1] = ConvertScriptFloat(tag, payload); return;
    case 153:
      saving = LowByte(payload);
      // Pushed each time a true value is written, even if saving was already true.
      if (saving) StaffPushThought(*this, 64);
      return;
    case 154: saving_guest = ConvertScriptInt(tag, payload); return;
    case 155: in_sea = LowByte(payload); return;
    case 156: entering_sea = LowByte(payload); return;
    case 157: times_path_blocked = ConvertScriptInt(tag, payload); return;
    case 164: at_hotel = LowByte(payload); return;
    case 165: draw_guest = LowByte(payload); return;
    default: CarryingProfession::SetValue(value_id, operand, tag, payload);
  }
}

// Copies the tower's area on step 1 for the comparison in function 148. Without a tower the
// earlier value stays.
void Lifeguard::EntryStep(unsigned s) {
  if (s == 1)
    if (Building* tower = HomeBuilding(*this)) influence_area = tower->influence_area;
}

void Lifeguard::OnMessage(messages::Message& m) {
  if (m.type == 38) {
    // Resets the counts behind the texts for today's rescues and attempts; times_called_out
    // carries on.
    saves = drowned = 0;
  } else if (m.type == 44 && m.sender == home) {
    // The closing message counts only when it comes from the lifeguard's own home.
    Leave();
  } else if (m.type == 86 && (state == 78 || state == 81)) {
    Post(ToSelf(*this, 21, 0, 0));
    Post(ToSelf(*this, 3, 0, 78));
  }
}

// Without a rescue, state 76 is entered at once. With action_state 2 or more, leaving is put off
// by setting rescue_then_death, which scripts read as value 167. Earlier in a rescue, the guest's
// action_state becomes 2 and the change to state 76 is posted as a message.
void Lifeguard::Leave() {
  if (!saving) {
    SetState(76);
    OnEnterState(76);
  } else if (action_state >= 2) {
    rescue_then_death = true;
  } else {
    if (Guest* guest = Rescued(*this)) guest->action_state = 2;
    Post(ToSelf(*this, 3, 0, 76));
  }
}

void Lifeguard::Sack() {
  Staff::Sack();
  Leave();
}

// A bit in feedback_status means that check has been made. It is set whether or not a notice
// follows, so the check is not repeated until the bit is cleared.
void Lifeguard::RunFeedbackChecks() {
  if ((feedback_status & 2u) == 0) {
    feedback_status |= 2u;
    // The flag is used up here, so one drowning gives one notice even if the bit is cleared again.
    if (guest_drowned) {
      guest_drowned = false;
      required_feedback |= 2u;
      MarkClass(kLifeguard, 2u);
      GiveNotice(2);
    }
  }
  if ((feedback_status & 4u) == 0) {
    feedback_status |= 4u;
    if (times_called_out >= 9) GiveClassNotice(4);
  }
  // The three bits share one condition, so a lifeguard unable to work can raise three notices in a
  // single call.
  for (std::uint32_t bit : {8u, 16u, 32u}) {
    if ((feedback_status & bit) != 0) continue;
    feedback_status |= bit;
    if (cant_do_job) GiveNotice(bit);
  }
  CheckUnhappiness();
}

// Inside a building nothing is drawn. Otherwise the carried item comes first, then the guest, then
// the lifeguard's own sprite.
void Lifeguard::Draw() {
  g_draw.Count();
  if (inside_building != 0) return;
  DrawCarried();
  const StaffServices& s = GetStaffServices();
  // The guest is drawn at the lifeguard's position, not at the guest's own.
  if (draw_guest)
    if (Guest* guest = Rescued(*this); guest && s.draw_guest_at) s.draw_guest_at(*guest, position);
  if (look) look->DrawInWorld(position, GameTime());
}

void Lifeguard::GetVariableText(const char* key, char16_t* out, std::size_t capacity) {
  g_text.Count();
  if (out == nullptr || capacity == 0) return;
  // Terminated before any key is looked at, so branches that write nothing leave an empty text.
  out[0] = 0;
  static const char* const kActivity[] = {"LIFEGUARD_PATROL",       "LIFEGUARD_RESTING",    "LIFEGUARD_RESCUE",
                                          "LIFEGUARD_GOTO_TOWER",   "LIFEGUARD_LEAVING_TOWER", "LIFEGUARD_ON_TOWER",
                                          "LIFEGUARD_TALKING",      nullptr,                "LIFEGUARD_TELLOFF",
                                          "LIFEGUARD_IDLE"};
  if (std::strcmp(key, "STAFF_NAME") == 0) return Copy(out, capacity, display_name.c_str());
  if (std::strcmp(key, "STAFF_ACTIVITY") == 0 && state >= 78 && state <= 87) {
    // State 80 picks entry 2, LIFEGUARD_RESCUE. State 85 has no entry and gives an empty text;
    // states outside 78 to 87 are left to the base class.
    const char* k = kActivity[state - 78];
    return Copy(out, capacity, k ? TextOfKey(k) : u"");
  }
  // Added as unsigned numbers, since a signed sum could overflow.
  if (std::strcmp(key, "RESCUE_ATTEMPTS_TODAY") == 0)
    return Fill(out, capacity, u"%d", static_cast<int>(static_cast<std::uint32_t>(saves) + static_cast<std::uint32_t>(drowned)));
  if (std::strcmp(key, "RESCUES_TODAY") == 0) return Fill(out, capacity, u"%d", saves);
  if (std::strcmp(key, "STAFF_JOB_TITLE") == 0) return Copy(out, capacity, TextOfKey("STAFFB_TITLE_LIFEGUARD"));
  if (std::strcmp(key, "STAFF_BEACH_OPEN") == 0) {
    if (Building* tower = HomeBuilding(*this)) Fill(out, capacity, u"%d", tower->IsBeachOpenMode(0) ? 1 : 0);
    return;
  }
  if (StartsWith(key, "STAFF_BEACH_OPEN_STATUS_")) return Copy(out, capacity, u"1");
  Staff::GetVariableText(key, out, capacity);
}

void Lifeguard::SetVariable(const char* key, const void* value) {
  g_set_variable.Count();
  if (std::strcmp(key, "STAFF_BEACH_OPEN") != 0) return Staff::SetVariable(key, value);
  std::int32_t v;
  // Copied bytewise so the untyped pointer needs no alignment; value must point to at least four
  // bytes.
  std::memcpy(&v, value, sizeof v);
  Building* tower = HomeBuilding(*this);
  map::Grid* g = Grid();
  // A saved tower whose area is in neither list has nothing to open or close.
  if (tower == nullptr || g == nullptr || tower->influence_area < 0 ||
      static_cast<std::size_t>(tower->influence_area) >= g->beach_areas.size() ||
      static_cast<std::size_t>(tower->influence_area) >= g->sea_areas.size())
    return;
  // Nonzero sets mode 0 and zero sets mode 1, matching GetVariableText, which reports 1 while mode
  // 0 holds.
  tower->SetBeachOpenMode(v != 0 ? 0 : 1);
}

}  // namespace vux::object
