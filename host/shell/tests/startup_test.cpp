/*
 * Checks three pieces of start-up and shell state: the start-up counters with their data snapshot,
 * the scenario outcome taken from script dialogs, and the shell's own credits merged behind those
 * of a pack. The first two are observed through the log, by a tap that collects messages into one
 * shared list. Their state belongs to the process and not to a test, so the order of calls within
 * a test matters.
 */
#include "host/startup_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "host/own_credits.h"

namespace {

// Shared by Report and the scenario test; whoever sets the tap clears the list first, or older
// lines would be counted.
std::vector<std::string> g_lines;
void Tap(const char* message) { g_lines.push_back(message); }

// Drives the StaticInit call by command and returns the first log line with the report's prefix,
// or an empty string if none came. The report has to be registered before this is called.
std::string Report() {
  g_lines.clear();
  vux::log::SetTap(Tap);
  vux::test::ExecuteCallCounterCommand("call-drive", {"StaticInit", "0"});
  vux::log::SetTap(nullptr);
  for (const std::string& line : g_lines)
    if (line.rfind("autotest: static-init ", 0) == 0) return line;
  return "";
}

TEST(StartupTables, RunsAreCountedAndTheSnapshotIsTakenOnce) {
  vux::game::RegisterStartupReport();
  vux::game::RunStartup(nullptr);
  vux::game::SnapshotStartupData();
  const std::string first = Report();
  // The count of 1 holds only while nothing else in the process has run the start-up before this
  // test.
  ASSERT_EQ(first.rfind("autotest: static-init cpp-init=1 snapshot=1 hash=", 0), 0u) << first;
  vux::game::RunStartup(nullptr);
  vux::game::SnapshotStartupData();
  const std::string second = Report();
  // Comparing from " snapshot=" onwards leaves out the run counter, which goes from 1 to 2, and
  // covers the snapshot count and the hash, which must not move.
  EXPECT_EQ(second.substr(second.find(" snapshot=")), first.substr(first.find(" snapshot=")));
  EXPECT_EQ(second.rfind("autotest: static-init cpp-init=2 ", 0), 0u);

  EXPECT_EQ(vux::game::GameSpeedTable()[2], 8.0f);
  EXPECT_EQ(vux::game::PositionOffset(1)[0], 15.0f);
  EXPECT_EQ(vux::game::PositionOffset(0)[0], -15.0f);
  EXPECT_EQ(vux::game::PositionOffset(7)[0], -15.0f);
  EXPECT_STREQ(vux::game::GuiMainItemSpriteNames()[2], "UI3_combobox_textarea_b");
}

TEST(ScenarioOutcome, FirstOutcomeStaysUntilReset) {
  vux::game::ResetScenarioOutcome();
  g_lines.clear();
  vux::log::SetTap(Tap);
  // Neither another menu nor a null name is an outcome, so the game stays running and nothing is
  // logged.
  vux::game::NoteScriptDialog("OptionsMenu");
  vux::game::NoteScriptDialog(nullptr);
  EXPECT_EQ(vux::game::GetScenarioOutcome(), vux::game::kRunning);
  EXPECT_TRUE(g_lines.empty());
  vux::game::NoteScriptDialog("ScenarioWon");
  // The loss comes after the win and is dropped without a log line, so only two lines are expected
  // at the end although three outcomes are noted.
  vux::game::NoteScriptDialog("ScenarioLost");
  EXPECT_EQ(vux::game::GetScenarioOutcome(), vux::game::kWon);
  vux::game::ResetScenarioOutcome();
  vux::game::NoteScriptDialog("ScenarioLost");
  vux::log::SetTap(nullptr);
  EXPECT_EQ(vux::game::GetScenarioOutcome(), vux::game::kLost);
  EXPECT_EQ(g_lines, (std::vector<std::string>{"scenario: won (ShowMenu ScenarioWon)",
                                               "scenario: lost (ShowMenu ScenarioLost)"}));
  // The outcome outlives the test, so it is put back for whatever runs next.
  vux::game::ResetScenarioOutcome();
}

TEST(OwnCredits, FollowThePackRows) {
  const auto alone = vux::own_credits::Merge({});
  ASSERT_EQ(alone.size(), 6u);
  EXPECT_EQ(alone.front().line, 9000);
  EXPECT_EQ(alone.front().font, 2);
  EXPECT_EQ(alone.back().kind, 1);
  EXPECT_EQ(alone[1].color, 0xFF0000);

  // The pack's row stays in front but is changed by the merge: it gets long spacing and kind 0,
  // and kind 1 is left to the last of the six own rows, at index 6.
  vux::gui_content::Credit last{1, 5, 0, false, 1};
  const auto merged = vux::own_credits::Merge({last});
  ASSERT_EQ(merged.size(), 7u);
  EXPECT_EQ(merged[0].kind, 0);
  EXPECT_TRUE(merged[0].long_spacing);
  EXPECT_EQ(merged[1].line, 9000);
  EXPECT_EQ(merged[6].kind, 1);
  EXPECT_EQ(merged[5].kind, 0);
}

TEST(OwnCredits, TextsByLanguageCode) {
  // Only "de" and "pl" have a heading of their own here; an unlisted code, an empty one and the
  // three-letter "eng" all give the English text.
  const struct {
    const char* code;
    const char16_t* heading;
  } cases[] = {{"de", u"Projektleitung"}, {"pt", u"Project Lead"}, {"", u"Project Lead"},
               {"eng", u"Project Lead"},  {"pl", u"Kierownik Projektu"}};
  for (const auto& test : cases) {
    const auto entries = vux::own_credits::Texts(test.code);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[1].key, "CREDIT_ENTRY_9001");
    EXPECT_EQ(entries[1].value, test.heading) << test.code;
  }
  // Code-page characters are stored as their byte values.
  EXPECT_EQ(vux::own_credits::Texts("es")[3].value, u"Programaci\u00f3n");
}

}  // namespace
