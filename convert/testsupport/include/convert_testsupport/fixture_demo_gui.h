#pragma once
// The demo's screens in the game's GUI script language (the installation's
// "Data/Script/GUI" files), the sizes of the pictures they name, and the
// texts they show in English and French.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vux::testsupport {

// A picture the layouts name by sprite: its name (a content key) and size.
// Buttons have four directions (normal, pressed, hover, disabled), tabs and
// check boxes two, radio buttons five frames; "panel_<w>_<h>" is a dialog's
// background with its 30-pixel title band.
struct DemoGuiSprite {
  std::string name;
  int width = 0;
  int height = 0;
};

struct DemoGuiFile {
  std::string name;  // under "Data/Script/GUI/"
  std::string text;  // the script, decoded
};

struct DemoGui {
  std::vector<DemoGuiFile> files;
  // The dialog backgrounds "panel_<w>_<h>" the layouts name.
  std::vector<DemoGuiSprite> panels;
};
// Built once per process.
const DemoGui& DemoGuiLayouts();

// The button, tab, radio and check-box sprites of the layouts, with the icon
// each one shows ("" for a plain one that carries a text label).
struct DemoGuiControl {
  const char* name;
  int width;
  int height;
  const char* icon;
};
const std::vector<DemoGuiControl>& DemoGuiControls();

// Every text the demo shows, by key, in "en" or "fr" (the scenario and
// building names, the screens' labels and the game's own formats).
std::vector<std::pair<std::string, std::u16string>> DemoTexts(std::string_view language);

// The guests' name pools as text keys: "NAME_M<n>", "NAME_F<n>" and
// "NAME_S<n>" (first names of men and women, surnames), each of `count`.
struct DemoNamePools {
  int men = 0, women = 0, surnames = 0;
};
DemoNamePools DemoGuestNames();

}  // namespace vux::testsupport
