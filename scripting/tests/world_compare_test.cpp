/*
 * Checks parsing, comparing and counting of world scripts. Parsed turns script text into an owned
 * WorldScript using one shared vocabulary. Diff then walks two such scripts and returns the path
 * and kind of the first difference, or an empty string, while Count tallies commands including
 * those nested in branches.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script_fixtures.h"
#include "scripting/world_script.h"

namespace {

using vux::world_script::WorldScript;
using vux::world_script_parse::ParseDetails;

const vux::world_script_parse::Vocabulary& Vocabulary() {
  static const vux::world_script_parse::Vocabulary v = [] {
    vux::world_script_parse::Vocabulary out;
    std::string error;
    vux::world::ParseWorldScriptIds(vux::scripting_test::WorldVocabularyJson(), out, error);
    // Supplies the slot name Stroll, which the Weather command in the reparse test uses.
    out.desire_slots = {{0, "Stroll"}};
    return out;
  }();
  return v;
}

int BeerId(const char*) { return 1; }

// Construct has to run before Parse, so the parsing constructor delegates to the default one.
// Destroy gets the same GameMemory that Parse was given, and runs before the unique_ptr frees the
// script itself.
struct Parsed {
  Parsed() { vux::world_script_parse::Construct(*script); }
  ~Parsed() { vux::world_script_parse::Destroy(*script, vux::script_program::GameMemory()); }
  explicit Parsed(const std::string& text, ParseDetails* details = nullptr) : Parsed() {
    vux::world_script_parse::Parse(*script, text.data(), text.size(), Vocabulary(), vux::script_program::GameMemory(),
                                   BeerId, details);
  }
  std::unique_ptr<WorldScript> script = std::make_unique<WorldScript>();
};

const char* const kBase =
    "State A OnEntry Set Var0 1 ; End End "
    "State B OnEntry Set Var1 1 ; End OnUpdate Set Var2 1 ; Add Var3 2 ; Set Var4 3 ; "
    "If ( GuestCount > 3 ) Set Var5 1 ; Else Set Var6 1 ; Set Var7 1 ; End End "
    "Message MSG_3 OnReceipt Function PauseGame ; End OnSend PlaySound Horn ; End End End";

// Positions in the paths count from 0. "state 1/list 2/3/else/1" means State B, its OnUpdate list,
// the fourth command (the If), and the second command of the Else branch, Set Var7. Removing Set
// Var4 reports an opcode, because the If moves into its place and is compared with a Set; removing
// Set Var7, the last of its list, reports the list length.
TEST(WorldScriptDiff, ReportsTheFirstDifference) {
  const std::string base = kBase;
  const auto changed = [&](const std::string& from, const std::string& to) {
    std::string text = base;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    std::string other;
    const char* diff;
  } cases[] = {
      {base, ""},
      {changed("Set Var4 3", "Set Var4 4"), "state 1/list 2/2: payload of opcode 10"},
      {changed("Set Var4 3", "Add Var4 3"), "state 1/list 2/2: opcode"},
      {changed("Set Var4 3 ;", ""), "state 1/list 2/2: opcode"},
      {changed("Set Var7 1", "Set Var7 2"), "state 1/list 2/3/else/1: payload of opcode 10"},
      {changed("Set Var7 1 ;", ""), "state 1/list 2/3/else/1: list length"},
      {changed("> 3", "> 4"), "state 1/list 2/3: payload of opcode 4"},
      {changed("State B", "State C"), "state 1: name"},
      {changed("MSG_3", "MSG_4"), "state 1: message id"},
      {changed("PauseGame", "ResumeGame"), "state 1/receipt 0/0: payload of opcode 0"},
      {changed("Horn", "Bell"), "state 1/send 0/0: payload of opcode 11"},
      {changed("Horn ; End End End", "Horn ; End End Message MSG_5 End End"), "state 1: handler count or state id"},
      {base + " State C End", "state count"},
  };
  const Parsed a(base);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other);
    const Parsed b(c.other);
    EXPECT_EQ(vux::world_script_parse::Diff(*a.script, *b.script, nullptr), c.diff);
  }
}

TEST(WorldScriptDiff, UnwrittenOptionsDoNotCount) {
  ParseDetails details;
  const Parsed a("State A OnEntry Weather Normal Time 9 Day 2 ; Weather Overcast Time 3 ; End End");
  const Parsed b("State A OnEntry Weather Normal Time 9 Day 2 ; Weather Overcast Time 3 ; End End", &details);
  // Give the second command a stale day, as a reader of another form might.
  auto* weather = static_cast<vux::script::WeatherCommand*>(b.script->states[0].on_entry->next->payload);
  weather->day = 5;
  EXPECT_EQ(vux::world_script_parse::Diff(*a.script, *b.script, &details), "");
  EXPECT_EQ(vux::world_script_parse::Diff(*a.script, *b.script, nullptr), "state 0/list 0/1: payload of opcode 23");
  // Time 3 was written in the text, so a changed hour counts even with the details.
  weather->hour = 4.0f;
  EXPECT_EQ(vux::world_script_parse::Diff(*a.script, *b.script, &details), "state 0/list 0/1: payload of opcode 23");
}

TEST(WorldScriptDiff, EveryWorldCommandComparesEqualToItsReparse) {
  const std::string text =
      "State A OnEntry Create Building bar 1 2 3 Prices 1 2 ; ; Create Scenery palm random Number 2 Tall ; "
      "Path 1 2 3 N ; Grass 1 2 3 S ; LoadScript G data\\Script\\Object\\G.lgc ; Area beach 1 5 5 1 2 3 4 5 6 7 8 ; "
      "BoatPoint 1 2 unload ; BoatEntry 1 2 3 4 5 ; BoatExit 1 2 3 4 5 ; BoatEvent Day 3 Time 10 50 ; "
      "CircuitPoint powerboat 3 4 ; Disaster Sharks Day 2 Rect 1 2 3 4 ; Weather HeatWave Stroll -0.5 ; "
      "MoveCamera 1 2 3 ; ShowMenu Intro Hello ; Message MSG_2 Me Var1 Flag3 Time 2 ; ChangeState A Time 2 ; ; "
      "End End";
  const Parsed a(text);
  // Parsing the same text again gives separate payload objects, so an empty result needs them
  // compared by content and not by address.
  const Parsed b(text);
  EXPECT_EQ(vux::world_script_parse::Diff(*a.script, *b.script, nullptr), "");
}

TEST(WorldScriptCount, CountsNestedCommandsByKind) {
  const Parsed a("State A OnEntry If ( Flag1 ) Set Var0 1 ; Set Var1 2 ; End End End");
  const vux::world_script_parse::Counts counts = vux::world_script_parse::Count(*a.script);
  // The If counts as a command along with the two Sets inside it. The kind indices are the opcodes
  // that Diff prints: 4 for If, 10 for Set.
  EXPECT_EQ(counts.total, 3u);
  EXPECT_EQ(counts.by_kind[4], 1u);
  EXPECT_EQ(counts.by_kind[10], 2u);
  const Parsed b(kBase);
  // State A gives 1, State B's OnEntry 1, its OnUpdate list 4, the If branches 3, and the
  // message's receipt and send lists 1 each: 11.
  EXPECT_EQ(vux::world_script_parse::Count(*b.script).total, 11u);
}

}  // namespace
