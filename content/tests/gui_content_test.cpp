/*
 * Checks the loading of the object browser lists and the credits into one content object. LoadPack
 * reads the browser file first and the credits file second, each of which a pack must supply,
 * while Parse takes the two documents directly and applies the same rules. Filter names in the
 * documents become numbers from 1 to 28. When a rule is broken, the content passed in keeps its
 * earlier state and the message names the part at fault.
 */
#include "content/gui_content.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "content_testsupport/fixture_catalog.h"
#include "testsupport/temp_dir.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using namespace vux::testsupport;
namespace gc = vux::gui_content;

// The fixtures build ordered_json, while Parse is given plain json; going through text converts
// one to the other.
json Plain(const ordered_json& d) { return json::parse(d.dump()); }

TEST(GuiContent, LoadsTheFixtureDocuments) {
  TempDir tmp;
  FixturePack pack(tmp.path());
  WriteGuiContent(pack);
  gc::Content content;
  // A successful load must clear the old message, unlike a validator that leaves it alone.
  std::string message = "stale";
  ASSERT_TRUE(gc::LoadPack(pack.dir(), content, message)) << message;
  EXPECT_TRUE(message.empty());
  ASSERT_EQ(content.lists[gc::kGuest].size(), 2u);
  EXPECT_EQ(content.lists[gc::kGuest][0].key, "");
  EXPECT_EQ(content.lists[gc::kGuest][0].value, -1);
  EXPECT_EQ(content.lists[gc::kGuest][1].key, "OB_CASH");
  EXPECT_EQ(content.lists[gc::kGuest][1].value, 2);
  // The meaning of a value depends on its list. Here it is a filter number, and 28 is
  // building_faults; the headings hold filter numbers too, while the staff and cell lists hold
  // plain numbers.
  EXPECT_EQ(content.lists[gc::kBuilding][1].value, 28);
  EXPECT_EQ(content.lists[gc::kCell][0].value, 1000);  // the cell list takes any value
  EXPECT_EQ(content.lists[gc::kStaff][0].value, 6);
  EXPECT_EQ(content.lists[gc::kHire][1].value, -1);
  ASSERT_EQ(content.headings.size(), 3u);
  EXPECT_EQ(content.headings[1].key, "H_PROFIT");
  EXPECT_EQ(content.headings[1].value, 21);
  EXPECT_EQ(content.buttons[7], "OB_BUTTON_7");
  ASSERT_EQ(content.rows.size(), 3u);
  EXPECT_EQ(content.rows[1].font, 1);
  EXPECT_EQ(content.rows[1].line, 2);
  EXPECT_EQ(content.rows[1].color, 0x123457);
  EXPECT_TRUE(content.rows[1].long_spacing);
  // Kind 1 marks the final row, and the rule cases below refuse it in any other place.
  EXPECT_EQ(content.rows[2].kind, 1);

  // A credits file in the mod layer replaces the pack's.
  pack.WriteMod("gui/credits.json", CreditsDocument(1).dump());
  ASSERT_TRUE(gc::LoadPack(pack.dir(), content, message)) << message;
  EXPECT_EQ(content.rows.size(), 1u);
}

TEST(GuiContent, RuleViolationsLeaveTheContentUnchanged) {
  struct Case {
    const char* name;
    std::function<void(ordered_json& browser, ordered_json& credits)> edit;
    const char* message;  // empty: accepted
  };
  // Guest and building items need a filter of their own kind, while headings take either kind.
  // Names are matched with case, so "Guest_cash" is unknown. The limits on plain values belong to
  // the single list: staff takes 6 but not 7, and -1 is refused for an event though the hire list
  // can hold it.
  const Case cases[] = {
      {"guest item with a building filter",
       [](ordered_json& b, ordered_json&) { b["lists"]["guest"][1]["filter"] = "building_all"; },
       "guest: unrecognized or inappropriate filter kind"},
      {"building item with a guest filter",
       [](ordered_json& b, ordered_json&) { b["lists"]["building"][0]["filter"] = "guest_cash"; },
       "building: unrecognized or inappropriate filter kind"},
      {"guest item with an unknown filter",
       [](ordered_json& b, ordered_json&) { b["lists"]["guest"][1]["filter"] = "Guest_cash"; },
       "guest: unrecognized or inappropriate filter kind"},
      {"guest item with a value",
       [](ordered_json& b, ordered_json&) { b["lists"]["guest"][1] = {{"key", "K"}, {"value", 1}}; },
       "guest: expected filter kind"},
      {"staff item with a filter",
       [](ordered_json& b, ordered_json&) { b["lists"]["staff"][0] = {{"key", "K"}, {"filter", "guest_cash"}}; },
       "staff: expected value"},
      {"staff value 7", [](ordered_json& b, ordered_json&) { b["lists"]["staff"][0]["value"] = 7; },
       "staff: unsupported value"},
      {"hire value 6", [](ordered_json& b, ordered_json&) { b["lists"]["hire"][0]["value"] = 6; },
       "hire: unsupported value"},
      {"event value -1", [](ordered_json& b, ordered_json&) { b["lists"]["event"][0]["value"] = -1; },
       "event: unsupported value"},
      {"heading with an unknown filter", [](ordered_json& b, ordered_json&) { b["headings"][0]["filter"] = "nope"; },
       "headings: unrecognized filter kind"},
      {"last credit row of kind 0", [](ordered_json&, ordered_json& c) { c["rows"][2]["kind"] = 0; },
       "credits: only the final row must have kind 1"},
      {"middle credit row of kind 1", [](ordered_json&, ordered_json& c) { c["rows"][1]["kind"] = 1; },
       "credits: only the final row must have kind 1"},
      {"ninth button", [](ordered_json& b, ordered_json&) { b["buttons"].push_back("OB_BUTTON_8"); },
       "vux.object_browser/buttons: more than 8 items"},
      {"credits version 1", [](ordered_json&, ordered_json& c) { c["version"] = 1; },
       "vux.credits/version: expected 2, got 1"},
      {"only row of kind 1", [](ordered_json&, ordered_json& c) { c = CreditsDocument(1); }, ""},
      {"headings of either kind", [](ordered_json& b, ordered_json&) { b["headings"][0]["filter"] = "building_faults"; },
       ""},
  };
  gc::Content content;
  std::string message;
  // The content starts from a good parse, so that "unchanged" can be told from "empty" in the
  // checks below.
  ASSERT_TRUE(gc::Parse(Plain(ObjectBrowserDocument()), Plain(CreditsDocument()), content, message)) << message;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ordered_json browser = ObjectBrowserDocument(), credits = CreditsDocument();
    c.edit(browser, credits);
    // Each case works on its own copy, because the accepted ones do change the content and would
    // otherwise spoil the starting state for later cases.
    gc::Content copy = content;
    const bool ok = gc::Parse(Plain(browser), Plain(credits), copy, message);
    // An accepted case ends here, since the checks below are for content that was left alone.
    if (*c.message == '\0') {
      EXPECT_TRUE(ok) << message;
      continue;
    }
    ASSERT_FALSE(ok);
    // The shared message is compared whole, so each failing case must also overwrite what the case
    // before it left there.
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(copy.rows.size(), 3u);
    EXPECT_EQ(copy.lists[gc::kGuest][1].key, "OB_CASH");
    EXPECT_EQ(copy.buttons[0], "OB_BUTTON_0");
  }
}

// The files are supplied one at a time, so the order of reading shows: the missing credits file is
// reported only once the browser file is valid.
TEST(GuiContent, FileErrors) {
  TempDir tmp;
  FixturePack pack(tmp.path());
  gc::Content content;
  std::string message;
  const std::string browser = (pack.dir() / "gui/object_browser.json").string();
  ASSERT_FALSE(gc::LoadPack(pack.dir(), content, message));
  EXPECT_EQ(message, browser + ": cannot open (No such file or directory)");
  pack.Write("gui/object_browser.json", "[1,");
  ASSERT_FALSE(gc::LoadPack(pack.dir(), content, message));
  // "[1," has three characters, and the error is placed just after them, at column 4.
  EXPECT_EQ(message, browser + ": invalid JSON (line 1, column 4: unexpected end of text)");
  pack.WriteJson("gui/object_browser.json", ObjectBrowserDocument());
  ASSERT_FALSE(gc::LoadPack(pack.dir(), content, message));
  EXPECT_EQ(message, (pack.dir() / "gui/credits.json").string() + ": cannot open (No such file or directory)");
}

// Numbers outside 1 to 28 have an empty name, and a name that is not in the table gives -1.
TEST(GuiContent, FilterNames) {
  EXPECT_EQ(gc::FilterName(0), "");
  EXPECT_EQ(gc::FilterName(29), "");
  EXPECT_EQ(gc::FilterName(1), "guest_happiness");
  EXPECT_EQ(gc::FilterName(17), "building_all");
  EXPECT_EQ(gc::FilterId("building_faults"), 28);
  EXPECT_EQ(gc::FilterId("Guest_cash"), -1);
  // The round trip proves that the two lookups are inverse over the whole range, and so that no
  // two filters share a name.
  for (int k = 1; k <= 28; ++k) EXPECT_EQ(gc::FilterId(gc::FilterName(k)), k);
  EXPECT_FALSE(gc::kBrowserSchema.empty());
  EXPECT_NE(gc::kCreditsSchema.find("\"vux.credits\""), std::string_view::npos);
}

}  // namespace
