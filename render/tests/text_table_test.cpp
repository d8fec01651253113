/*
 * Checks the UI text table against a small fixture pack: which source answers a lookup, what a
 * miss returns, which table is current and how load errors surface. SetUp registers the sources
 * and the fatal-error trap and writes the pack's en table before a test calls Create. Create makes
 * its table current, so the lookups that follow take no table argument. Fatal errors arrive as
 * exceptions, which lets one test go through several of them.
 */
#include "render/text_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "content_testsupport/fixture_catalog.h"
#include "content_testsupport/fixture_pack.h"
#include "base/call_counter.h"
#include "base/log.h"
#include "game/fatal_error.h"
#include "testsupport/temp_dir.h"

namespace {

namespace ts = vux::testsupport;
namespace tt = vux::ui::text_table;

// Six entries whose text carries the language: "en" gives "own en". Index 1 is CREDIT_ENTRY_9001,
// the one key the pack supplies as well.
std::vector<vux::text::Entry> OwnTexts(std::string_view language) {
  std::vector<vux::text::Entry> own;
  for (int n = 9000; n <= 9005; ++n)
    own.push_back({"CREDIT_ENTRY_" + std::to_string(n), u"own " + std::u16string(language.begin(), language.end())});
  return own;
}

const char16_t* Resolution(const char* key) { return std::strcmp(key, "800_600") == 0 ? u"800x600" : nullptr; }

std::string g_fatal;
// The message is saved before the throw, so a test can still match its wording after EXPECT_THROW
// has swallowed the exception.
void ThrowOnFatal(const char* message) {
  g_fatal = message;
  throw std::runtime_error(message);
}

class TextTableTest : public testing::Test {
 protected:
  void SetUp() override {
    tt::SetSources({OwnTexts, Resolution});
    vux::game::SetFatalErrorTrap(ThrowOnFatal);
    ts::WriteTextTable(pack, "en",
                       {{"TITLE", "Resort"}, {"credit_entry_9001", "Pack credit"}, {"800_600", "table text"}});
  }
  // Trap and sources are global and would outlast the test, so both are cleared here.
  void TearDown() override {
    vux::game::SetFatalErrorTrap(nullptr);
    tt::SetSources({});
  }

  ts::TempDir dir;
  // Built from dir's path, so it must stay declared after dir: members are initialised in
  // declaration order.
  ts::FixturePack pack{dir.path()};
};

TEST_F(TextTableTest, PackTextsComeFirstOwnTextsFillTheGaps) {
  vux::text::Table* table = tt::Create("en", pack.dir());
  EXPECT_EQ(tt::Current(), table);
  EXPECT_EQ(table->name, "text/en.json");
  EXPECT_EQ(std::u16string(tt::Lookup("title")), u"Resort");
  EXPECT_EQ(std::u16string(tt::Lookup("CREDIT_ENTRY_9003")), u"own en");
  EXPECT_EQ(std::u16string(tt::Lookup("CREDIT_ENTRY_9001")), u"Pack credit");
  // The pack's text shows up in the own-text list too, not just in lookups.
  EXPECT_EQ(std::u16string(tt::OwnTexts()[1].value), u"Pack credit");
  EXPECT_EQ(tt::FindKey("NO_SUCH_TEXT_KEY"), -1);
  EXPECT_EQ(std::u16string(tt::Lookup("NO_SUCH_TEXT_KEY")), u"");
  EXPECT_EQ(tt::GetString(-1), tt::kEmptyText);
  EXPECT_EQ(tt::GetString(100000), tt::kEmptyText);
  EXPECT_EQ(std::u16string(tt::GetString(tt::FindKey("TITLE"))), u"Resort");
  // Resolution keys answer from the resolution table, the wide lookup from the text table.
  EXPECT_EQ(std::u16string(tt::Lookup("800_600")), u"800x600");
  EXPECT_EQ(std::u16string(tt::LookupW(u"800_600")), u"table text");
  // Destroying a table that is not current leaves the current one.
  vux::text::Table* other = tt::Create("en", pack.dir());
  tt::Destroy(table);
  EXPECT_EQ(tt::Current(), other);
  tt::Destroy(other);
  EXPECT_EQ(tt::Current(), nullptr);
}

TEST_F(TextTableTest, UnreadableDocumentsEndTheGame) {
  EXPECT_THROW(tt::Create("fr", pack.dir()), std::runtime_error);
  EXPECT_TRUE(g_fatal.starts_with("Texts: ")) << g_fatal;
  EXPECT_TRUE(g_fatal.ends_with("fr.json: cannot open. Import the game data again")) << g_fatal;
  // Replaces the good table from SetUp with cut-off JSON, so the file opens but cannot be parsed.
  pack.Write("text/en.json", std::string("{"));
  EXPECT_THROW(tt::Create("en", pack.dir()), std::runtime_error);
  EXPECT_TRUE(g_fatal.ends_with(". Import the game data again")) << g_fatal;
  EXPECT_THROW(tt::Create("../x", pack.dir()), std::runtime_error);
  EXPECT_TRUE(g_fatal.starts_with("Texts: text language")) << g_fatal;
}

}  // namespace

namespace {

std::vector<std::string> g_log;
void Tap(const char* message) { g_log.emplace_back(message); }
std::vector<std::string> Failures() {
  std::vector<std::string> out;
  for (const std::string& line : g_log)
    if (line.starts_with("autotest: FAILED")) out.push_back(line);
  return out;
}

TEST_F(TextTableTest, FindKeyDriverChecksTheOwnTexts) {
  tt::RegisterTextTableDrivers();
  vux::log::SetTap(Tap);
  g_log.clear();
  // The command returns true although the driver fails, so the verdict has to be read from the
  // log.
  EXPECT_TRUE(vux::test::ExecuteCallCounterCommand("call-drive", {"ui.text-table-find-key", "2"}));
  EXPECT_EQ(Failures(),
            std::vector<std::string>{"autotest: FAILED call-drive ui.text-table-find-key: no text table loaded"});
  vux::text::Table* table = tt::Create("en", pack.dir());
  g_log.clear();
  vux::test::ExecuteCallCounterCommand("call-drive", {"ui.text-table-find-key", "2"});
  EXPECT_TRUE(Failures().empty());
  // Alters "own en" in the live table. The driver reports the mismatch even with count 1, though
  // this entry is the fifth of six.
  table->entries[static_cast<std::size_t>(table->FindKey("CREDIT_ENTRY_9004"))].value = u"changed";
  vux::test::ExecuteCallCounterCommand("call-drive", {"ui.text-table-find-key", "1"});
  EXPECT_EQ(Failures(), std::vector<std::string>{"autotest: FAILED call-drive ui.text-table-find-key: own text "
                                                 "CREDIT_ENTRY_9004 wrong language or encoding"});
  vux::log::SetTap(nullptr);
  tt::Destroy(table);
}

}  // namespace
