// The demo resort's object scripts against the objects they drive: each
// state a script declares is one its object accepts, and each function it
// calls is one its object has (a missing one stops the game).
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "objects/guest.h"
#include "objects/staff.h"
#include "objects_testsupport/objects_fixtures.h"
#include "objects_testsupport/staff_fixtures.h"
#include "scripting/script_vocabulary.h"

namespace vux::object_test {
namespace {

// The state numbers of a script's "State State<n>" lines and the engine
// function ids of the names after "Function".
struct ScriptUse {
  std::vector<int> states;
  std::vector<std::pair<std::string, int>> functions;
};

ScriptUse Uses(const std::string& text) {
  ScriptUse use;
  std::istringstream in(text);
  std::string prev, word;
  while (in >> word) {
    if (prev == "State" && word.starts_with("State")) use.states.push_back(std::stoi(word.substr(5)));
    if (prev == "Function") {
      const script_program::VocabularyEntry* row =
          script_program::FindEntry(script_program::EngineFunctions(), word, true);
      use.functions.emplace_back(word, row != nullptr ? row->id : -1);
    }
    prev = word;
  }
  return use;
}

const testsupport::DemoObjectScript& ScriptOf(const char* logic) {
  static const std::vector<testsupport::DemoObjectScript> scripts = testsupport::DemoObjectScripts();
  for (const testsupport::DemoObjectScript& s : scripts) {
    if (std::string(s.logic) == logic) return s;
  }
  static const testsupport::DemoObjectScript none{"", "", ""};
  ADD_FAILURE() << "no demo script " << logic;
  return none;
}

struct UnhandledSeen : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// While it lives, an input a function cannot handle throws instead of
// stopping the program.
class TrapUnhandled {
 public:
  TrapUnhandled() {
    fatal::ReportHandlers handlers;
    handlers.unhandled_input = [](const char* place, const char*) { throw UnhandledSeen(place); };
    fatal::SetReportHandlers(handlers);
  }
  ~TrapUnhandled() { fatal::SetReportHandlers({}); }
};

// Calls every function the script names on `object`; only the fatal error
// of a function the object lacks counts (others may want more of a live
// world than the fixture has).
template <typename T>
void ExpectStatesAndFunctions(T& object, const char* logic, const char* missing_message) {
  TrapUnhandled trap;
  SCOPED_TRACE(logic);
  const ScriptUse use = Uses(ScriptOf(logic).text);
  EXPECT_GE(use.states.size(), 3u);
  for (const int state : use.states) EXPECT_TRUE(object.HasState(static_cast<unsigned>(state))) << "State" << state;
  EXPECT_FALSE(use.functions.empty());
  for (const auto& [name, id] : use.functions) {
    ASSERT_GE(id, 0) << name;
    try {
      object.CallFunction(id);
    } catch (const FatalErrorSeen& e) {
      EXPECT_STRNE(e.what(), missing_message) << name;
    } catch (const UnhandledSeen&) {
    }
  }
}

TEST(DemoScripts, GuestsHaveEveryStateAndFunctionOfTheirScript) {
  GuestWorld world;
  object::Guest* guest = world.AddGuest();
  ASSERT_NE(guest, nullptr);
  ExpectStatesAndFunctions(*guest, "GuestLogic", "A script called a function guests do not have");
}

TEST(DemoScripts, EachProfessionHasEveryStateAndFunctionOfItsScript) {
  StaffWorld world;
  struct Case {
    unsigned char type;
    const char* key;  // the fixture's staff definition
    const char* logic;
  };
  const Case cases[] = {
      {object::kBuilder, "builder", "BuilderLogic"},       {object::kCleaner, "cleaner", "CleanerLogic"},
      {object::kLifeguard, "lifeguard", "LifeGuardLogic"}, {object::kMechanic, "mechanic", "MechanicLogic"},
      {object::kRep, "rep", "RepresentiveLogic"},          {object::kSecurityGuard, "security", "SecurityLogic"},
  };
  for (const Case& c : cases) {
    Staff* member = world.Hire<Staff>(c.type, c.key);
    ASSERT_NE(member, nullptr) << c.logic;
    ExpectStatesAndFunctions(*member, c.logic, staff::call::kInvalidFunction);
  }
}

}  // namespace
}  // namespace vux::object_test
