#pragma once
// The installation's GUI scripts: a neutral and a Polish (Windows-1250)
// layout for each of the four stems ("GUI", "Intro", "MainMenu", "gamewon"),
// small scripts in the GUI language that the game loads as they are.
#include <string>

#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// The in-game layout ("GUI.mvx"), before complementing: the fonts Arial and
// ArialPol, MainItem (with the build button) and MainItem640 (each with its
// ticker list box), a Define used in two dialogs, the "Options" dialog with
// two tabs holding a Table with two columns and one of every other widget
// keyword, the "BuildPanel" (thumbnails of three building categories and the
// place button) and "CancelBuildMode" dialogs, the 64 x 40 "Pixels" dialog
// (a slider and a bar) and StartDebug, after which nothing is read. The
// Polish file differs only in a comment and one tooltip key. The menu layout
// leads from "MainMenu" to the "ScenarioScreen", whose radio group chooses
// the scenario and whose start button loads it.
std::string InGameGuiScript(bool polish);

// Adds the eight complemented ".mvx" files under "Data/Script/GUI/".
void AddGuiScriptFixtures(FixtureInstall& install);

}  // namespace vux::testsupport
