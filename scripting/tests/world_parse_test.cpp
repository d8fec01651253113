/*
 * Parses short world scripts from text and checks the command lists they give, the wording of
 * errors and that failures leave nothing behind. The fixture holds one script and one vocabulary:
 * ParseText adds states to that script, ErrorOf turns a failure into its message, and Entry walks
 * the OnEntry list of the first state. SetUp resets the allocation counters and TearDown compares
 * them after Destroy, so a leak fails the test that caused it.
 */
#include "scripting/world_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "script_fixtures.h"

namespace {

using namespace vux::script;
using vux::scripting_test::CountingMemory;
using vux::world_script::WorldScript;
using vux::world_script_parse::ParseDetails;
using vux::world_script_parse::ParseError;

// Gives the length of the name, so the resolver's answer differs from the vocabulary's id: Lager
// is 5 here and 0 in WorldVocabulary.
int BeerByLength(const char* name) { return static_cast<int>(std::strlen(name)); }

vux::world_script_parse::Vocabulary WorldVocabulary() {
  vux::world_script_parse::Vocabulary v;
  std::string error;
  if (!vux::world::ParseWorldScriptIds(vux::scripting_test::WorldVocabularyJson(), v, error)) std::abort();
  // A name that is present but has a negative id: the parser must refuse it like an unknown one.
  v.messages.push_back({-1, "MSG_GONE"});
  // Set after ParseWorldScriptIds, which empties the beers of the vocabulary it fills.
  v.beers = {{0, "Lager"}, {1, "Stout"}};
  v.desire_slots = {{0, "Stroll"}, {3, "Sunbathing"}, {30, "Beyond"}};
  return v;
}

class WorldParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CountingMemory::Reset();
    vux::world_script_parse::Construct(*script);
  }
  void TearDown() override {
    // Destroy goes first: lists the script still holds would otherwise count as allocations
    // without a release.
    vux::world_script_parse::Destroy(*script, CountingMemory::Get());
    EXPECT_EQ(CountingMemory::allocations, CountingMemory::releases);
  }
  void ParseText(const std::string& text, ParseDetails* details = nullptr,
                 int (*beers)(const char*) = BeerByLength) {
    vux::world_script_parse::Parse(*script, text.data(), text.size(), vocabulary, CountingMemory::Get(), beers,
                                   details);
  }
  // Catches ParseError alone, so another exception still fails the test. An unexpected success
  // returns a text no expected reason matches.
  std::string ErrorOf(const std::string& text) {
    try {
      ParseText(text);
    } catch (const ParseError& e) {
      return e.what();
    }
    return "(parsed)";
  }
  // Looks at all kMaxStates slots, not just those below state_count, because a rollback that
  // lowers the count could leave names or lists behind in the slots above it.
  void ExpectEmpty() {
    EXPECT_EQ(script->state_count, 0u);
    EXPECT_EQ(script->current_state, 0u);
    for (std::uint32_t i = 0; i < vux::world_script::kMaxStates; ++i) {
      EXPECT_TRUE(script->state_names[i].empty());
      EXPECT_EQ(script->states[i].on_entry, nullptr);
      EXPECT_EQ(script->states[i].on_update, nullptr);
      EXPECT_EQ(script->states[i].handler_count, 0u);
      EXPECT_EQ(script->states[i].handlers[0].on_receipt, nullptr);
    }
  }
  // Commands inside an If hang on its own lists and are not counted. The list must hold more than
  // skip commands, as null is not checked.
  const ScriptCommand& Entry(int skip = 0) {
    const ScriptCommand* c = script->states[0].on_entry;
    for (int i = 0; i < skip; ++i) c = c->next;
    return *c;
  }
  // The cast is unchecked: T has to fit the command at that position, so inserting a command into
  // a test's script moves the later indices.
  template <class T>
  const T& EntryPayload(int skip = 0) {
    return *static_cast<const T*>(Entry(skip).payload);
  }

  vux::world_script_parse::Vocabulary vocabulary = WorldVocabulary();
  std::unique_ptr<WorldScript> script = std::make_unique<WorldScript>();
};

// Numbers the names, since a state declared twice is an error: States(2) gives S0 and S1. The
// commands sit under OnUpdate, out of Entry's reach.
std::string States(int count, const std::string& prefix = "S") {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "State " + prefix + std::to_string(i) + "\nOnUpdate\n  Set Var1 \"long_text ;\n  Set Var2 3 ;\nEnd\nEnd\n";
  }
  return text;
}

std::string InEntry(const std::string& body) { return "State A OnEntry\n" + body + "\nEnd End\n"; }

// Some inputs begin with complete states, such as States(3), to show that these are taken back as
// well when a later one fails.
TEST_F(WorldParseTest, EachErrorLeavesTheProgramUnchanged) {
  std::string deep;
  for (int i = 0; i < 65; ++i) deep += "If ( Flag1 )\n";
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {States(11), "too many states"},
      {States(2) + "State B", "script ends inside a command"},
      {"Start A End\n", "the world script must start with a State"},
      {"State A Message MSG_1 End Message MSG_1 End Message MSG_1 End Message MSG_1 End Message MSG_1 End "
       "Message MSG_1 End End",
       "too many message handlers"},
      {"State A Message MSG_GONE End End", "unrecognized message name in the world script: MSG_GONE"},
      {"State A Message MSG_1 OnGet End End", "unrecognized command in a world script message handler: OnGet"},
      {"State A OnEnter End", "unrecognized command in a world script state: OnEnter"},
      {"State A End State A End", "state declared twice in the world script: A"},
      {States(3) + InEntry("If ( GuestCount > 1"), "unterminated If condition"},
      {InEntry("If GuestCount"), "unterminated If condition"},
      {InEntry("If ( GuestCount >> 1 )\nEnd"), "unrecognized If operator in the world script: >>"},
      {InEntry("Else"), "Else without If"},
      {InEntry(deep), "If nested too deeply in the world script"},
      {InEntry("Set Var2 -1 ;"), "unrecognized name in the world script: -1"},
      {InEntry("Set Var32 1 ;"), "variable number out of range in the world script: Var32"},
      {InEntry("Set Var-1 1 ;"), "variable number out of range in the world script: Var-1"},
      {InEntry("Set ScenarioObj4 1 ;"), "variable number out of range in the world script: ScenarioObj4"},
      {InEntry("Function Explode ;"), "unrecognized function in the world script: Explode"},
      {InEntry("ChangeState B Later ;"), "ChangeState in the world script expects Time"},
      {InEntry("Create Boat x 1 2 ;"), "unrecognized Create type in the world script: Boat"},
      {InEntry("Create Guest g 1 2 Age 3 ;"), "unrecognized Create option in the world script: Age"},
      {InEntry("Create Building b 1 2 0 Colour 3 ;"), "unrecognized Create option in the world script: Colour"},
      {InEntry("Create Building b 1 2 0 Prices 1 2 3 4 5 6 ; ;"), "too many Create Prices"},
      {InEntry("Path 1 2 3 UP ;"), "unrecognized direction: UP"},
      {InEntry("Area lake 0 1 2 3 4 5 6 7 8 ;"), "unrecognized area type in the world script"},
      {InEntry("Area sea -1 ;"), "invalid Area point count"},
      {InEntry("Area sea 99999 ;"), "invalid Area point count"},
      {InEntry("BoatEvent Guests " + std::string(64, 'g') + " 3 ;"), "too many or oversized BoatEvent guest types"},
      {InEntry("Disaster Flood ;"), "unrecognized disaster type: Flood"},
      {InEntry("Disaster Sharks Size 3 ;"), "unrecognized disaster option: Size"},
      {InEntry("Weather Snow ;"), "unrecognized weather type: Snow"},
      {InEntry("Weather Normal stroll 0.5 ;"), "unrecognized weather option: stroll"},
      {InEntry("Weather Normal Beyond 0.5 ;"), "unrecognized weather option: Beyond"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    CountingMemory::Reset();
    EXPECT_EQ(ErrorOf(c.text), c.reason);
    EXPECT_EQ(CountingMemory::allocations, CountingMemory::releases);
    ExpectEmpty();
  }
}

TEST_F(WorldParseTest, TooManyBoatGuestTypes) {
  std::string guests;
  // The names type0 to type20 are short, so their number goes past the limit; the 64-letter name
  // in the table above gets the same message by its length.
  for (int i = 0; i < 21; ++i) guests += "type" + std::to_string(i) + " 1 ";
  EXPECT_EQ(ErrorOf(InEntry("BoatEvent Guests " + guests + ";")), "too many or oversized BoatEvent guest types");
}

TEST_F(WorldParseTest, BeerResolverIsNeededForDisasterBeers) {
  // Calls ParseText directly because ErrorOf would pass the default resolver. Lager being in the
  // vocabulary does not help: a Disaster asks the resolver, whereas Create Building takes the
  // vocabulary's id.
  try {
    ParseText(InEntry("Disaster BeerShortage BeerType Lager ;"), nullptr, nullptr);
    ADD_FAILURE() << "parsed";
  } catch (const ParseError& e) {
    EXPECT_STREQ(e.what(), "Beer resolver unavailable");
  }
}

TEST_F(WorldParseTest, AFailedParseKeepsEarlierStates) {
  ParseText(States(2));
  const ScriptCommand* old_list = script->states[1].on_update;
  const auto allocations = CountingMemory::allocations;
  // X is complete and Y breaks off before its End, yet both must go: the parse is accepted or
  // undone as a whole.
  EXPECT_THROW(ParseText("State X OnEntry Set Var1 1 ; End End State Y OnEntry Set Var1 2 ;"), ParseError);
  EXPECT_EQ(script->state_count, 2u);
  EXPECT_EQ(script->state_names[2], "");
  EXPECT_EQ(script->states[2].on_entry, nullptr);
  EXPECT_EQ(script->states[1].on_update, old_list);
  // The difference is what the failed parse took. Being equal to all releases so far, it leaves
  // none for the memory of the first two states.
  EXPECT_EQ(CountingMemory::allocations - allocations, CountingMemory::releases);
  // Two kept states and eight new ones make 10, the most a script holds, since States(11) fails
  // above. A slot lost by the rollback would make this throw.
  ParseText(States(8, "T"));  // eight more fit
  EXPECT_EQ(script->state_count, 10u);
}

TEST_F(WorldParseTest, NoMemoryRollsBack) {
  CountingMemory::fail_after = 5;
  EXPECT_THROW(ParseText(States(3)), std::bad_alloc);
  EXPECT_EQ(CountingMemory::allocations, CountingMemory::releases);
  ExpectEmpty();
}

TEST_F(WorldParseTest, TopLevelShapes) {
  ParseText("");
  ParseText(" / only a comment\n\t");
  EXPECT_EQ(script->state_count, 0u);
  // The slash in A/x stays part of the name. The first End closes the If, the next OnEntry, and
  // the last three close OnReceipt, the message handler and the state.
  ParseText("State A/x\nOnEntry If ( Flag1 ) End; End Message MSG_2 OnReceipt Set Var1 1 ; End End End");
  ASSERT_EQ(script->state_count, 1u);
  EXPECT_EQ(script->state_names[0], "A/x");
  EXPECT_EQ(script->states[0].id, kUnset);
  ASSERT_NE(script->states[0].on_entry, nullptr);
  EXPECT_EQ(script->states[0].on_entry->next, nullptr);  // "End;" is "End" and a stray ";"
  EXPECT_EQ(script->states[0].handler_count, 1u);
  EXPECT_EQ(script->states[0].handlers[0].message, 2);
  ASSERT_NE(script->states[0].handlers[0].on_receipt, nullptr);
  EXPECT_EQ(script->states[0].handlers[0].on_receipt->kind, kSet);
}

TEST_F(WorldParseTest, Conditions) {
  // The positions used below: four Ifs are 0 to 3, the Set after the stray word is 4 and the If on
  // Flag1 is 5, with the If on Flag2 and the Set of Var4 inside it.
  ParseText(InEntry(
      "If ( GuestCount > 10 )\nEnd\nIf ( Flag3 )\nEnd\nIf ( Me != 1 ) End\nIf ( Me =< 1 ) End\n"
      "If( Set Var1 1 ;\nIf ( Flag1 )\nIf ( Flag2 )\nElse\nElse\nSet Var3 1 ;\nEnd\nSet Var4 1 ;\nEnd"));
  const auto& compare = EntryPayload<IfCommand>(0);
  // An engine value uses its own id as operand kind: GuestCount is 185.
  EXPECT_EQ(compare.left.kind, 185u);
  EXPECT_EQ(compare.op, kGreater);
  EXPECT_EQ(compare.right.kind, kOperandNumber);
  EXPECT_EQ(*static_cast<float*>(compare.right.payload), 10.0f);
  const auto& truth = EntryPayload<IfCommand>(1);
  EXPECT_EQ(truth.left.kind, kOperandFlag);
  EXPECT_EQ(*static_cast<std::int32_t*>(truth.left.payload), 3);
  EXPECT_EQ(truth.right.kind, kOperandNone);
  EXPECT_EQ(EntryPayload<IfCommand>(2).op, kNotEqual);
  EXPECT_EQ(EntryPayload<IfCommand>(3).op, kLessEqual);
  EXPECT_EQ(Entry(4).kind, kSet);  // "If(" is a stray word
  const auto& outer = EntryPayload<IfCommand>(5);
  ASSERT_NE(outer.then_list, nullptr);
  const auto& inner = *static_cast<const IfCommand*>(outer.then_list->payload);
  EXPECT_EQ(inner.else_flag, 1);
  ASSERT_NE(inner.else_list, nullptr);  // a second Else changes nothing
  EXPECT_EQ(outer.then_list->next->kind, kSet);  // End closed only the inner If
  EXPECT_EQ(outer.else_list, nullptr);
}

TEST_F(WorldParseTest, OperandsAndSimpleCommands) {
  ParseText(InEntry(
      "Set Var2 0.5 ;\nAdd Var31 RandDWORD7 x\nSet ScenarioObj3 BuildingCountbar ;\nSet Flag40 \"text\" ;\n"
      "Message MSG_NONE Me 1 2 Time 3 MaxTime 4 Extra ;\nFunction pausegame ;\nChangeState B Time 2.5 ;\n"
      "ShowMenu Objectives ;\nShowMenu Intro WELCOME ;\nLoadScript GuestLogic data\\x.lgc ;\n"
      "PlaySound boom ;\nGrass 1 2 3 nw ;\nMoveCamera 10 20 3 ;\nCircuitPoint PowerBoat 3 4 ;\n"
      "BoatEntry 1 2 3 4 5 ;\nBoatPoint 7 8 Unload x ;"));
  EXPECT_EQ(*static_cast<float*>(EntryPayload<ValueCommand>(0).source.payload), 0.5f);
  // This Add has a spare word and no closing semicolon, yet the Set after it is still read as
  // command 2.
  EXPECT_EQ(EntryPayload<ValueCommand>(1).source.kind, kOperandRandDword);
  // The operand is one word, BuildingCountbar: its beginning selects the kind and the rest, bar,
  // becomes the payload.
  EXPECT_EQ(EntryPayload<ValueCommand>(2).source.kind, kOperandBuildingCount);
  EXPECT_STREQ(static_cast<char*>(EntryPayload<ValueCommand>(2).source.payload), "bar");
  EXPECT_STREQ(static_cast<char*>(EntryPayload<ValueCommand>(3).source.payload), "text");
  const auto& m = EntryPayload<MessageCommand>(4);
  EXPECT_EQ(m.message, 0);
  EXPECT_EQ(m.receiver.kind, 226u);
  EXPECT_EQ(m.time, 3.0f);
  EXPECT_EQ(m.max_time, 4.0f);
  EXPECT_EQ(m.state.kind, kOperandNone);
  EXPECT_EQ(EntryPayload<FunctionCommand>(5).function, 0);
  EXPECT_STREQ(EntryPayload<StateNameCommand>(6).state, "B");
  EXPECT_EQ(EntryPayload<StateNameCommand>(6).time, 2.5f);
  EXPECT_EQ(EntryPayload<TextPairCommand>(7).second, nullptr);
  EXPECT_STREQ(EntryPayload<TextPairCommand>(8).second, "WELCOME");
  EXPECT_STREQ(EntryPayload<TextPairCommand>(9).second, "data\\x.lgc");
  EXPECT_EQ(Entry(10).kind, kPlaySound);
  EXPECT_EQ(Entry(11).kind, kGrass);
  EXPECT_EQ(EntryPayload<TileLineCommand>(11).direction, 7);
  EXPECT_EQ(EntryPayload<TileLineCommand>(11).count, 3);
  EXPECT_EQ(EntryPayload<CameraCommand>(12).duration, 3.0f);
  EXPECT_EQ(EntryPayload<CircuitPointCommand>(13).circuit, 1);
  EXPECT_EQ(EntryPayload<BoatGateCommand>(14).c, 3);
  EXPECT_EQ(EntryPayload<BoatGateCommand>(14).e, 5.0f);
  EXPECT_EQ(EntryPayload<BoatPointCommand>(15).role, 1);
}

TEST_F(WorldParseTest, CreateCommands) {
  // The semicolon after 1.8 ends the price list, not the command, so Age and Broken still belong
  // to bar.
  ParseText(InEntry(
      "Create Building bar 3 4 2 Prices 1.5 2.0 BeerType Lager 1.8 ; Age 2 Broken ;\n"
      "Create Building pub 1 1 0 BeerType Ale 2 ;\n"
      "Create Scenery palm random Number 5 ;\n"
      "Create Scenery rock 3 4 2 first second ;\n"
      "Create Guest tourist RANDOM Number 2 Number 4 ;"));
  const auto& bar = EntryPayload<CreateCommand>(0);
  EXPECT_EQ(bar.object_kind, 2);
  EXPECT_STREQ(bar.key, "bar");
  EXPECT_EQ(bar.direction, 2);
  EXPECT_EQ(bar.prices[0], 1.5f);
  EXPECT_EQ(bar.prices[1], 2.0f);
  // The beer's price also takes the next free place in the price list: after 1.5 and 2.0 it lands
  // at index 2, and index 3 keeps -1 for no price.
  EXPECT_EQ(bar.prices[2], 1.8f);
  EXPECT_EQ(bar.prices[3], -1.0f);
  EXPECT_EQ(bar.beer, 0);
  EXPECT_EQ(bar.beer_price, 1.8f);
  EXPECT_EQ(bar.age, 2);
  EXPECT_EQ(bar.broken, 1);
  // Ale is not in the vocabulary. That is no error here: the beer becomes -1 and the price is
  // kept.
  EXPECT_EQ(EntryPayload<CreateCommand>(1).beer, -1);
  EXPECT_EQ(EntryPayload<CreateCommand>(1).beer_price, 2.0f);
  const auto& palm = EntryPayload<CreateCommand>(2);
  EXPECT_EQ(palm.x, -1);
  EXPECT_EQ(palm.y, -1);
  EXPECT_EQ(palm.number, 5);
  EXPECT_EQ(palm.direction, 0);
  EXPECT_EQ(palm.name, nullptr);
  const auto& rock = EntryPayload<CreateCommand>(3);
  EXPECT_EQ(rock.direction, 2);
  EXPECT_STREQ(rock.name, "second");
  EXPECT_EQ(EntryPayload<CreateCommand>(4).number, 4);
}

TEST_F(WorldParseTest, SchedulesAndTheirDetails) {
  ParseDetails details;
  // A leftover entry, to show that a parse clears the details it is given: the count of 4 below
  // leaves no room for it.
  details.flags[nullptr] = 1;
  ParseText(InEntry(
      "BoatEvent Day 3 Time 10 50 ;\nBoatEvent Now Guests tourist Random 6 surfer 2 ;\n"
      "Area beach 2 1 1 2 2 0 0 9 9 1 1 8 8 ;\nArea SEA 0 1 2 3 4 5 6 7 8 ;\n"
      "Weather Overcast Day 1 Sunbathing -0.5 ;\n"
      "Disaster Sharks Day 2 Time 12 Rect 1 2 3 4 BeerType Lager Target bar Target pier ;"),
            &details);
  const auto& plain = EntryPayload<BoatEventCommand>(0);
  EXPECT_EQ(plain.timing, 0);
  EXPECT_EQ(plain.day, 3);
  EXPECT_EQ(plain.hour, 10.0f);
  EXPECT_EQ(plain.arrival_kind, 1);
  EXPECT_EQ(plain.count, 50);
  const auto& listed = EntryPayload<BoatEventCommand>(1);
  EXPECT_EQ(listed.timing, 3);
  EXPECT_EQ(listed.arrival_kind, 2);
  EXPECT_STREQ(listed.guest_types[0], "tourist");
  EXPECT_EQ(listed.random_flags[0], 1);
  EXPECT_EQ(listed.guest_counts[0], 6);
  EXPECT_EQ(listed.random_flags[1], 0);
  EXPECT_EQ(listed.guest_counts[1], 2);
  // After the point count 2 come two pairs and then eight corner numbers, so points[3] is the last
  // of 1 1 2 2 and corners[7] the last of 0 0 9 9 1 1 8 8.
  const auto& beach = EntryPayload<AreaCommand>(2);
  EXPECT_EQ(beach.area_kind, 1);
  ASSERT_EQ(beach.point_count, 2);
  EXPECT_EQ(beach.points[3], 2);
  EXPECT_EQ(beach.corners[7], 8);
  EXPECT_EQ(EntryPayload<AreaCommand>(3).points, nullptr);
  EXPECT_EQ(EntryPayload<AreaCommand>(3).area_kind, 2);
  const auto& weather = EntryPayload<WeatherCommand>(4);
  EXPECT_EQ(weather.modifiers[3], -0.5f);
  const auto& disaster = EntryPayload<DisasterCommand>(5);
  EXPECT_EQ(disaster.beer, 5);  // the resolver's answer
  EXPECT_EQ(disaster.replacement_strength, 0.5f);
  EXPECT_STREQ(disaster.target, "pier");
  // Checked before the lookups below, because operator[] adds an entry for a missing key. The two
  // Area commands have none, which leaves 4 of the 6 commands.
  EXPECT_EQ(details.flags.size(), 4u);
  // The keys are payload addresses. Day, Time and a count give 7, a guest list with Now gives 4
  // and Day alone 1.
  EXPECT_EQ(details.flags[Entry(0).payload], 7u);
  EXPECT_EQ(details.flags[Entry(1).payload], 4u);
  EXPECT_EQ(details.flags[Entry(4).payload], 1u);
  EXPECT_EQ(details.flags[Entry(5).payload], 0x53u);

  // The keys now point to released payloads. The next parse fails after reading a Day, and must
  // leave neither those old entries nor its own.
  vux::world_script_parse::Destroy(*script, CountingMemory::Get());
  EXPECT_THROW(ParseText("State A OnEntry Weather Normal Day 1 ; Jump", &details), ParseError);
  EXPECT_TRUE(details.flags.empty());
}

TEST_F(WorldParseTest, LongFailingBlockReleasesEverything) {
  std::string body;
  for (int i = 0; i < 500; ++i) body += "Create Scenery palm 1 2 3 name" + std::to_string(i) + " Number 2 ;\n";
  EXPECT_THROW(ParseText(States(3) + "State Z OnUpdate\n" + body + "Set Var1 Nonsense ;\nEnd End\n"), ParseError);
  // Guards the test itself: equal counts would prove little if the block had failed early.
  EXPECT_GT(CountingMemory::allocations, 1000);
  EXPECT_EQ(CountingMemory::allocations, CountingMemory::releases);
  ExpectEmpty();
}

}  // namespace
