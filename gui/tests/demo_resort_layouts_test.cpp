// The demo resort's screens (the demo installation's GUI scripts) read by
// the manager's parser: every file parses, and every dialog the game and
// its actions open by name is there.
#include <gtest/gtest.h>

#include <set>
#include <string>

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

}  // namespace
}  // namespace vux::gui::testing
