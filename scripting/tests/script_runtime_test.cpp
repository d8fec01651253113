/*
 * Runs object scripts against a FakeObject and checks the effects. Load parses a text into the
 * fixture's program, the ScriptProgramRunOn functions find a state's list and execute it, and
 * results are read from the object's records and from g_posted. Random draws, posting, the pause
 * flag and sounds go through RuntimeServices, a global set that each test installs and TearDown
 * clears. A second fixture loads scripts from a pack on disk, with fatal errors turned into
 * exceptions.
 */
#include "scripting/script_runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "content_testsupport/fixture_pack.h"
#include "game/fatal_error.h"
#include "script_fixtures.h"
#include "scripting/script_parse.h"
#include "scripting/script_text.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace vux::script;
using vux::scripting_test::FakeObject;

// Must equal the id that the parser gives to Cash, since tests set the value by id and scripts
// name it. The same holds for Happiness below.
constexpr int kCash = 10;
constexpr int kHappiness = 44;

ScriptValue Int(std::uint32_t v) { return {kInteger, v}; }
// FloatPayload packs the float into the 32-bit payload, and PayloadFloat reads it back.
ScriptValue Float(float v) { return {kFloat, FloatPayload(v)}; }
// Takes all 32 bits, so a test can pass a truth such as 0x101 that has bits above the lowest byte.
ScriptValue Truth(std::uint32_t v) { return {kTruth, v}; }
ScriptValue Text(std::uint32_t handle) { return {kText, handle}; }

// Rand() answers from a list, then 0.
struct RandScript {
  // Draws are used up from the front, so their order must match the order in which the script asks
  // for them.
  static inline std::vector<int> draws;
  static int Next() {
    if (draws.empty()) return 0;
    const int value = draws.front();
    draws.erase(draws.begin());
    return value;
  }
};

// The service lambdas capture nothing, so what they record or read lives in globals that SetUp has
// to reset.
std::vector<vux::messages::Message> g_posted;
bool g_paused = false;

// SetUp installs the services before a script runs; the program is parsed and released with the
// same GameMemory.
class ScriptRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Services that are not assigned here, such as play_sound_3d, keep their defaults; the sound
    // test installs its own set.
    RuntimeServices services;
    services.rand = RandScript::Next;
    services.post = [](const vux::messages::Message& m) { g_posted.push_back(m); };
    services.world_paused = [] { return g_paused; };
    SetRuntimeServices(services);
    RandScript::draws.clear();
    g_posted.clear();
    g_paused = false;
    vux::script_program::Construct(*program);
  }
  void TearDown() override {
    vux::script_program::Destroy(*program, vux::script_program::GameMemory());
    // The services are global, so an empty set replaces them before the next test.
    SetRuntimeServices({});
  }
  // Tests that load more than once destroy the program first, because TearDown releases only the
  // last one.
  void Load(const std::string& text) {
    vux::script_program::Parse(*program, text.data(), text.size(), vocabulary, vux::script_program::GameMemory());
  }
  // Runs state 0's update list once.
  void Update(const std::string& body) {
    Load("State Idle OnUpdate\n" + body + "\nEnd End\n");
    vux::object::ScriptProgramRunOnUpdate(*program, &object, 0);
  }
  // Stores both values in the object and passes their ids, so the operands are fetched through
  // GetValue just as they are for a script.
  bool Condition(ScriptValue left, ScriptValue right, int op) {
    object.values[kCash] = left;
    object.values[kHappiness] = right;
    return vux::object::EvaluateScriptCondition(&object, {kCash, nullptr}, {kHappiness, nullptr}, op);
  }

  vux::script_program::Vocabulary vocabulary = vux::scripting_test::ObjectVocabulary();
  std::unique_ptr<ScriptProgram> program = std::make_unique<ScriptProgram>();
  FakeObject object;
};

// Fixes results that plain C++ comparisons would not give. NaN == 3 and 2 > NaN are true here, so
// rewriting the tests with ordinary float operators would change how scripts behave.
TEST_F(ScriptRuntimeTest, ConditionTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::uint32_t bar = text::ScriptStringHandle("bar");
  // Same word in another case and another array, so equal results cannot come from comparing
  // addresses.
  static const char kUpperBar[] = "BAR";
  const std::uint32_t other_bar = text::ScriptStringHandle(kUpperBar);
  // Equality allows a small difference: 1.000001 equals 1, 1.0001 does not. Integers are unsigned,
  // so 4294967295 is greater than 5, and it equals float -1 because -1 wraps to the same bits.
  // With an integer on the left of >=, 5.5 counts as 5, so 5 >= 5.5 holds. For && the float 0.5 is
  // cut to 0 and gives false, while truth 0x101 counts by its lowest byte, 1.
  const struct {
    const char* what;
    ScriptValue left, right;
    int op;
    bool expected;
  } cases[] = {
      {"float 1.000001 == int 1", Float(1.000001f), Int(1), kEqual, true},
      {"float 1.0001 == int 1", Float(1.0001f), Int(1), kEqual, false},
      {"int 4294967295 == float -1", Int(4294967295u), Float(-1.0f), kEqual, true},
      {"NaN == 3", Float(nan), Int(3), kEqual, true},
      {"int 4294967295 > int 5", Int(4294967295u), Int(5), kGreater, true},
      {"float 2 > NaN", Float(2), Float(nan), kGreater, true},
      {"float 2 < NaN", Float(2), Float(nan), kLess, false},
      {"float 2 < float 3", Float(2), Float(3), kLess, true},
      {"int 4294967295 <= int 5", Int(4294967295u), Int(5), kLessEqual, false},
      {"float NaN <= 1", Float(nan), Int(1), kLessEqual, false},
      {"float NaN >= 1", Float(nan), Int(1), kGreaterEqual, true},
      {"int 5 >= float 5.5", Int(5), Float(5.5f), kGreaterEqual, true},
      {"float 0.5 && int 1", Float(0.5f), Int(1), kAnd, false},
      {"float 1e30 && int 1", Float(1e30f), Int(1), kAnd, false},
      {"truth 0x101 && int 1", Truth(0x101), Int(1), kAnd, true},
      {"text || int 1", Text(bar), Int(1), kOr, true},
      {"text || int 0", Text(bar), Int(0), kOr, false},
      {"int 3 != int 4", Int(3), Int(4), kNotEqual, true},
      {"float NaN != 1", Float(nan), Int(1), kNotEqual, false},
      {"text != int 0", Text(bar), Int(0), kNotEqual, false},
      {"text == text, case ignored", Text(bar), Text(other_bar), kEqual, true},
      {"text == bad handle", Text(bar), Int(0x7E000000u | 0xFFFFFF), kEqual, false},
      // The left number is rounded to single precision for > and <: 2^24 + 1 becomes 2^24.
      {"int 16777217 > float 16777216", Int(16777217), Float(16777216.0f), kGreater, false},
      {"int 16777217 < int 16777217", Int(16777217), Int(16777217), kLess, true},
      {"unknown operator", Int(1), Int(1), 9, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Condition(c.left, c.right, c.op), c.expected) << c.what;
  }
}

TEST_F(ScriptRuntimeTest, SingleValueAndSpecialOperands) {
  const struct {
    ScriptValue value;
    // A lone float counts as true when it is not zero, so 0.5 is true here although && takes it as
    // 0. Truth 0x100 is false because its lowest byte is 0, and text is false whatever its
    // payload.
    bool expected;
  } truths[] = {{Float(0.5f), true}, {Int(1), true}, {Float(0.0f), false}, {Text(1), false}, {Truth(0x100), false}};
  for (const auto& t : truths) {
    object.values[kCash] = t.value;
    // The operator is passed only to show that it is ignored when there is no right operand.
    EXPECT_EQ(vux::object::EvaluateScriptCondition(&object, {kCash, nullptr}, {kOperandNone, nullptr}, kGreater),
              t.expected);
  }
  // kValueDefault on the left gives true here, even with an operator other than equality.
  EXPECT_TRUE(vux::object::EvaluateScriptCondition(&object, {kValueDefault, nullptr}, {kCash, nullptr}, kLess));
}

// A handle holds a tag in its top byte and a table index in the lower 24 bits. Index 0, an index
// past the table and a wrong tag are all invalid, and an invalid handle equals no text, so !=
// against it is true.
TEST_F(ScriptRuntimeTest, TextLiteralsCompareOnlyValidHandles) {
  static char literal[] = "BAR";
  const std::uint32_t bar = text::ScriptStringHandle("bar");
  const struct {
    std::uint32_t payload;
    int op;
    // Text has no order here: > gives false even for equal words.
    bool expected;
  } cases[] = {
      {bar, kEqual, true},
      {bar, kNotEqual, false},
      {bar, kGreater, false},
      {text::kHandleTag | 0xFFFFFF, kEqual, false},  // index past the table
      {text::kHandleTag | 0xFFFFFF, kNotEqual, true},
      {text::kHandleTag, kEqual, false},               // index 0
      {0x12000000u | (bar & 0xFFFFFF), kEqual, false},  // wrong tag
  };
  for (const auto& c : cases) {
    object.values[kCash] = Text(c.payload);
    EXPECT_EQ(vux::object::EvaluateScriptCondition(&object, {kCash, nullptr}, {kOperandText, literal}, c.op),
              c.expected)
        << std::hex << c.payload << " op " << c.op;
  }
  EXPECT_EQ(text::TextOfHandle(bar), std::string("bar"));
  // A null string has no table entry and gets handle 0, which carries no tag.
  EXPECT_EQ(text::ScriptStringHandle(nullptr), 0u);
}

// The operation codes are 0 add, 1 subtract, 2 divide and 3 multiply. The result keeps the
// target's type.
TEST_F(ScriptRuntimeTest, ArithmeticTable) {
  const float inf = std::numeric_limits<float>::infinity();
  // With an integer target the source is cut to an integer first: 10 * 2.9 is 10 * 2 = 20, and 7 /
  // 0.5 divides by 0, which gives 0. Results wrap at 32 bits, so 5 - 7 is 0xFFFFFFFE. A truth
  // source is added with all its bits, 3 + 0x101 = 0x104, unlike in conditions. A float target
  // follows float rules, so 1 / 0 is infinity.
  const struct {
    const char* what;
    ScriptValue target, source;
    int op;
    ScriptValue expected;
  } cases[] = {
      {"int / 0", Int(7), Int(0), 2, Int(0)},
      {"int / float 0.5", Int(7), Float(0.5f), 2, Int(0)},
      {"int 7 / 2", Int(7), Int(2), 2, Int(3)},
      {"int wraps below 0", Int(5), Int(7), 1, Int(0xFFFFFFFEu)},
      {"int wraps above", Int(0xFFFFFFFFu), Int(1), 0, Int(0)},
      {"int overflow multiply", Int(0x80000000u), Int(2), 3, Int(0)},
      {"int * float 2.9", Int(10), Float(2.9f), 3, Int(20)},
      {"int * huge float", Int(2), Float(1e30f), 3, Int(0)},
      {"int + raw truth", Int(3), Truth(0x101), 0, Int(0x104)},
      {"float + int", Float(1.5f), Int(2), 0, Float(3.5f)},
      {"float - float", Float(10), Float(4), 1, Float(6)},
      {"float / 0", Float(1), Float(0), 2, Float(inf)},
      {"float * unsigned", Float(0.5f), Int(4294967295u), 3, Float(2147483647.5f)},
      {"float overflow", Float(3e38f), Float(3e38f), 0, Float(inf)},
  };
  for (const auto& c : cases) {
    object.values[kCash] = c.target;
    object.values[kHappiness] = c.source;
    vux::object::ApplyScriptArithmetic(&object, c.op, {kCash, nullptr}, {kHappiness, nullptr});
    EXPECT_EQ(object.values[kCash].type, c.expected.type) << c.what;
    // Payloads are compared as bits, so float results must match exactly.
    EXPECT_EQ(object.values[kCash].payload, c.expected.payload) << c.what;
  }
}

// The literal 0 is a float operand; it is cut to integer 0 and the division gives 0 without
// trapping. The target stays an integer.
TEST_F(ScriptRuntimeTest, DivideByZeroInAScript) {
  object.values[kCash] = Int(9);
  Update("Divide Cash 0 ;");
  EXPECT_EQ(object.values[kCash].type, kInteger);
  EXPECT_EQ(object.values[kCash].payload, 0u);
}

// Set takes over the type of the source, while arithmetic keeps the type of the target.
TEST_F(ScriptRuntimeTest, SetCopiesTypeAndPayload) {
  Update("Set Cash 2.5 ;\nSet Happiness \"hi\" ;");
  EXPECT_EQ(object.values[kCash].type, kFloat);
  EXPECT_EQ(PayloadFloat(object.values[kCash].payload), 2.5f);
  EXPECT_EQ(object.values[kHappiness].type, kText);
  EXPECT_STREQ(text::TextOfHandle(object.values[kHappiness].payload), "hi");
}

TEST_F(ScriptRuntimeTest, MessageCommands) {
  // Only the first message has a MaxTime, so one draw is enough.
  RandScript::draws = {16384};
  object.state = 0;
  object.values[kCash] = Float(3.7f);
  Update(
      "Message MSG_5 Cash 4 5 Time 2 MaxTime 4 ;\n"
      "Message MSG_6 1 2 3 Time 2 ;\n"
      "Message MSG_7 1 2 3 ;\n"
      "Message MSG_8 1 2 3 FloatData 4294967295 State 9.9 SendFrom 12 ;");
  ASSERT_EQ(object.sent.size(), 4u);
  // The delay is Time + (MaxTime - Time) * draw * factor, with a factor close to 1/32767. For a
  // draw of 16384 that is 2 + 2 * 0.500015, about 3.00003. It is worked out in double and rounded
  // once at the end, because the comparison is exact.
  const float expected_delay = static_cast<float>(2.0 + 2.0 * 16384 * (1.0 / 32768 + 1.0 / 1073741824.0));
  EXPECT_EQ(object.sent[0].delay, expected_delay);
  EXPECT_EQ(object.sent[0].message.receiver, 3);  // float 3.7 truncated
  EXPECT_EQ(object.sent[0].message.type, 5);
  // Time without MaxTime gives exactly that delay.
  EXPECT_EQ(object.sent[1].delay, 2.0f);
  const vux::messages::Message& plain = object.sent[2].message;
  // A message without Time goes through Send, which FakeObject records as -1.
  EXPECT_EQ(object.sent[2].delay, -1.0f);
  // Without SendFrom and State, the sender is the object itself and extra is its current state.
  EXPECT_EQ(plain.sender, object.id);
  EXPECT_EQ(plain.extra, object.state);
  EXPECT_EQ(plain.float_data, 0.0f);
  EXPECT_EQ(plain.flags, 3);
  const vux::messages::Message& full = object.sent[3].message;
  // State and SendFrom replace those defaults, and 9.9 is cut to 9.
  EXPECT_EQ(full.extra, 9);
  EXPECT_EQ(full.sender, 12);
  EXPECT_EQ(full.float_data, 4294967295.0f);
}

// The word after a function name only closes the command, so x serves as well as ';'.
TEST_F(ScriptRuntimeTest, AnimationsAndFunctions) {
  object.state = 0;
  Update(
      "PlayAnimation wave EndMessage MSG_9 Reverse ;\nPlayAnimation stand NotLooped ;\n"
      "PlayAnimation sit ExitState Walk ;\nPlayAnimation jump Finish land ;\nFunction Debug x\nFunction KillMe x");
  ASSERT_EQ(object.animations.size(), 4u);
  // Without ExitState the object gets -1, and without NotLooped the animation loops.
  EXPECT_EQ(object.animations[0].exit_state, -1);
  EXPECT_EQ(object.animations[0].loop, 1u);
  EXPECT_EQ(object.animations[0].reverse, 1u);
  EXPECT_EQ(object.animations[1].loop, 0u);
  EXPECT_EQ(object.animations[2].exit_state, 1);
  // An exit state turns looping off by itself: this command has no NotLooped.
  EXPECT_EQ(object.animations[2].loop, 0u);
  EXPECT_EQ(object.animations[3].finish, "land");
  ASSERT_EQ(object.sent.size(), 1u);  // only the one with an end message
  // The end message is delayed by the duration that PlayAnimation returned, 1.5 here, and is
  // addressed to the object itself.
  EXPECT_EQ(object.sent[0].delay, object.animation_duration);
  EXPECT_EQ(object.sent[0].message.type, 9);
  EXPECT_EQ(object.sent[0].message.receiver, object.id);
  // 174 is KillMe. Function Debug is accepted by the parser but never reaches CallFunction.
  EXPECT_EQ(object.functions, std::vector<int>{174});
}

TEST_F(ScriptRuntimeTest, SwitchRunsOneCase) {
  // The draw is reduced modulo 3, so 5 gives 2 and runs the third case, UnLit, with id 29.
  for (int draw : {0, 1, 2, 5}) {
    object.functions.clear();
    RandScript::draws = {draw};
    Update("Switch ( RandDWORD3 )\nCase 0:\nFunction KillMe x\nCase 1:\nFunction Lit x\nCase 2:\nFunction UnLit x\nEnd");
    const std::vector<int> expected = draw % 3 == 0 ? std::vector<int>{174}
                                      : draw % 3 == 1 ? std::vector<int>{30}
                                                      : std::vector<int>{29};
    EXPECT_EQ(object.functions, expected) << draw;
    // The next round parses a new script into the same program, so this one has to be released
    // first.
    vux::script_program::Destroy(*program, vux::script_program::GameMemory());
  }
  object.functions.clear();
  // Cases are tried in order and Default matches when it is reached, so the Case 0 after it does
  // not run.
  Update("Switch ( Cash )\nCase Default:\nFunction Lit x\nCase 0:\nFunction UnLit x\nEnd");
  EXPECT_EQ(object.functions, std::vector<int>{30});
  vux::script_program::Destroy(*program, vux::script_program::GameMemory());
  object.functions.clear();
  RandScript::draws = {4};  // Random2: 4 % 2 == 0 -> true
  Update("Switch ( Random2 )\nCase false:\nFunction UnLit x\nCase true:\nFunction Lit x\nEnd");
  EXPECT_EQ(object.functions, std::vector<int>{30});
}

// MSG_4 has a handler without lists, MSG_5 has both lists, and MSG_6 has no handler; the three
// give different answers below.
TEST_F(ScriptRuntimeTest, DispatchByStateAndMessage) {
  Load(
      "State Idle\nOnEntry Function Lit x End\nOnExit Function UnLit x End\nOnUpdate Function KillMe x End\n"
      "Message MSG_4 End\nMessage MSG_5 OnReceipt Function Sunburn x End OnSend Function Debug x Function Lit x End "
      "End\nEnd\n");
  object.state = 0;
  vux::object::ScriptProgramRunOnEntry(*program, &object, 0);
  vux::object::ScriptProgramRunOnExit(*program, &object, 0);
  vux::object::ScriptProgramRunOnUpdate(*program, &object, 0);
  vux::object::ScriptProgramRunOnEntry(*program, &object, 1);  // no such state
  EXPECT_EQ(object.functions, (std::vector<int>{30, 29, 174}));
  vux::messages::Message message;
  message.type = 4;
  // The result says whether a handler exists, not whether a command ran.
  EXPECT_TRUE(vux::object::ScriptProgramRunOnReceipt(*program, &object, message));  // empty list
  message.type = 6;
  EXPECT_FALSE(vux::object::ScriptProgramRunOnReceipt(*program, &object, message));
  message.type = 5;
  message.receiver = 99;
  // Runs the sender's on-send list and then posts the message with its receiver unchanged.
  vux::object::ScriptProgramSendMessage(*program, &object, message);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].receiver, 99);
  EXPECT_EQ(object.functions.back(), 30);  // the send list ran first
  // While the world is paused, the update list does not run.
  g_paused = true;
  object.functions.clear();
  vux::object::ScriptProgramRunOnUpdate(*program, &object, 0);
  EXPECT_TRUE(object.functions.empty());
}

// A send runs the first handler of its type that has an on-send list, even
// behind one without; a type with no on-send list is posted and runs nothing.
TEST_F(ScriptRuntimeTest, SendRunsTheFirstOnSendListOfItsType) {
  Load(
      "State Idle\nMessage MSG_5 OnReceipt Function Sunburn x End End\nMessage MSG_5 OnSend Function Lit x End End\n"
      "Message MSG_4 OnReceipt Function UnLit x End End\nEnd\n");
  object.state = 0;
  vux::messages::Message message;
  message.type = 5;
  message.receiver = 12;
  vux::object::ScriptProgramSendMessage(*program, &object, message);
  EXPECT_EQ(object.functions, (std::vector<int>{30}));
  message.type = 4;
  vux::object::ScriptProgramSendMessage(*program, &object, message);
  EXPECT_EQ(object.functions, (std::vector<int>{30}));
  // Both messages are posted in the order they were sent, including the one that ran no list.
  ASSERT_EQ(g_posted.size(), 2u);
  EXPECT_EQ(g_posted[0].type, 5);
  EXPECT_EQ(g_posted[1].type, 4);
  EXPECT_EQ(g_posted[1].receiver, 12);
}

// An object that handles a state change at once, as the object model does.
class ChangingObject : public FakeObject {
 public:
  // Has to be set before a message of type 3 arrives, because Send dereferences it.
  ScriptProgram* program = nullptr;
  void Send(vux::messages::Message message) override {
    // Type 3 asks for a state change. If the script has its own receipt handler for it in the
    // current state, that handler replaces the default change below.
    if (message.type != 3 || vux::object::ScriptProgramRunOnReceipt(*program, this, message)) return;
    vux::object::ScriptProgramRunOnExit(*program, this, state);
    // Exit commands see the old state and entry commands the new one, so the assignment must stay
    // between the two runs.
    state = message.data;
    vux::object::ScriptProgramRunOnEntry(*program, this, state);
  }
};

// The change happens inside the Send call, so one command list is entered while another is still
// running.
TEST_F(ScriptRuntimeTest, ImmediateStateChangeRunsBeforeTheRestOfTheList) {
  Load(
      "State Idle OnExit Function UnLit x End OnUpdate ChangeState Walk ; Function KillMe x End End\n"
      "State Walk OnEntry Function Lit x End End\n");
  ChangingObject changing;
  changing.program = program.get();
  vux::object::ScriptProgramRunOnUpdate(*program, &changing, 0);
  // 29 is Idle's exit, 30 is Walk's entry, and 174 is the rest of Idle's update list, which goes
  // on although the object has left Idle.
  EXPECT_EQ(changing.functions, (std::vector<int>{29, 30, 174}));
  EXPECT_EQ(changing.state, 1);
}

// States are found by id through the program's index: ids on both sides of
// the indexed range, one id in several states (a receipt goes on to the next
// state of the id when one lacks the handler), a program parsed again after
// Destroy with its states in another order, and a parse that failed inside a
// state (whose id was written, but which was never counted). Every look-up is
// checked against a plain reading of the states.
// The state index is only right while every id and count is written through
// script_program's writers: nothing else may write them.
static_assert(!std::is_assignable_v<decltype((std::declval<ScriptProgram&>().state_count)), std::uint32_t>);
static_assert(!std::is_assignable_v<decltype((std::declval<ScriptState&>().id)), std::int32_t>);
// Assigning a whole state or program would copy ids past the writers, so copy assignment must not
// exist either.
static_assert(!std::is_copy_assignable_v<ScriptState> && !std::is_copy_assignable_v<ScriptProgram>);

TEST_F(ScriptRuntimeTest, StatesAreFoundByIdAsThePlainScanFindsThem) {
  // Asks for no states, so the document contains an empty array that can be replaced as a piece of
  // text.
  std::string json = vux::scripting_test::ObjectVocabularyJson(108, 0);
  const std::string states =
      R"("states": [{"id": 0, "name": "Idle"}, {"id": 1, "name": "Walk"}, {"id": 2, "name": "Absent"},)"
      R"( {"id": 255, "name": "Edge"}, {"id": 256, "name": "Past"}, {"id": 300, "name": "High"},)"
      R"( {"id": 70000, "name": "Far"}])";
  // Depends on the exact spelling in ObjectVocabularyJson: if the text is not found, replace
  // throws out_of_range.
  json.replace(json.find(R"("states": [])"), std::string(R"("states": [])").size(), states);
  std::string error;
  ASSERT_TRUE(vux::object::ParseScriptIds(json, vocabulary, error)) << error;

  // The i-th state of a script calls Lit i + 1 times on entry and UnLit i + 1
  // times on a receipt of the message it handles (none for -1).
  struct Written {
    const char* name;
    int message;
  };
  const auto script = [](const std::vector<Written>& written) {
    std::string text;
    for (std::size_t i = 0; i < written.size(); ++i) {
      text += std::string("State ") + written[i].name + " OnEntry";
      // The number of calls identifies the state: three entries in object.functions mean that the
      // state at index 2 ran.
      for (std::size_t k = 0; k <= i; ++k) text += " Function Lit x";
      text += " End";
      if (written[i].message >= 0) {
        text += " Message MSG_" + std::to_string(written[i].message) + " OnReceipt";
        for (std::size_t k = 0; k <= i; ++k) text += " Function UnLit x";
        text += " End End";
      }
      text += " End\n";
    }
    return text;
  };
  const struct {
    const char* what;
    std::vector<Written> before;  // parsed and destroyed first; empty for none
    std::vector<Written> states;
    // Null means that the whole script parses.
    const char* broken_tail;  // appended to the script: the parse fails inside it
    // Then written through the writers, in order: (state, id), then counts.
    std::vector<std::pair<std::uint32_t, int>> renamed = {};
    std::vector<std::uint32_t> counts = {};
  } cases[] = {
      {"one state an id",
       {},
       {{"Far", 4}, {"Past", 5}, {"Edge", 4}, {"Walk", -1}, {"High", 5}, {"Idle", 6}},
       nullptr},
      {"ids in several states",
       {},
       {{"Idle", -1}, {"High", 4}, {"Walk", 5}, {"Idle", 5}, {"High", 5}, {"Idle", 4}, {"Walk", 5}},
       nullptr},
      {"parsed again in another order",
       {{"Idle", 4}, {"Walk", 5}, {"High", 4}, {"Edge", 5}, {"Far", 4}},
       {{"Far", 5}, {"Edge", 4}, {"Walk", 4}, {"Idle", 5}},
       nullptr},
      {"a parse failed inside a state", {}, {{"Walk", 4}, {"Idle", 5}}, "State High OnEntry Function Lit x End Bogus"},
      {"ids written after the parse",
       {},
       {{"Idle", 4}, {"Walk", 5}, {"High", 4}, {"Idle", 6}},
       nullptr,
       {{0, 256}, {2, 0}, {1, 255}, {3, 255}, {59, 1}, {60, 1}}},
      {"the count written down and up again",
       {},
       {{"Idle", 4}, {"Walk", 5}, {"Idle", 5}, {"Walk", 4}},
       nullptr,
       {{3, 0}},
       {1, 3}},
  };
  // Holds the ids used in the cases, and also -1, which no case gives to a state and which must
  // therefore run nothing.
  const int ids[] = {0, 1, 2, 255, 256, 300, 70000, -1, kUnset};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Releases the program of the previous case, including one left by a failed parse.
    vux::script_program::Destroy(*program, vux::script_program::GameMemory());
    if (!c.before.empty()) {
      Load(script(c.before));
      vux::script_program::Destroy(*program, vux::script_program::GameMemory());
    }
    if (c.broken_tail != nullptr) {
      // The states completed before the error stay in the program and are looked up below, while
      // High, where the parse stopped, must not be found under id 300.
      EXPECT_THROW(Load(script(c.states) + c.broken_tail), vux::script_program::ParseError);
    } else {
      Load(script(c.states));
    }
    // In the case that writes ids, the states end up as 256, 255, 0 and 255. Slots 59 and 60 get
    // id 1 but lie past the count of 4, so looking up 1 must find nothing.
    for (const auto& [state, id] : c.renamed) vux::script_program::SetStateId(*program, state, id);
    // In the last case state 3 becomes id 0 and the count goes from 4 to 1 and then 3. States 1
    // and 2 must be found again, and state 3 must not.
    for (const std::uint32_t count : c.counts) vux::script_program::SetStateCount(*program, count);
    ASSERT_EQ(program->state_count, c.counts.empty() ? c.states.size() : c.counts.back());
    for (const int id : ids) {
      SCOPED_TRACE(id);
      // The number of written states stands for "not found", since no valid index reaches it.
      std::size_t first = c.states.size();
      for (std::size_t i = 0; i < program->state_count; ++i) {
        if (program->states[i].id == id) {
          first = i;
          break;
        }
      }
      object.functions.clear();
      vux::object::ScriptProgramRunOnEntry(*program, &object, id);
      // 30 is Lit. The state at index first calls it first + 1 times, and an unknown id leaves the
      // list empty.
      EXPECT_EQ(object.functions, std::vector<int>(first < c.states.size() ? first + 1 : 0, 30));
      // Receipts are looked up by the object's current state, not by an argument as entry lists
      // are.
      object.state = id;
      for (const int type : {4, 5, 6}) {
        std::size_t handling = c.states.size();
        // The scan goes on past a state with the right id but no handler for the type. In the
        // second case Idle is at indexes 0, 3 and 5, and only the last handles message 4, so six
        // UnLit calls are expected.
        for (std::size_t i = 0; i < program->state_count && handling == c.states.size(); ++i) {
          if (program->states[i].id == id && c.states[i].message == type) handling = i;
        }
        object.functions.clear();
        vux::messages::Message message;
        message.type = type;
        EXPECT_EQ(vux::object::ScriptProgramRunOnReceipt(*program, &object, message), handling < c.states.size())
            << "message " << type;
        EXPECT_EQ(object.functions, std::vector<int>(handling < c.states.size() ? handling + 1 : 0, 29))
            << "message " << type;
      }
    }
  }
}

TEST_F(ScriptRuntimeTest, LiteralAnswers) {
  ScriptValue out;
  std::int32_t zero = 0;
  std::int32_t ten = 10;
  // The first call has a range of 0, gives 0 and uses no draw, so 23 is left for the second call:
  // 23 % 10 = 3.
  RandScript::draws = {23, 20, 21};
  // The payload is a pointer to the range, passed as a long.
  ASSERT_TRUE(AnswerLiteralOperand(out, kOperandRandDword, reinterpret_cast<long>(&zero)));
  EXPECT_EQ(out.payload, 0u);
  ASSERT_TRUE(AnswerLiteralOperand(out, kOperandRandDword, reinterpret_cast<long>(&ten)));
  EXPECT_EQ(out.payload, 3u);
  ASSERT_TRUE(AnswerLiteralOperand(out, kOperandRandom, reinterpret_cast<long>(&ten)));
  EXPECT_EQ(out.type, kTruth);
  // Random is true when the draw divides evenly by the range: 20 % 10 is 0, while 21 % 10 is 1 and
  // gives false.
  EXPECT_EQ(out.payload, 1u);
  ASSERT_TRUE(AnswerLiteralOperand(out, kOperandRandom, reinterpret_cast<long>(&ten)));
  EXPECT_EQ(out.payload, 0u);
  // An ordinary value id is not a literal, and false tells the object to answer it itself.
  EXPECT_FALSE(AnswerLiteralOperand(out, kCash, 0));
}

// Floats are cut toward zero and the low 32 bits are kept: -2.5 becomes -2, which is 0xFFFFFFFE,
// and 4294967296 becomes 0. Values beyond the 64-bit range, infinities and NaN give 0, where a
// bare C++ cast would be undefined.
TEST(ScriptConversions, AsIntegerOfFloats) {
  const struct {
    float value;
    std::uint32_t expected;
  } cases[] = {{2.9f, 2}, {-1.0f, 0xFFFFFFFFu}, {-2.5f, 0xFFFFFFFEu}, {4294967296.0f, 0},
               {1e19f, 0}, {-1e19f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
               {std::numeric_limits<float>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(AsInteger(Float(c.value)), c.expected) << c.value;
  // Only the lowest byte of a truth counts, and a type that is not known converts to 0.
  EXPECT_EQ(AsInteger(Truth(0x1FF)), 0xFFu);
  EXPECT_EQ(AsInteger(ScriptValue{9, 5}), 0u);
  // Integers are read as unsigned, so the result is not -1.
  EXPECT_EQ(AsNumber(Int(4294967295u)), 4294967295.0);
}

// ---- loading ----

void Throwing(const char* message) { throw std::runtime_error(message); }

// The trap turns a fatal error into an exception that LoadError can catch; without it the process
// would exit.
class ScriptLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vux::game::SetFatalErrorTrap(Throwing);
    vux::script_program::Construct(*program);
  }
  void TearDown() override {
    vux::game::SetFatalErrorTrap(nullptr);
    vux::script_program::Destroy(*program, vux::script_program::GameMemory());
  }
  // Returns the text of the fatal error, or "(loaded)" so that a success can be compared in the
  // same way.
  std::string LoadError(const char* path) {
    try {
      vux::object::ScriptProgramLoad(*program, path);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "(loaded)";
  }
  // Writes the document first and then loads it, because the vocabulary is read from disk at that
  // moment.
  void LoadVocabulary() {
    pack.Write("scripts/object_vocabulary.json", vux::scripting_test::ObjectVocabularyJson());
    vux::object::LoadScriptProgramVocabulary(dir.path().u16string());
  }

  // Declared before pack, whose initializer uses its path; members are initialized in the order
  // they are declared.
  vux::testsupport::TempDir dir;
  vux::testsupport::FixturePack pack{dir.path()};
  std::unique_ptr<ScriptProgram> program = std::make_unique<ScriptProgram>();
};

constexpr const char* kGuestPath = "data\\Script\\Object\\GuestLogic.lgc";

// Loading the vocabulary from an empty pack does not stop the game by itself. The error is kept
// and raised by the first script load.
TEST_F(ScriptLoadTest, WithoutVocabularyTheGameStops) {
  vux::object::LoadScriptProgramVocabulary(dir.path().u16string());
  EXPECT_EQ(LoadError(kGuestPath), "Cannot load scripts/object_vocabulary.json (" +
                                       (pack / "scripts/object_vocabulary.json").string() +
                                       ": cannot open (No such file or directory)).\r\nImport the game data again");
}

TEST_F(ScriptLoadTest, FatalErrorIsLogged) {
  vux::object::LoadScriptProgramVocabulary(dir.path().u16string());
  // With the trap gone the real fatal error path runs, which ends the process. That is why the
  // load happens in a death test.
  vux::game::SetFatalErrorTrap(nullptr);
  const auto log_file = dir.path() / "zandrovia.log";
  // The fast style forks without starting the test program again, so the child has the same
  // temporary directory and the vocabulary error already stored.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        vux::log::Open(log_file);
        vux::object::ScriptProgramLoad(*program, kGuestPath);
      },
      ::testing::ExitedWithCode(1), "");
  // The child wrote the log to disk before it exited, so the parent can read it here.
  EXPECT_NE(vux::testsupport::ReadFile(log_file).find(
                "FatalError: Cannot load scripts/object_vocabulary.json (" +
                (pack / "scripts/object_vocabulary.json").string() +
                ": cannot open (No such file or directory)).\r\nImport the game data again"),
            std::string::npos);
}

TEST_F(ScriptLoadTest, LoadsAndReportsBadScripts) {
  LoadVocabulary();
  const std::string script = "State Idle\n  OnEntry\n    Set Cash 1 ;\n  End\nEnd\n";
  vux::testsupport::WriteObjectScript(pack, "guestlogic", script);
  ASSERT_EQ(LoadError(kGuestPath), "(loaded)");
  EXPECT_EQ(program->state_count, 1u);

  // A parse error names the pack file and its line (line 1 is the header).
  vux::testsupport::WriteObjectScript(pack, "guestlogic", "State Idle\n  OnEntry\n    Set Cash 1 ;\n  Bogus\nEnd\n");
  EXPECT_EQ(LoadError(kGuestPath), (pack / "scripts/object/guestlogic.obs").string() +
                                       ", line 5: unrecognized command: Bogus");
  vux::testsupport::WriteObjectScript(pack, "guestlogic", "State Idle End");
  EXPECT_EQ(LoadError(kGuestPath),
            (pack / "scripts/object/guestlogic.obs").string() + ", line 2: script ends inside a command");
  // The file name is looked up in lower case, while the message also repeats the path as it was
  // asked for.
  EXPECT_EQ(LoadError("data\\Script\\Object\\Missing.lgc"),
            (pack / "scripts/object/missing.obs").string() +
                ": cannot open (No such file or directory) (data\\Script\\Object\\Missing.lgc)");
  // A path of the wrong form is refused as such, and the message names no pack file.
  EXPECT_EQ(LoadError("../etc/passwd"), "../etc/passwd: not a script path of this kind (../etc/passwd)");
}

TEST_F(ScriptLoadTest, UnrecognizedCommandStopsTheGame) {
  // Built by hand because the parser rejects unknown commands, so no script text can produce this
  // node.
  auto* node = new ScriptCommand{nullptr, kUnrecognized, nullptr};
  FakeObject object;
  try {
    vux::object::ExecuteScriptCommands(&object, node);
    // Reached only if the command ran without a fatal error, which would otherwise go unnoticed.
    ADD_FAILURE() << "no fatal error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "An object script ran an unrecognized command");
  }
  delete node;
}

}  // namespace

namespace {

// Globals, because the sound service is a lambda without captures.
std::string g_sound;
float g_sound_position[3];

TEST_F(ScriptRuntimeTest, PlaySoundAtTheObject) {
  RuntimeServices services;
  services.play_sound_3d = [](const char* name, const float position[3], unsigned char flag, int value) {
    // Name, flag and value are joined into one string so that a single comparison covers all
    // three.
    g_sound = name + std::string(":") + std::to_string(flag) + ":" + std::to_string(value);
    std::copy(position, position + 3, g_sound_position);
  };
  // Replaces the whole set from SetUp, so this test has no rand, post or pause service of its own.
  SetRuntimeServices(services);
  Update("PlaySound Splash ;");
  // The sound name keeps the letter case of the script, and the command passes flag 1 and value
  // -1.
  EXPECT_EQ(g_sound, "Splash:1:-1");
  // FakeObject reports its position as 1, 2, 3, so a third coordinate of 3 shows that the sound is
  // placed at the object.
  EXPECT_EQ(g_sound_position[2], 3.0f);
}

}  // namespace
