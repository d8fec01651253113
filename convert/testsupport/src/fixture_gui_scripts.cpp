/*
 * Builds the text of four GUI scripts, each in a neutral and a Polish version, and installs both
 * under Data/Script/GUI/. One flag selects the version and is handed down from the file table in
 * AddGuiScriptFixtures to the script functions, which put a comment line in front of a fixed body.
 * The text is made of single Windows-1250 bytes, not UTF-8, and its lines end in CR LF. Each
 * script goes through ComplementedScript before it is stored.
 */
#include "convert_testsupport/fixture_gui_scripts.h"

#include "convert_testsupport/fixture_texts.h"

namespace vux::testsupport {
namespace {

// Windows-1250: 0x9C is U+015B, 0xE6 U+0107, 0xBF U+017C, 0xA3 U+0141.
constexpr const char* kPolishComment = "// Cze\x9C\xE6, pla\xBF" "a!\r\n";
constexpr const char* kNeutralComment = "// Mirtavale\r\n";

// Returns a std::string so that the callers can add literals to it with +. It has to stay the
// first operand there, since two literals cannot be added.
std::string Comment(bool polish) { return polish ? kPolishComment : kNeutralComment; }

// The flag changes the comment line only, so both versions hold the same two dialogs.
std::string IntroScript(bool polish) {
  return Comment(polish) +
         "Font(Arial)\r\n"
         "DialogItem HalvornLogo(0,0,800,600,none,1,0) {\r\n Image(300,250,500,350,halvorn_logo)\r\n}\r\n"
         "DialogItem FrontScreen(0,0,800,600,none,2,0) {\r\n"
         " Button(350,500,450,540,front_go,TIP_START,ExitDialog,None)\r\n}\r\n";
}

// As in the intro, only the comment line depends on the flag; the ArialPol font is declared in
// both versions. The sixth value of each DialogItem is distinct across the four scripts: 1 and 2
// in the intro, 3 to 6 here, 7 in GameWonScript and 8 to 12 in InGameGuiScript.
std::string MainMenuScript(bool polish) {
  return Comment(polish) +
         "Font(Arial)\r\nFont(ArialPol)\r\n"
         "DialogItem MainMenu(200,100,600,500,none,3,0) {\r\n"
         " Button(100,100,300,140,menu_b,TIP_NEW,ShowScenSel,None)\r\n"
         " Button(100,160,300,200,menu_b,TIP_QUIT,ExitGame,None)\r\n}\r\n"
         // The campaign's scenarios as a radio group on the selected index,
         // each enabled by its progress status; the start button loads it.
         "DialogItem ScenarioScreen(100,50,700,550,none,4,0) {\r\n"
         " RadioGroup(20,20,560,60,GAME_SCENARIO_SELECT,none) {\r\n"
         "  RadioButton(0,0,100,30,scen_b,0,0,MAINSS_SCENARIO1_TITLE)\r\n"
         " }\r\n"
         " ListBox(20,80,560,420,560,80,570,420,ScenarioList,20,20)\r\n"
         " Button(20,440,140,480,menu_b,TIP_BACK,ShowMainMenu,None)\r\n"
         " Button(440,440,560,480,menu_b,TIP_START,StartNewGame,None)\r\n}\r\n"
         // A picture widget reads "screens\<name>", which names no picture
         // of the pack: the loading screens say so in words.
         "DialogItem LoadingScreen1(0,0,800,600,none,5,0) {\r\n Text(300,280,500,320,TIP_LOADING,0,0,0)\r\n}\r\n"
         "DialogItem LoadingScreen2(0,0,800,600,none,6,0) {\r\n Text(300,280,500,320,TIP_LOADING,0,0,0)\r\n}\r\n";
}

// The two versions differ in the comment line alone. The button's action, MainMenu, is also the
// name of a dialog in MainMenuScript.
std::string GameWonScript(bool polish) {
  return Comment(polish) +
         "Font(Arial)\r\n"
         "DialogItem GameWon(0,0,800,600,none,7,0) {\r\n"
         " Text(200,200,600,240,GAME_WON,1,2,0)\r\n"
         " Button(350,500,450,540,won_b,TIP_OK,MainMenu,None)\r\n}\r\n";
}

}  // namespace

// Besides the comment line, the flag changes the last value of the first TAB: TIP_BOAT in the
// neutral version, a key with Windows-1250 letters in the Polish one. That key is split into two
// literals because the D after \xD3 is a hex digit and would be read as part of the escape. Row is
// defined ahead of the two dialogs that use it, Options and Pixels, and the dialog NeverRead comes
// after StartDebug. Some widgets have an extra value at the end, written after a space, and others
// of the same kind do not.
std::string InGameGuiScript(bool polish) {
  return Comment(polish) +
         "Font(Arial)\r\nFont(ArialPol)\r\n"
         "MainItem {\r\n"
         " Button(R100,60,60,20,bar_b,TIP_A,CameraMode,None, TIP_B)\r\n"
         " Button(R200,60,160,20,bar_b,TIP_BUILD,BuildList,None)\r\n"
         " TickerText(10,500,300,520)\r\n"
         " ListBox(0,510,400,590,400,510,410,590,TickerListBox800,15,5)\r\n"
         "}\r\n"
         "MainItem640 {\r\n"
         " Button(0,0,10,10,bar_b,TIP_A,CameraMode,None)\r\n"
         " ListBox(0,410,314,470,314,410,324,470,TickerListBox640,15,4)\r\n"
         "}\r\n"
         "Define Row\r\n{\r\n Text(0,0,10,10,TIP_A,0,0,0)\r\n}\r\n"
         "DialogItem Options(100,100,500,400,none,9,1) {\r\n"
         " TabWindow (100,100,500,400,2) {\r\n"
         "  <TAB(100,100,150,120,tab_a, " +
         std::string(polish ? "TIP_\xA3\xD3" "D\x8F" : "TIP_BOAT") +
         ")> {\r\n"
         "   Table (0,30,300,200,300,30,310,200,kind,20,5,1) {\r\n"
         "    <COL (0,0,NAME,5,100,3,1)>\r\n"
         "    <COL (0,0,COST,100,200,0,2, TIP_B)>\r\n"
         "   }\r\n"
         "   CheckBox(0,210,20,230,box,sound_on, TIP_A)\r\n"
         "   Slider(30,210,130,230,volume,0.5,2.5,3))\r\n"
         "  }\r\n"
         "  <TAB(150,100,200,120,tab_b)> {\r\n"
         "   Variable(0,30,100,50,cash,1,255,2)\r\n"
         "   ComboBox(0,60,100,80,Plain,5,255,0,1,0, TIP_A)\r\n"
         "   VariableImage(0,90,20,110,mood)\r\n"
         "   Image(30,90,50,110,pic, TIP_B)\r\n"
         "   TGA(60,90,80,110,back)\r\n"
         "   ImageList(0,120,200,180,4,6,none,hi)\r\n"
         "   Icon(0,190,20,210,icon,2)\r\n"
         "   Bar(30,190,130,200,0.0,100.0,happiness,1)\r\n"
         "   NumberAdjust(140,190,200,210,1,0,speed,1)\r\n"
         "   ListBox(0,270,100,290,100,270,110,290,PlayList,10,2)\r\n"
         "   RadioGroup(0,220,100,260,mode,group) {\r\n"
         "    RadioButton(0,0,20,20,rb,0,1,TIP_A)\r\n"
         "    RadioButton(30,0,50,20,rb,0,2,TIP_B, TIP_A)\r\n"
         "   }\r\n"
         "  }\r\n"
         " }\r\n"
         " Row\r\n"
         "}\r\n"
         // The build panel: a thumbnail per building of the first three
         // categories, the chosen one placed with the button below.
         "DialogItem BuildPanel(440,100,800,400,none,11,0) {\r\n"
         " ImageList(10,10,350,60,4,4,BUILD_HOTEL_SMALL,hi)\r\n"
         " ImageList(10,70,350,120,4,4,BUILD_FOOD_SMALL,hi)\r\n"
         " ImageList(10,130,350,180,4,4,BUILD_LEISURE_SMALL,hi)\r\n"
         " Button(10,250,110,290,bar_b,TIP_PLACE,PlaceBuilding,None)\r\n"
         " Button(250,250,350,290,bar_b,TIP_CLOSE,ExitDialog,None)\r\n"
         "}\r\n"
         "DialogItem CancelBuildMode(700,10,790,50,none,12,0) {\r\n"
         " Button(0,0,90,40,bar_b,TIP_CANCEL,ExitBuildMode,None)\r\n"
         "}\r\n"
         "DialogItem Pixels(0,0,64,40,none,8,1) {\r\n"
         " Row\r\n"
         " Slider(34,6,60,14,volume,0.0,1.0,3))\r\n"
         " Bar(4,26,60,34,0.0,100.0,FILL,1)\r\n"
         "}\r\n"
         "StartDebug\r\n"
         "DialogItem NeverRead(0,0,10,10,none,10,0) {\r\n}\r\n";
}

// Each table row yields two files from one script function. A further script needs only a row here
// and a function that takes the flag.
void AddGuiScriptFixtures(FixtureInstall& install) {
  struct Layout {
    const char* neutral;
    const char* polish;
    // Called with false for the neutral file and with true for the Polish one.
    std::string (*script)(bool polish);
  };
  // The Polish names are spelled out in full because their endings differ: _Polish, _pol, _polish
  // and _POL. They cannot be derived from the neutral name by one rule.
  static constexpr Layout kFiles[] = {
      {"GUI.mvx", "GUI_Polish.mvx", InGameGuiScript},
      {"Intro.mvx", "Intro_pol.mvx", IntroScript},
      {"MainMenu.mvx", "MainMenu_polish.mvx", MainMenuScript},
      {"gamewon.mvx", "gamewon_POL.mvx", GameWonScript},
  };
  for (const Layout& layout : kFiles) {
    // The folder is made a std::string first, as two plain character pointers cannot be joined
    // with +.
    install.Set(std::string("Data/Script/GUI/") + layout.neutral, ComplementedScript(layout.script(false)));
    install.Set(std::string("Data/Script/GUI/") + layout.polish, ComplementedScript(layout.script(true)));
  }
}

}  // namespace vux::testsupport
