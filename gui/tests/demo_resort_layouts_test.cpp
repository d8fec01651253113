// The demo resort's screens (the demo installation's GUI scripts) read by
// the manager's parser: every file parses, and every dialog the game and
// its actions open by name is there.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "convert_testsupport/fixture_demo_gui.h"
#include "gui/dialog.h"
#include "manager_fixture.h"

namespace vux::gui::testing {
namespace {

class DemoResortLayoutsTest : public ManagerTest {
 protected:
  const std::string& File(const std::string& name) {
    for (const testsupport::DemoGuiFile& f : testsupport::DemoGuiLayouts().files) {
      if (f.name == name) return f.text;
    }
    ADD_FAILURE() << "no layout " << name;
    static const std::string none;
    return none;
  }
  // The first dialog whose block does not parse: the text is parsed up to
  // the end of each dialog in turn.
  std::string FirstFailingDialog(const std::string& text) {
    std::size_t at = 0;
    while ((at = text.find("DialogItem ", at + 1)) != std::string::npos) {
      const std::string head = text.substr(0, at);
      if (!UnhandledOf(head).empty() || !FatalOf(head).empty()) {
        const std::size_t previous = head.rfind("DialogItem ");
        return previous == std::string::npos ? "before the first dialog" : head.substr(previous, 40);
      }
    }
    return "the last dialog";
  }
};

TEST_F(DemoResortLayoutsTest, EveryFileParses) {
  for (const testsupport::DemoGuiFile& file : testsupport::DemoGuiLayouts().files) {
    SCOPED_TRACE(file.name);
    const std::string unhandled = UnhandledOf(file.text);
    const std::string fatal = FatalOf(file.text);
    EXPECT_EQ(unhandled + fatal, "") << FirstFailingDialog(file.text);
  }
}

// The dialogs the game states, the actions, the objects and the world
// script open by name.
TEST_F(DemoResortLayoutsTest, EveryDialogTheGameOpensIsThere) {
  struct Case {
    const char* file;
    std::set<std::string> dialogs;
  };
  const Case cases[] = {
      {"Intro.mvx", {"HalvornLogo", "FrontScreen"}},
      {"MainMenu.mvx",
       {"MainMenu", "ScenarioScreen", "ExtrasScreen", "CreditsScreen", "LoadingScreen1", "LoadingScreen2",
        "ExitConfirmBox", "ResetProgressConfirm", "LoadGameMenu", "DeleteLoadConfirmBox"}},
      {"GUI.mvx",
       {"BuildPanel", "CancelBuildMode", "SceneryPanel", "StaffBrowser", "ObjectBrowser", "GuestPanel",
        "BuilderDialog", "CleanerDialog", "LifeguardDialog", "MechanicDialog", "RepDialog", "SecurityDialog",
        "ConfirmDismiss", "ShopDialog", "ServiceDialog", "ConstructBuilding", "DemolishBuilding", "ConfirmDemolish",
        "InGameOptions", "MP3Panel", "MP3RefreshConfirm", "MP3Refreshing", "Objectives", "SandBoxPanel",
        "FerryPanel", "MoneyPanel", "IslandStatus", "PowerPanel", "PauseBox", "ScenarioWon", "ScenarioLost",
        "TickerList800", "MessageOKBox", "CameraControls", "ExitConfirmBox", "ResetConfirmBox", "SaveGameMenu",
        "SaveOverBox", "DeleteSaveConfirmBox", "SaveOKBox", "LoadGameMenu", "DeleteLoadConfirmBox",
        "ProgressPanel"}},
      {"gamewon.mvx",
       {"GameWon0", "GameWon1", "GameWon2", "GameWon3", "GameWon4", "GameWon5", "GameWon6", "GameWon7",
        "GameWon8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Load(File(c.file));
    for (const std::string& name : c.dialogs) EXPECT_NE(Dialog(name.c_str()), nullptr) << name;
  }
  Load(File("GUI.mvx"));
  for (const char* list : {"TickerListBox800", "PlayList", "SaveListBox", "LoadListBox"}) {
    EXPECT_NE(gui->FindListBox(list), nullptr) << list;
  }
}

// The staff browser's word when a hire finds no home, or every home full,
// is in each of the demo's languages: a missing one shows an empty box.
TEST_F(DemoResortLayoutsTest, EveryHireRefusalHasItsText) {
  for (const char* language : {"en", "fr"}) {
    std::set<std::string> keys;
    for (const auto& [key, text] : testsupport::DemoTexts(language)) keys.insert(key);
    for (const char* trade : {"CLEANERS", "BUILDERS", "MECHANICS", "REPS", "LIFEGUARDS", "SECURITY"}) {
      for (const char* kind : {"STAFFB_NOHOME_", "STAFFB_NOSPACE_"}) {
        EXPECT_TRUE(keys.contains(std::string(kind) + trade)) << language << " " << kind << trade;
      }
    }
  }
}

// Every text key a layout names (a text's key, a button's label, a
// tooltip) is in each of the demo's languages: a missing one would show an
// empty label to a player of that language.
TEST_F(DemoResortLayoutsTest, EveryLabelAndTipIsInEveryLanguage) {
  std::set<std::string> english, french;
  for (const auto& [key, text] : testsupport::DemoTexts("en")) english.insert(key);
  for (const auto& [key, text] : testsupport::DemoTexts("fr")) french.insert(key);
  EXPECT_EQ(english, french);
  // The fields of each control line: "Kind(a,b,...)".
  const auto fields = [](const std::string& line, std::string& kind) {
    std::vector<std::string> out;
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return out;
    kind = line.substr(0, open);
    kind.erase(0, kind.find_first_not_of(" <"));
    std::string field;
    for (const char c : line.substr(open + 1, close - open - 1)) {
      if (c == ',') {
        out.push_back(field);
        field.clear();
      } else if (c != ' ') {
        field += c;
      }
    }
    out.push_back(field);
    return out;
  };
  std::set<std::string> keys;
  for (const testsupport::DemoGuiFile& file : testsupport::DemoGuiLayouts().files) {
    std::size_t at = 0;
    while (at < file.text.size()) {
      std::size_t end = file.text.find('\n', at);
      if (end == std::string::npos) end = file.text.size();
      const std::string line = file.text.substr(at, end - at);
      at = end + 1;
      std::string kind;
      const std::vector<std::string> f = fields(line, kind);
      // Text(rect, key, ...); Button(rect, sprite, label, left, right[, tip]);
      // RadioButton(rect, sprite, font, value, label[, tip]); TAB(rect, sprite, tip).
      if (kind == "Text" && f.size() > 4) keys.insert(f[4]);
      if (kind == "Button" && f.size() > 5) keys.insert(f[5]);
      if (kind == "Button" && f.size() > 8) keys.insert(f[8]);
      if (kind == "RadioButton" && f.size() > 7) keys.insert(f[7]);
      if (kind == "RadioButton" && f.size() > 8) keys.insert(f[8]);
      if (kind == "TAB" && f.size() > 5) keys.insert(f[5]);
    }
  }
  keys.erase("None");
  keys.erase("none");
  ASSERT_GT(keys.size(), 100u) << "the layouts' keys were not found";
  for (const std::string& key : keys) {
    EXPECT_TRUE(english.contains(key)) << key << " (en)";
    EXPECT_TRUE(french.contains(key)) << key << " (fr)";
  }
}

}  // namespace
}  // namespace vux::gui::testing
