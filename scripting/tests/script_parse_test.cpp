/*
 * Parses short object scripts from strings and checks the resulting program: its states, command
 * lists, operands and error texts. Everything is allocated through CountingMemory, and TearDown
 * destroys the fixture's program and compares allocations with releases, so leaks fail a test even
 * after a parse error. A program that a test makes besides the fixture's must therefore be
 * constructed and destroyed in the test body. Count and Diff serve both as tools and as subjects
 * of their own tests.
 */
#include "scripting/script_parse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "script_fixtures.h"

namespace {

using namespace vux::script;
using vux::script_program::Parse;
using vux::script_program::ParseError;
using vux::scripting_test::CountingMemory;
using vux::scripting_test::ObjectVocabulary;

// Each test gets a fresh program and vocabulary, but the allocation counters are shared statics.
class ScriptParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset comes first so that blocks counted by an earlier test, or a fail_after it left set, do
    // not carry over.
    CountingMemory::Reset();
    vux::script_program::Construct(*program);
  }
  void TearDown() override {
    vux::script_program::Destroy(*program, CountingMemory::Get());
    // Holds for failed parses too: Destroy has to release whatever was built before the error.
    EXPECT_EQ(CountingMemory::allocations, CountingMemory::releases);
  }
  void ParseText(const std::string& text) { ParseInto(*program, text); }
  void ParseInto(ScriptProgram& p, const std::string& text) {
    Parse(p, text.data(), text.size(), vocabulary, CountingMemory::Get());
  }
  // Only ParseError is caught, so another exception such as bad_alloc still fails the test.
  // "(parsed)" makes an unexpected success show up in the comparison.
  std::string ErrorOf(const std::string& text) {
    try {
      ParseText(text);
    } catch (const ParseError& e) {
      return e.what();
    }
    return "(parsed)";
  }
  // The first command of state 0's update list.
  const ScriptCommand& Update() { return *program->states[0].on_update; }

  vux::script_program::Vocabulary vocabulary = ObjectVocabulary();
  std::unique_ptr<ScriptProgram> program = std::make_unique<ScriptProgram>();
};

std::string States(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "State Idle End\n";
  return text;
}

// The handlers all take the same message, so the limit that is tested counts handlers and not
// distinct messages.
std::string Handlers(int count) {
  std::string text = "State Idle\n";
  for (int i = 0; i < count; ++i) text += "Message MSG_1 End\n";
  return text + "End\n";
}

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// The two Ends close OnUpdate and the state, so the body must close its own If and Switch blocks
// unless it tests an error.
std::string InUpdate(const std::string& body) { return "State Idle OnUpdate\n" + body + "\nEnd End\n"; }

// The reasons are compared word for word. A word is split only at white space, which is why ">=10"
// without a space is read as one operator and "(Cash" does not match the spaced form. "State Idle
// End" fails because no white space follows the last word, while the same text with a line end
// parses.
TEST_F(ScriptParseTest, EachErrorHasItsReason) {
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"Stat Idle End\n", "unrecognized top-level command in the object script: Stat"},
      {States(61), "too many states"},
      {"State Sleep End\n", "unrecognized state name: Sleep"},
      {"State Idle OnEnter End\n", "unrecognized command in a state: OnEnter"},
      {Handlers(31), "too many message handlers in one state"},
      {"State Idle Message MSG_999 End End\n", "unrecognized message name: MSG_999"},
      {"State Idle Message MSG_1 OnGet End End End\n", "unrecognized command in a message handler: OnGet"},
      {InUpdate("Jump ;"), "unrecognized command: Jump"},
      {InUpdate("Function Fly ;"), "unrecognized function in the object script: Fly"},
      {InUpdate("Message MSG_X Me 0 0 ;"), "unrecognized message for SendMessage: MSG_X"},
      {InUpdate("Message MSG_1 Me 0 0 Delay 3 ;"), "unrecognized command after a message: Delay"},
      {InUpdate("ChangeState Walk Later ;"), "unrecognized ChangeState option: Later"},
      {InUpdate("PlayAnimation wave Loop ;"), "unrecognized animation command: Loop"},
      {InUpdate("If ( Cash >=10 )\nEnd"), "unrecognized If operator: >=10"},
      {InUpdate("If (Cash >=10)\nEnd"), "unrecognized If operator: >=10)"},
      {InUpdate("If ( Cash >> 10 )\nEnd"), "unrecognized If operator: >>"},
      {InUpdate("Else"), "Else without If"},
      {InUpdate("Switch ( Cash )\nCase 3 :\nEnd"), "Case without ':' in 3"},
      {InUpdate("Case 3:"), "Case outside a Switch"},
      {InUpdate("Switch ( Cash )\nSet Cash 1 ;\nEnd"), "Switch without a Case"},
      {InUpdate("Switch ( Cash )\nPlaySound splash ;\nEnd"), "Switch without a Case"},
      {InUpdate("Set Cash Lots ;"), "unrecognized name in the object script: Lots"},
      {InUpdate("Set Cash STATE_NONE ;"), "unrecognized state name: STATE_NONE"},
      {"State Idle End", "script ends inside a command"},
      {"State Idle OnEntry Set Cash 1 ;\n", "script ends inside a command"},
      {InUpdate("If ( Cash "), "script ends inside a command"},
      {InUpdate(Repeat("If ( Cash )\n", 65)), "If or Switch nested too deeply"},
      {InUpdate(Repeat("Switch ( Cash )\nCase 1:\n", 65)), "If or Switch nested too deeply"},
  };
  for (const auto& c : cases) {
    // Some cases repeat a line more than 60 times, so the trace shows only the beginning.
    SCOPED_TRACE(c.text.substr(0, 80));
    EXPECT_EQ(ErrorOf(c.text), c.reason);
    // Drops what the failed parse built, so the next case starts from an empty program without
    // another Construct.
    vux::script_program::Destroy(*program, CountingMemory::Get());
  }
}

// Holds the limit from below, while the error table shows that 65 open blocks are too many.
TEST_F(ScriptParseTest, NestingUpToTheCapParses) {
  std::string body;
  for (int i = 0; i < vux::script_program::kMaxNesting; ++i) body += "If ( Cash )\n";
  for (int i = 0; i < vux::script_program::kMaxNesting; ++i) body += "End\n";
  ParseText(InUpdate(body));
  EXPECT_EQ(vux::script_program::Count(*program).by_kind[kIf], static_cast<unsigned>(vux::script_program::kMaxNesting));
}

TEST_F(ScriptParseTest, StatesAndBlocks) {
  // Empty text is a valid script with no states. The next parse can reuse the program because
  // nothing was stored.
  ParseText("");
  EXPECT_EQ(program->state_count, 0u);
  ParseText(
      "/ comment line\nState Walk End\nState Idle\n OnEntry Set Cash 1 ; End\n OnEntry Set Cash 2 ; End\n"
      " Message MSG_4 OnReceipt End End\nEnd\n");
  ASSERT_EQ(program->state_count, 2u);
  // States are stored in script order, not by id: Walk comes first in the text and has id 1 at
  // index 0.
  EXPECT_EQ(program->states[0].id, 1);
  EXPECT_EQ(program->states[0].on_entry, nullptr);
  EXPECT_EQ(program->states[0].handler_count, 0u);
  const ScriptState& idle = program->states[1];
  ASSERT_NE(idle.on_entry, nullptr);
  ASSERT_NE(idle.on_entry->next, nullptr);  // both OnEntry blocks in one list, in order
  EXPECT_EQ(idle.on_entry->next->next, nullptr);
  // The command's payload is a ValueCommand, whose source holds a pointer to the number. Finding 2
  // in the second node shows that the later OnEntry block was appended after the first.
  EXPECT_EQ(*static_cast<float*>(static_cast<ValueCommand*>(idle.on_entry->next->payload)->source.payload), 2.0f);
  EXPECT_EQ(idle.handler_count, 1u);
  EXPECT_EQ(idle.handlers[0].message, 4);
  // An OnReceipt block without commands leaves a null list, yet the handler itself is counted.
  EXPECT_EQ(idle.handlers[0].on_receipt, nullptr);
}

TEST_F(ScriptParseTest, IfConditions) {
  ParseText(InUpdate("If ( Cash )\nEnd\nIf ( Cash >= 10 )\nEnd\nIf ( MessData == \"Bar\" )\nEnd"));
  const auto* single = static_cast<IfCommand*>(Update().payload);
  // Kind 10 is the id of Cash. A right operand of kOperandNone marks a condition on a single
  // value.
  EXPECT_EQ(single->left.kind, 10u);
  EXPECT_EQ(single->right.kind, kOperandNone);
  const auto* compare = static_cast<IfCommand*>(Update().next->payload);
  EXPECT_EQ(compare->op, kGreaterEqual);
  // Number literals are stored as floats even when written without a decimal point.
  EXPECT_EQ(compare->right.kind, kOperandNumber);
  EXPECT_EQ(*static_cast<float*>(compare->right.payload), 10.0f);
  const auto* text = static_cast<IfCommand*>(Update().next->next->payload);
  EXPECT_EQ(text->right.kind, kOperandText);
  // The quotes are stripped from the text and its letter case is kept.
  EXPECT_STREQ(static_cast<char*>(text->right.payload), "Bar");
}

TEST_F(ScriptParseTest, OperandNames) {
  // The first three lines spell Cash in different letter cases and must give the same target.
  ParseText(InUpdate(
      "Set cash RandDWORD10 ;\nSet CASH Random ;\nSet Cash STATE_GO ;\nSet Cash -2.5 ;\nSet Cash \"x ;\n"
      "ChangeState Nowhere ;"));
  const ScriptCommand* c = &Update();
  const auto source = [&](int skip) {
    const ScriptCommand* n = c;
    for (int i = 0; i < skip; ++i) n = n->next;
    return static_cast<ValueCommand*>(n->payload);
  };
  EXPECT_EQ(source(0)->target.kind, 10u);
  EXPECT_EQ(source(0)->source.kind, kOperandRandDword);
  // The digits after RandDWORD become the payload, here 10. Random without digits gets 0.
  EXPECT_EQ(*static_cast<std::int32_t*>(source(0)->source.payload), 10);
  EXPECT_EQ(source(1)->target.kind, 10u);
  EXPECT_EQ(source(1)->source.kind, kOperandRandom);
  EXPECT_EQ(*static_cast<std::int32_t*>(source(1)->source.payload), 0);
  // A state name used as a value turns into its id as a number: STATE_GO has id 2.
  EXPECT_EQ(*static_cast<float*>(source(2)->source.payload), 2.0f);
  EXPECT_EQ(*static_cast<float*>(source(3)->source.payload), -2.5f);
  // A word that opens a quote and never closes it, here "x, gives an empty text and no error.
  EXPECT_STREQ(static_cast<char*>(source(4)->source.payload), "");
  const ScriptCommand* change = c->next->next->next->next->next;
  EXPECT_EQ(change->kind, kChangeState);
  // An unknown state after ChangeState becomes 0 silently, whereas the unknown STATE_NONE as a
  // value is an error in the table above. Since 0 is also Idle's id, the stored command cannot
  // tell them apart.
  EXPECT_EQ(static_cast<ChangeStateCommand*>(change->payload)->state, 0);
}

TEST_F(ScriptParseTest, SwitchCasesAndNestedSwitch) {
  // The inner Switch ends before the outer one continues, and "Case 1:ignored" shows that
  // characters after the colon are dropped.
  ParseText(InUpdate(
      "Switch ( RandDWORD3 )\nCase 0:\nSet Cash 1 ;\n"
      "Switch ( Cash )\nCase 1:\nSet Cash 2 ;\nEnd\n"
      "Case 1:ignored\nSet Cash 3 ;\nEnd"));
  const auto* s = static_cast<SwitchCommand*>(Update().payload);
  ASSERT_NE(s->first_case, nullptr);
  ASSERT_NE(s->first_case->next, nullptr);  // the outer Switch takes its next Case again
  EXPECT_EQ(*static_cast<float*>(s->first_case->next->value.payload), 1.0f);
  EXPECT_EQ(vux::script_program::Count(*program).by_kind[kSwitch], 2u);
  // Count goes down into the cases of both Switches, so the inner Set is included.
  EXPECT_EQ(vux::script_program::Count(*program).by_kind[kSet], 3u);
}

TEST_F(ScriptParseTest, MessageAndAnimationOptions) {
  // The options come in mixed order and some are given twice; State and Finish are both expected
  // to hold the later one.
  ParseText(InUpdate(
      "Message MSG_5 Me Cash 0 Time 2 MaxTime 4 State STATE_GO SendFrom 3 FloatData 1 State 5 ;\n"
      "Message MSG_6 1 2 3 ;\n"
      "PlayAnimation wave Finish end1 Finish end2 Reverse NotLooped ExitState Walk EndMessage MSG_9 MaxTime 3 ;\n"
      "PlayAnimation stand ExitState Sleep EndMessage Nope ;"));
  const auto* m = static_cast<MessageCommand*>(Update().payload);
  EXPECT_EQ(m->message, 5);
  // 226 is the id that FakeObject answers with its own object id.
  EXPECT_EQ(m->receiver.kind, 226u);
  EXPECT_EQ(m->data.kind, 10u);
  EXPECT_EQ(m->time, 2.0f);
  EXPECT_EQ(m->max_time, 4.0f);
  EXPECT_EQ(*static_cast<float*>(m->state.payload), 5.0f);  // the last State wins
  EXPECT_EQ(*static_cast<float*>(m->send_from.payload), 3.0f);
  const auto* plain = static_cast<MessageCommand*>(Update().next->payload);
  // Options that are not written stay kOperandNone, which lets the interpreter tell them from a
  // written 0.
  EXPECT_EQ(plain->float_data.kind, kOperandNone);
  EXPECT_EQ(plain->state.kind, kOperandNone);
  EXPECT_EQ(plain->send_from.kind, kOperandNone);
  const auto* a = static_cast<AnimationCommand*>(Update().next->next->payload);
  EXPECT_STREQ(a->name, "wave");
  EXPECT_STREQ(a->finish_name, "end2");
  EXPECT_EQ(a->reverse, 1);
  EXPECT_EQ(a->not_looped, 1);
  EXPECT_EQ(a->exit_state, 1);
  EXPECT_EQ(a->end_message, 9);
  EXPECT_EQ(a->max_time, 3.0f);
  const auto* b = static_cast<AnimationCommand*>(Update().next->next->next->payload);
  EXPECT_EQ(b->finish_name, nullptr);
  // Sleep and Nope are unknown names, and neither is an error here: the exit state becomes 0 and
  // the end message becomes kNoEndMessage.
  EXPECT_EQ(b->exit_state, 0);
  EXPECT_EQ(b->end_message, kNoEndMessage);
}

// Two parses of one text must not differ, whether the second program is new or reused after
// Destroy.
TEST_F(ScriptParseTest, DiffAndCount) {
  const std::string text = InUpdate(
      "If ( Cash > 1 )\nSet Cash 1 ;\nFunction debug x\nElse\nMessage MSG_5 Me 0 0 Time 1 ;\nEnd\n"
      "Switch ( Cash )\nCase 1:\nPlaySound splash ;\nCase Default:\nPlayAnimation wave ;\nEnd");
  ParseText(text);
  auto second = std::make_unique<ScriptProgram>();
  vux::script_program::Construct(*second);
  ParseInto(*second, text);
  EXPECT_EQ(vux::script_program::Diff(*program, *second), "");
  EXPECT_EQ(vux::script_program::Diff(*program, *program), "");

  // Destroy and a second parse give the same program.
  vux::script_program::Destroy(*second, CountingMemory::Get());
  ParseInto(*second, text);
  EXPECT_EQ(vux::script_program::Diff(*program, *second), "");

  const auto counts = vux::script_program::Count(*program);
  // If, Set, Function, Message, Switch, PlaySound and PlayAnimation make 7; Else and Case add
  // nothing.
  EXPECT_EQ(counts.total, 7u);
  EXPECT_EQ(counts.by_kind[kIf], 1u);
  EXPECT_EQ(counts.by_kind[kSwitch], 1u);
  EXPECT_EQ(counts.by_kind[kFunction], 1u);
  vux::script_program::Destroy(*second, CountingMemory::Get());

  ParseInto(*second, "State Idle Message MSG_3 End End\n");
  auto third = std::make_unique<ScriptProgram>();
  vux::script_program::Construct(*third);
  ParseInto(*third, "State Idle Message MSG_4 End End\n");
  // The text gives the state's index and id, then the handler's index, then the two message ids.
  EXPECT_EQ(vux::script_program::Diff(*second, *third), "state 0 (id 0)/Message[0]: message 3 vs 4");
  vux::script_program::Destroy(*second, CountingMemory::Get());
  vux::script_program::Destroy(*third, CountingMemory::Get());
}

// Each pair differs in one respect, and the expected text gives the path to it. Value kinds are
// printed in hexadecimal: 0xe2 is 226, the id of Me.
TEST_F(ScriptParseTest, DiffNamesTheFirstDifference) {
  const struct {
    std::string a, b, diff;
  } cases[] = {
      {States(1), States(2), "state count 1 vs 2"},
      {"State Idle End\n", "State Walk End\n", "state 0: id 0 vs 1"},
      {InUpdate("Set Cash 1 ;"), InUpdate("Set Cash 2 ;"), "state 0 (id 0)/OnUpdate[0] source: number differs"},
      {InUpdate("Set Cash 1 ;"), InUpdate("Add Cash 1 ;"), "state 0 (id 0)/OnUpdate[0]: opcode 10 vs 6"},
      {InUpdate("Set Cash 1 ;"), InUpdate("Set Cash 1 ;\nSet Cash 1 ;"), "state 0 (id 0)/OnUpdate: list length differs"},
      {InUpdate("If ( Cash )\nEnd"), InUpdate("If ( Cash )\nElse\nEnd"), "state 0 (id 0)/OnUpdate[0]: else flag differs"},
      {InUpdate("If ( Cash > 1 )\nEnd"), InUpdate("If ( Cash < 1 )\nEnd"), "state 0 (id 0)/OnUpdate[0]: operator 2 vs 3"},
      {InUpdate("Set Cash \"a ;"), InUpdate("Set Cash Me ;"),
       "state 0 (id 0)/OnUpdate[0] source: value kind 0x36 vs 0xe2"},
  };
  for (const auto& c : cases) {
    auto a = std::make_unique<ScriptProgram>();
    auto b = std::make_unique<ScriptProgram>();
    vux::script_program::Construct(*a);
    vux::script_program::Construct(*b);
    ParseInto(*a, c.a);
    ParseInto(*b, c.b);
    EXPECT_EQ(vux::script_program::Diff(*a, *b), c.diff);
    // Both programs belong to the loop body and must be released here, or the balance in TearDown
    // would fail.
    vux::script_program::Destroy(*a, CountingMemory::Get());
    vux::script_program::Destroy(*b, CountingMemory::Get());
  }
}

// Without a right operand the operator has no effect on the result, so Diff must not report it.
TEST_F(ScriptParseTest, SingleValueConditionsWithDifferentOperatorsAreEqual) {
  ParseText(InUpdate("If ( Cash )\nEnd"));
  auto other = std::make_unique<ScriptProgram>();
  vux::script_program::Construct(*other);
  ParseInto(*other, InUpdate("If ( Cash )\nEnd"));
  // Both texts are equal, so the operator is changed by hand to make it the only difference.
  static_cast<IfCommand*>(other->states[0].on_update->payload)->op = kNotEqual;
  EXPECT_EQ(vux::script_program::Diff(*program, *other), "");
  vux::script_program::Destroy(*other, CountingMemory::Get());
}

TEST_F(ScriptParseTest, NoMemoryThrowsBadAlloc) {
  // The fourth allocation returns null in the middle of the parse. TearDown then checks that the
  // three blocks already handed out are released.
  CountingMemory::fail_after = 3;
  EXPECT_THROW(ParseText(InUpdate("Set Cash 1 ;\nSet Cash 2 ;")), std::bad_alloc);
}

}  // namespace
