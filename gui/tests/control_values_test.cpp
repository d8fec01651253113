/*
 * Covers the path between a control and the value behind it. Writes to a provider become one typed
 * command chosen by the variable's name, and integer reads parse the text that the provider or the
 * game returns. The hooks installed by ControlsTest stand between the two sides and record what
 * arrives. Without them, reads give 0 and writes are dropped.
 */
#include "gui/control_values.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "controls_fixture.h"

namespace {

using vux::gui::testing::ControlsTest;
using vux::gui::testing::g_commands;
using vux::gui::testing::g_game_variables;
using vux::gui::testing::ValueObject;
namespace command = vux::command;

TEST_F(ControlsTest, ValueWriterPicksTheCommandByName) {
  ValueObject provider;
  provider.id = 77;
  struct Case {
    const char* name;
    float value;
    std::optional<command::Command> want;
  };
  // Whole-number values lose their fraction, 123.7 to 123, and one too large for an int becomes 0.
  // The number after COMMOD_PRICE_ is parsed with saturation and stops at the first non-digit, so
  // "-7x" is -7. An event has a single digit: EVENT2 works, EVENT10 sends nothing. For
  // CLEANER_BINS, 256 is refused instead of being cut down to a byte.
  const Case cases[] = {
      {"STAFF_WAGES", 123.7f, command::SetStaffWage{77, 123}},
      {"STAFF_WAGES_NIGHT", 1e20f, command::SetStaffWage{77, 0}},
      {"COMMOD_PRICE_12", 2.5f, command::SetPrice{77, 12, 2.5f}},
      {"COMMOD_PRICE_99999999999999", 1.0f, command::SetPrice{77, INT_MAX, 1.0f}},
      {"COMMOD_PRICE_-7x", 1.0f, command::SetPrice{77, -7, 1.0f}},
      {"EVENT2_PRICE", 4.0f, command::SetEventPrice{77, 2, 4.0f}},
      {"EVENT10_PRICE", 4.0f, std::nullopt},
      {"CLEANER_BINS", 256.0f, std::nullopt},
      {"CLEANER_BINS", 1.0f, command::SetCleanerBins{77, 1}},
      {"BEER_STRENGTH", 0.5f, command::SetBeerStrength{77, 0.5f}},
      {"NOTHING_KNOWN", 1.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    g_commands.clear();
    vux::gui::SubmitControlValue(&provider, c.name, c.value);
    if (!c.want) {
      EXPECT_TRUE(g_commands.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(g_commands.size(), 1u) << c.name;
    EXPECT_EQ(g_commands[0], *c.want) << c.name;
  }
  g_commands.clear();
  vux::gui::SubmitControlValue(nullptr, "STAFF_WAGES", 3.0f);  // no provider: object -1
  ASSERT_EQ(g_commands.size(), 1u);
  // The command's object field is unsigned, so the missing provider's -1 appears as 0xFFFFFFFF.
  EXPECT_EQ(g_commands[0], command::Command(command::SetStaffWage{0xFFFFFFFFu, 3}));
}

TEST_F(ControlsTest, IntegerVariablesParseDecimalsSaturatedWithinTheGuiCapacity) {
  struct Case {
    std::u16string text;
    int want;
  };
  const Case cases[] = {{u"42", 42},       {u"  -17 guests", -17}, {u"abc", 0},
                        {u"", 0},          {u"99999999999999999999", INT_MAX},
                        {std::u16string(40, u' ') + u"12", 12},  // past 32 units
                        {std::u16string(600, u'7'), INT_MAX}};
  ValueObject provider;
  for (const Case& c : cases) {
    // One unit is left for the terminating zero. The provider's text is cut here, while the game
    // variable gets the same cut in the fixture's getter, so both sources parse equal text.
    provider.value = c.text.substr(0, vux::gui::kVariableTextUnits - 1);
    EXPECT_EQ(vux::gui::ReadIntVariable(&provider, "X"), c.want);
    g_game_variables["X"] = c.text;
    EXPECT_EQ(vux::gui::ReadIntVariable(nullptr, "X"), c.want);
  }
  EXPECT_EQ(vux::gui::ReadIntVariable(nullptr, "MISSING"), 0);
  vux::gui::SetControlHooks({});  // without hooks every read is 0 and writes vanish
  EXPECT_EQ(vux::gui::ReadIntVariable(nullptr, "X"), 0);
  vux::gui::WriteIntVariable(nullptr, "X", 3);
  vux::gui::SubmitControlValue(&provider, "STAFF_WAGES", 3.0f);
  // Looking up an action needs the hooks too; without a table the answer is -1, the same as for an
  // unknown name.
  EXPECT_EQ(vux::gui::FindAction("PAUSE"), -1);
}

}  // namespace
