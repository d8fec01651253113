// The building update family: lists the buildings of the running world, sets
// values that otherwise take days of play to change (age, visits since the
// last cleaning, prices) and drives a few building operations directly
// (demolish, hire and dismiss staff, re-show the closed sign). The probe
// "building-state-<c>" counts the buildings in state c - '0'.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "automation/families.h"
#include "base/ascii.h"
#include "base/log.h"
#include "content/world_params.h"
#include "family_support.h"
#include "game/context.h"
#include "objects/building.h"
#include "world/messages.h"
#include "world/world.h"

namespace vux::test {
namespace {

using families::LiveBuildings;
using families::WholeNumber;

// An id when the text is all digits, else a whole, case-sensitive name.
object::Building* Select(const std::vector<object::Building*>& buildings, const std::string& selector) {
  // An empty selector does not count as a number and goes on to the name comparison. One non-digit
  // makes the whole text a name: "12" is looked up as an id, "12b" as a name.
  bool digits = !selector.empty();
  for (const char c : selector) digits = digits && ascii::IsDigit(c);
  std::uint32_t id = 0;
  // An all-digit selector past the id range names no building.
  if (digits && !WholeNumber(selector, id)) return nullptr;
  // The first match in list order wins, so when several buildings share a name, the later ones can
  // be reached only by id.
  for (object::Building* b : buildings) {
    if (digits ? b->id == id : selector == b->name) return b;
  }
  return nullptr;
}

// Collects the live buildings whose name equals the filter, ignoring ASCII case, whereas Select
// compares names exactly. The fallback stands in only when the argument is absent; an argument
// given as empty text replaces it and matches every live building.
std::vector<object::Building*> Filtered(const std::vector<std::string>& args, std::size_t index,
                                        const std::string& fallback) {
  const std::string filter = index < args.size() ? args[index] : fallback;
  std::vector<object::Building*> out;
  for (object::Building* b : LiveBuildings()) {
    if (filter.empty() || ascii::EqualsNoCase(b->name, filter)) out.push_back(b);
  }
  return out;
}

void List(const std::vector<std::string>& args) {
  int count = 0;
  for (const object::Building* b : Filtered(args, 0, "")) {
    // A building without a definition still gets its line, with zeros for the three failure
    // values.
    const int percent = b->def != nullptr ? b->def->failure_percent : 0;
    const int age = b->def != nullptr ? b->def->failure_age : 0;
    const double average = b->def != nullptr ? double{b->def->failure_average_time} : 0.0;
    log::Write(
        "autotest: building id=%u name=%s state=%d open=%u visits=%d wear=%u age=%d failpercent=%d failage=%d "
        "avfail=%g",
        b->id, b->name, static_cast<int>(b->state), static_cast<unsigned>(b->open_status), b->visits_since_cleaned,
        static_cast<unsigned>(b->repair_state), b->age, percent, age, average);
    ++count;
  }
  log::Write("autotest: building-list buildings=%d", count);
}

void State(const std::string& selector) {
  const object::Building* b = Select(LiveBuildings(), selector);
  if (b == nullptr) {
    // A miss logs the same keys with -1, so a script finds each of them in the line either way.
    log::Write("autotest: building-state id=-1 state=-1 open=-1 parts=-1");
    return;
  }
  // The parts value adds up the three counts: 2 vehicles, 3 tables and 4 loungers give parts=9.
  log::Write("autotest: building-state id=%u state=%d open=%u parts=%d", b->id, static_cast<int>(b->state),
             static_cast<unsigned>(b->open_status), b->vehicle_count + b->table_count + b->lounger_count);
}

// Asks for the demolition through the message handler, with the building as both sender and
// receiver. The log line records the posting and says nothing of the outcome.
void Demolish(object::Building& b) {
  messages::Message message;
  message.sender = message.receiver = static_cast<std::int32_t>(b.id);
  message.type = 3;
  message.data = 2;
  messages::message_facade::Post(game::GetContext().message_handler, message);
  log::Write("autotest: building-demolish id=%u name=%s", b.id, b.name);
}

void Dismiss(object::Building& b, const std::vector<std::string>& args) {
  std::uint32_t staff = 0;
  if (args.size() > 1) {
    if (!WholeNumber(args[1], staff)) {
      log::Write("autotest: FAILED building-dismiss-staff: wrong arguments");
      return;
    }
  } else {
    // Without a second argument the last listed member goes. Its slot is the head count minus one,
    // capped by kMaxStaff to stay inside the array: 2 males and 1 female pick staff[2]. With
    // nobody listed, staff stays 0 and the call below is still made with it.
    const int listed = std::min(b.male_staff + b.female_staff, object::kMaxStaff);
    if (listed > 0) staff = static_cast<std::uint32_t>(b.staff[listed - 1]);
  }
  const int before = b.male_staff + b.female_staff;
  object::BuildingDismissStaff(&b, staff);
  log::Write("autotest: building-dismiss-staff id=%u staff=%u before=%d after=%d males=%d females=%d", b.id, staff,
             before, b.male_staff + b.female_staff, b.male_staff, b.female_staff);
}

// The commands that take a value and a name filter.
bool SetValues(const std::string& name, const std::vector<std::string>& args) {
  int whole = 0;
  float price = 0.0f;
  // The price is read into a float, age and visits into an int. ArgumentsFit has already made sure
  // that args[0] exists. A text that does not parse returns false before a building is touched.
  const bool read = name == "building-price" ? WholeNumber(args[0], price) : WholeNumber(args[0], whole);
  if (!read) return false;
  int changed = 0;
  for (object::Building* b : Filtered(args, 1, "")) {
    if (name == "building-age") object::SetBuildingAge(*b, whole);
    if (name == "building-visits") object::SetBuildingVisitsSinceCleaned(*b, whole);
    if (name == "building-price") object::SetBuildingCommodityPrices(*b, price);
    // Counts the buildings matched, including those that already held the value.
    ++changed;
  }
  if (name == "building-age") log::Write("autotest: building-age age=%d changed=%d", whole, changed);
  if (name == "building-visits") log::Write("autotest: building-visits visits=%d changed=%d", whole, changed);
  if (name == "building-price") log::Write("autotest: building-price price=%g changed=%d", double{price}, changed);
  return true;
}

// This list decides which commands the family claims. A name added here also needs its own branch
// in ExecuteBuildingUpdateCommand, or it falls into the last one, which reads args[0] and ends in
// Dismiss.
bool IsOwnName(const std::string& name) {
  for (const char* own : {"building-list", "building-state", "building-age", "building-visits", "building-price",
                          "building-poll-flag", "building-demolish", "building-hire-staff",
                          "building-dismiss-staff"}) {
    if (name == own) return true;
  }
  return false;
}

// Guards the later reads of args[0]. The list and poll commands take their filter as optional and
// pass with no arguments at all; surplus arguments are refused only for the state and demolish
// commands.
bool ArgumentsFit(const std::string& name, std::size_t count) {
  if (name == "building-age" || name == "building-visits" || name == "building-price" ||
      name == "building-hire-staff" || name == "building-dismiss-staff")
    return count >= 1;
  if (name == "building-state" || name == "building-demolish") return count == 1;
  return true;
}

}  // namespace

// Returns true as soon as the name belongs to this family, even when the command then fails; a
// failure shows only in the log.
bool ExecuteBuildingUpdateCommand(const std::string& name, const std::vector<std::string>& args) {
  if (!IsOwnName(name)) return false;
  if (game::GetWorld() == nullptr || game::GetObjectManager() == nullptr) {
    log::Write("autotest: FAILED %s requires a world", name.c_str());
    return true;
  }
  if (!ArgumentsFit(name, args.size())) {
    log::Write("autotest: FAILED %s: wrong arguments", name.c_str());
    return true;
  }
  if (name == "building-list") {
    List(args);
  } else if (name == "building-state") {
    State(args[0]);
  } else if (name == "building-age" || name == "building-visits" || name == "building-price") {
    if (!SetValues(name, args)) log::Write("autotest: FAILED %s: wrong arguments", name.c_str());
  } else if (name == "building-poll-flag") {
    int polled = 0;
    // Without an argument only buildings named BAYWATCH are polled. The count takes those for
    // which the poll returned true.
    for (object::Building* b : Filtered(args, 0, "BAYWATCH")) polled += object::PollBuildingClosedFlag(*b) ? 1 : 0;
    log::Write("autotest: building-poll-flag polled=%d", polled);
  } else {
    object::Building* b = Select(LiveBuildings(), args[0]);
    if (b == nullptr) {
      log::Write("autotest: FAILED %s: no building %s", name.c_str(), args[0].c_str());
    } else if (name == "building-demolish") {
      Demolish(*b);
    } else if (name == "building-hire-staff") {
      const bool hired = object::BuildingHireStaff(b);
      log::Write("autotest: building-hire-staff id=%u hired=%d males=%d females=%d", b->id, hired ? 1 : 0,
                 b->male_staff, b->female_staff);
    } else {
      Dismiss(*b, args);
    }
  }
  return true;
}

bool ReadBuildingUpdateProbe(const std::string& name, double& value) {
  static const std::string kPrefix = "building-state-";
  // The name must be the prefix plus exactly one character, so "building-state-3" asks for state 3
  // and "building-state-12" is not matched. False leaves the value untouched.
  if (name.size() != kPrefix.size() + 1 || name.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  if (game::GetObjectManager() == nullptr) return false;
  const int wanted = static_cast<unsigned char>(name.back()) - '0';
  int count = 0;
  for (const object::Building* b : LiveBuildings()) count += static_cast<int>(b->state) == wanted ? 1 : 0;
  value = count;
  return true;
}

}  // namespace vux::test
