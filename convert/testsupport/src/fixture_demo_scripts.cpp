// The demo resort's scripts: the world script of the island and the object
// scripts of guests and staff, written as our own small programs in the
// game's script languages.
#include <initializer_list>
#include <string>
#include <vector>

#include "convert_testsupport/fixture_demo_gui.h"
#include "convert_testsupport/fixture_demo_resort.h"

namespace vux::testsupport {

namespace {

// Two streets cross at the island's centre (64, 64): buildings line the
// east-west street on both sides, the wharf stands at its eastern end in
// the shallows and the lifeguard tower on the southern beach. Every trade
// but the guards (whose post the player builds) has a home from the start.
constexpr DemoBuilding kBuildings[] = {
    {"HOTEL", 42, 60},       {"BEACHBAR", 46, 61},    {"FASTFOOD", 50, 58},  {"ICESTALL", 54, 59},
    {"SOUVSHOP", 70, 59},    {"GENSTORE", 74, 59},    {"STAGE", 78, 59},     {"LOO", 42, 66},
    {"BEACHHUT", 48, 66},    {"POWERGEN", 54, 66},    {"BUILDERYARD", 70, 66}, {"CLEANERSHACK", 74, 66},
    {"HANDYMAN", 79, 66},    {"BAYWATCH", 60, 95},    {"WHARF", 98, 63},
    {"ACCOMBLK", 84, 59},    {"REP", 82, 67},
};

constexpr DemoScenery kScenery[] = {
    {"BENCH", 45, 63},       {"BENCH", 57, 63},       {"BENCH", 73, 63},       {"BIN", 47, 63},
    {"BIN", 59, 65},         {"BIN", 75, 65},         {"BIN", 90, 63},         {"STREETLAMP", 44, 65},
    {"STREETLAMP", 52, 63}, {"STREETLAMP", 68, 63}, {"STREETLAMP", 84, 65}, {"PALM", 38, 50},
    {"PALM", 40, 78},        {"PALM", 86, 48},        {"PALM", 88, 80},
};

// The paved square's first and last rows and columns.
constexpr int kTownRows[2] = {56, 70};
constexpr int kTownColumns[2] = {38, 97};

std::string Line(const std::string& text) { return "\t\t" + text + "\r\n"; }

// The world point "x y" at the centre of tile (column, row): tiles are 64
// units wide and the odd columns sit half a row lower.
std::string WorldPoint(int column, int row) {
  return std::to_string(32 * column) + " " + std::to_string(64 * row + (column % 2 != 0 ? 32 : 0));
}

// The end of an island: won (the next island opens) or lost.
std::string Outcomes() {
  return "State STATE_WORLD_WON\r\n\tOnEntry\r\n" + Line("Function UnlockNextScenario ;") +
         Line("ShowMenu ScenarioWon ;") + "\tEnd\r\nEnd\r\n" + "State STATE_WORLD_LOST\r\n\tOnEntry\r\n" +
         Line("ShowMenu ScenarioLost ;") + "\tEnd\r\nEnd\r\n";
}

// The island's start-up: scripts, paths, areas, buildings, scenery, boats,
// weather and the camera (the OnEntry list of the start-up state).
std::string StartUpEntry() {
  std::string s;
  for (const DemoObjectScript& script : DemoObjectScripts()) {
    s += Line(std::string("LoadScript ") + script.logic + " Data\\Script\\Object\\" + script.stem + ".lgc ;");
  }
  // The town: a paved square between the two rows of buildings, from the
  // hotel in the west to the quay in the east (one tile a line: the grid's
  // compass directions run across the rows, not along them), then the
  // street to the south beach, the sea with its swimming area and the beach.
  for (int row = kTownRows[0]; row <= kTownRows[1]; ++row) {
    for (int column = kTownColumns[0]; column <= kTownColumns[1]; ++column) {
      s += Line("Path " + std::to_string(column) + " " + std::to_string(row) + " 1 E ;");
    }
  }
  s += Line("Path 64 36 60 S ;");
  s += Line("Area sea 4 56 98 72 98 72 104 56 104 56 98 0 0 0 0 72 104 ;");
  s += Line("Area beach 4 50 92 78 92 78 97 50 97 50 92 0 0 0 0 78 97 ;");
  for (const DemoBuilding& b : kBuildings) {
    s += Line(std::string("Create Building ") + b.key + " " + std::to_string(b.x) + " " + std::to_string(b.y) + " 0 ;");
  }
  // Each piece is named after its kind ("Bench", "Bin"): guests look for
  // the bins and benches near them by those names.
  for (const DemoScenery& p : kScenery) {
    std::string name = p.key;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
    }
    const std::string x = std::to_string(p.x), y = std::to_string(p.y);
    s += Line(std::string("Create Scenery ") + p.key + " " + x + " " + y + " 0 " + name + " ;");
  }
  // The ferry's route, in world units: in from the east, unloading beside
  // the wharf, out to the north-east where it is removed.
  s += Line("BoatPoint " + WorldPoint(127, 64) + " ;");
  s += Line("BoatPoint " + WorldPoint(101, 64) + " unload ;");
  s += Line("BoatPoint " + WorldPoint(127, 40) + " destroy ;");
  s += Line("BoatEntry " + WorldPoint(127, 64) + " 6 0 0 ;");
  s += Line("BoatExit " + WorldPoint(127, 40) + " 2 0 0 ;");
  // The wharf opens with a first boat at once, then two boats a day.
  s += Line("BoatEvent Now 12 ;");
  s += Line("BoatEvent Day+ 0 Time 9 20 ;");
  s += Line("BoatEvent Day+ 0 Time 15 Random 16 ;");
  // Fine weather, a thunderstorm on the afternoon of day 2, sun after it.
  s += Line("Weather Normal Day 1 Time 6 ;");
  s += Line("Weather ThunderStorm Day 2 Time 13 ;");
  // Lightning over the town while the storm lasts (the rectangle in world
  // units: the paved square).
  s += Line("Disaster Lightning Day 2 Time 13 Duration 4 Scale 3 Rect " + WorldPoint(kTownColumns[0], kTownRows[0]) +
            " " + WorldPoint(kTownColumns[1], kTownRows[1]) + " ;");
  s += Line("Weather HeatWave Day 3 Time 8 ;");
  // The day's event: a shark is seen off the swimming area on day 3.
  s += Line("Disaster Sharks Day 3 Time 11 Duration 2 Rect 56 98 72 104 ;");
  // Centred where the scenario starts the camera (map pixel 2880, 1868).
  s += Line("MoveCamera 2880 3736 2 ;");
  return s;
}

std::string StartUp() {
  std::string s = "State STATE_WORLD_STARTUP\r\n\tOnEntry\r\n" + StartUpEntry() + "\tEnd\r\n";
  // Watching the objectives: a building of the player's, guests, and
  // a day's profit; all three win the island and open the next one.
  s += "\tOnUpdate\r\n";
  s += Line("If ( ConstructCount > 0 )");
  s += Line("\tSet ScenarioObj0 1 ;");
  s += Line("End");
  s += Line("If ( GuestCount > 14 )");
  s += Line("\tSet ScenarioObj1 1 ;");
  s += Line("End");
  s += Line("If ( ProfitToday > 200 )");
  s += Line("\tSet ScenarioObj2 1 ;");
  s += Line("End");
  s += Line("If ( ScenarioObj0 == 1 )");
  s += Line("\tIf ( ScenarioObj1 == 1 )");
  s += Line("\t\tIf ( ScenarioObj2 == 1 )");
  s += Line("\t\t\tChangeState STATE_WORLD_WON ;");
  s += Line("\t\tEnd");
  s += Line("\tEnd");
  s += Line("End");
  s += Line("If ( GameDay > 3 )");
  s += Line("\tChangeState STATE_WORLD_REVIEW ;");
  s += Line("End");
  s += "\tEnd\r\nEnd\r\n";
  s += Outcomes();
  // After three days the resort is reviewed once: a flag keeps the count.
  s += "State STATE_WORLD_REVIEW\r\n\tOnEntry\r\n";
  s += Line("Add Var1 1 ;");
  s += Line("If ( LitterCount > 20 )");
  s += Line("\tSet Flag1 1 ;");
  s += Line("End");
  s += "\tEnd\r\nEnd\r\n";
  return s;
}

// Guests: arrive, stroll along the paths, look for what they want most, buy
// it, drop the wrapper (in a bin when one is near), rest on a bench, swim,
// and head for the wharf when they want to go home. State numbers are those
// the engine gives guests; each name comes from the executable's table.
//
// A purchase is the buildings' conversation: on arriving (22) the guest asks
// for its slot (35), the building names the price (49) or has none left
// (74); the guest accepts (70, slot in the data) or refuses (71, slot in the
// flags); the building names the server (30) and the guest says it is ready
// (30, slot in the flags, server in the data); the building takes the money
// and serves (48); the guest says it is done (50, slot in the data).
std::string GuestScript() {
  // The quay: the world point of tile (96, 64) as the data (y) and flags (x)
  // of a straight walk (15).
  const std::string kQuay = "4096 3072";
  return "/ Guests of the demo resort\r\n"
         // Aboard the ferry: when the ferry lets the guest off (79), step
         // onto the quay at the end of the street and tell the ferry (52).
         "State State0\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction SetupStartValues ;\r\n"
         "\t\tFunction RandomisePallete ;\r\n"
         "\tEnd\r\n"
         "\tMessage Message79\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tFunction SetupStartValues ;\r\n"
         "\t\t\tFunction RandomisePallete ;\r\n"
         "\t\t\tFunction SetVisible ;\r\n"
         "\t\t\tMessage Message52 Vehicle 0 0 ;\r\n"
         "\t\t\tMessage Message15 Me " + kQuay + " ;\r\n"
         "\t\t\tPlayAnimation Walk ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message22\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tFunction FindSomeWhereToStay ;\r\n"
         "\t\t\tChangeState State12 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n"
         "State State12\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction GetonPath ;\r\n"
         "\t\tFunction WalkAlongPath ;\r\n"
         "\t\tPlayAnimation Walk ;\r\n"
         "\t\tChangeState State21 Time 3 ;\r\n"
         "\tEnd\r\n"
         "\tOnUpdate\r\n"
         "\t\tFunction UpdateDesires ;\r\n"
         "\t\tFunction UpdateOpinions ;\r\n"
         "\tEnd\r\n"
         "End\r\n"
         // The search moves a guest that found something to state 13; one
         // that did not strolls on after a while.
         "State State21\r\n"
         "\tOnEntry\r\n"
         "\t\tIf ( DesireLeaveResort > 0.9 )\r\n"
         "\t\t\tChangeState State41 ;\r\n"
         "\t\tElse\r\n"
         "\t\t\tChangeState State12 Time 6 ;\r\n"
         "\t\t\tFunction SearchDesire ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n"
         // On the way to a building or a point.
         "State State13\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction ClearMyDelayedMsgs ;\r\n"
         "\tEnd\r\n"
         "\tOnUpdate\r\n"
         "\t\tFunction UpdateDesires ;\r\n"
         "\tEnd\r\n"
         "\tMessage Message22\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tIf ( Activity )\r\n"
         "\t\t\t\tIf ( DesiredCommod == 2 )\r\n"
         "\t\t\t\t\tChangeState State24 ;\r\n"
         "\t\t\t\tElse\r\n"
         "\t\t\t\t\tChangeState State25 ;\r\n"
         "\t\t\t\tEnd\r\n"
         "\t\t\tElse\r\n"
         "\t\t\t\tMessage Message35 DestObject DesiredCommod 0 ;\r\n"
         "\t\t\t\tChangeState State12 Time 30 ;\r\n"
         "\t\t\tEnd\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message17\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tFunction MissedDesire ;\r\n"
         "\t\t\tChangeState State12 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message49\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tIf ( MessFloatData > Cash )\r\n"
         "\t\t\t\tMessage Message71 Sender 0 DesiredCommod ;\r\n"
         "\t\t\t\tFunction MissedDesire ;\r\n"
         "\t\t\t\tChangeState State12 ;\r\n"
         "\t\t\tElse\r\n"
         "\t\t\t\tMessage Message70 Sender DesiredCommod 0 ;\r\n"
         "\t\t\tEnd\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message74\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tFunction MissedDesire ;\r\n"
         "\t\t\tChangeState State12 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message30\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tFunction ClearMyDelayedMsgs ;\r\n"
         // The building takes the slot's price when told the guest is ready.
         "\t\t\tMinus Cash CommodPrice ;\r\n"
         "\t\t\tMessage Message30 Sender MessData DesiredCommod ;\r\n"
         "\t\t\tChangeState State22 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n"
         // Served: buy, then say so when the building hands it over.
         "State State22\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction GetConsumePoint ;\r\n"
         "\t\tPlayAnimation Buy NotLooped ;\r\n"
         "\t\tFunction UpdatePriceScore ;\r\n"
         "\t\tFunction UpdatePurchaseOpinion ;\r\n"
         "\t\tChangeState State23 Time 10 ;\r\n"
         "\tEnd\r\n"
         "\tMessage Message48\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tFunction ClearMyDelayedMsgs ;\r\n"
         "\t\t\tMessage Message50 Sender DesiredCommod 0 ;\r\n"
         "\t\t\tFunction AlterDesires ;\r\n"
         "\t\t\tIf ( DestObject == StayingAt )\r\n"
         "\t\t\t\tChangeState State43 ;\r\n"
         "\t\t\tElse\r\n"
         "\t\t\t\tChangeState State23 ;\r\n"
         "\t\t\tEnd\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n"
         // Asleep in the hotel until the wake-up call (56). When the
         // lodging is demolished (44 from it), the guest wakes with its
         // thought, gives the room back and leaves the resort.
         "State State43\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction SetInvisible ;\r\n"
         "\t\tFunction WakeUpTime ;\r\n"
         "\tEnd\r\n"
         "\tMessage Message56\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tFunction SetVisible ;\r\n"
         "\t\t\tChangeState State12 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message44\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tIf ( Sender == StayingAt )\r\n"
         "\t\t\t\tFunction DemolishedAsleep ;\r\n"
         "\t\t\t\tFunction ReleaseHotel ;\r\n"
         "\t\t\t\tChangeState State41 ;\r\n"
         "\t\t\tEnd\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n"
         // The wrapper: into a bin near enough (the walk there sets the
         // action state 2), else dropped where the guest stands.
         "State State23\r\n"
         "\tOnEntry\r\n"
         "\t\tIf ( JustLittered )\r\n"
         "\t\t\tChangeState State25 ;\r\n"
         "\t\tElse\r\n"
         "\t\t\tFunction HeadForBin ;\r\n"
         "\t\t\tIf ( ActionState == 2 )\r\n"
         "\t\t\t\tChangeState State25 Time 20 ;\r\n"
         "\t\t\tElse\r\n"
         "\t\t\t\tFunction CreateLitter ;\r\n"
         "\t\t\t\tChangeState State25 Time 1 ;\r\n"
         "\t\t\tEnd\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message22\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tAdd LitterInBin 1 ;\r\n"
         "\t\t\tFunction ClearMyDelayedMsgs ;\r\n"
         "\t\t\tChangeState State25 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n"
         "State State25\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction LookForBench ;\r\n"
         "\t\tPlayAnimation Sit MaxTime 5 ;\r\n"
         "\t\tChangeState State12 Time 5 ;\r\n"
         "\tEnd\r\n"
         "End\r\n"
         "State State24\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction GetSeaEntry ;\r\n"
         "\t\tFunction DecideSwimAction ;\r\n"
         "\t\tPlayAnimation Swim ;\r\n"
         "\t\tChangeState State12 Time 8 ;\r\n"
         "\tEnd\r\n"
         "\tOnUpdate\r\n"
         "\t\tFunction UpdateDrowning ;\r\n"
         "\tEnd\r\n"
         "End\r\n"
         // Leaving the resort (the engine sends guests here when they
         // decide to go): walk to the wharf, join its boat queue, and board
         // the ferry when the wharf calls (78, the ferry in the data); the
         // ferry takes its passengers away.
         "State State41\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction ClearMyDelayedMsgs ;\r\n"
         "\t\tFunction SetVisible ;\r\n"
         "\t\tFunction HuddleWharf ;\r\n"
         "\t\tPlayAnimation Walk ;\r\n"
         "\tEnd\r\n"
         "\tMessage Message22\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tMessage Message69 WharfID 0 0 ;\r\n"
         "\t\t\tPlayAnimation Stand ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message17\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tMessage Message69 WharfID 0 0 ;\r\n"
         "\t\t\tPlayAnimation Stand ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message78\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tSet ActionPerson MessData ;\r\n"
         "\t\t\tMessage Message51 MessData 0 0 ;\r\n"
         "\t\t\tFunction SetInvisible ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n";
}

// Dismissed, or the home closed or pulled down: walk to the home and leave
// the resort there (76); with no way there, leave where the member stands.
std::string Leaving() {
  return "State State76\r\n"
         "\tOnEntry\r\n"
         "\t\tMessage Message6 Me Home 0 ;\r\n"
         "\t\tPlayAnimation Walk ;\r\n"
         "\tEnd\r\n"
         "\tMessage Message22\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tFunction KillMe ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message7\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tFunction KillMe ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n";
}

// The end of a staff member's shift: end it, walk home (`off`), rest
// there (`rest`) until the working hours come round again, then start the
// next shift (1). `off` and `rest` are states of the profession's
// own range.
std::string OffDuty(int off, int rest) {
  const std::string o = "State" + std::to_string(off), r = "State" + std::to_string(rest);
  return "State " + o + "\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction EndShift ;\r\n"
         "\t\tMessage Message6 Me Home 0 ;\r\n"
         "\t\tPlayAnimation Walk ;\r\n"
         "\t\tChangeState " + r + " Time 60 ;\r\n"
         "\tEnd\r\n"
         "\tMessage Message22\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tChangeState " + r + " ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message7\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tChangeState " + r + " ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n"
         "State " + r + "\r\n"
         "\tOnEntry\r\n"
         "\t\tPlayAnimation Stand ;\r\n"
         "\tEnd\r\n"
         "\tOnUpdate\r\n"
         "\t\tIf ( AtWork )\r\n"
         "\t\t\tChangeState State1 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n" +
         Leaving();
}

// The start of a shift: out of the home building and to work (`first`).
std::string OnShift(const std::string& title, int first) {
  return "/ " + title + " of the demo resort\r\n"
         "State State1\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction StartShift ;\r\n"
         "\t\tPlayAnimation Walk ;\r\n"
         "\t\tChangeState State" + std::to_string(first) + " Time 2 ;\r\n"
         "\tEnd\r\n"
         "End\r\n";
}

// One staff member's day: start the shift, work in the profession's own
// states (each name from the executable's table, each number one the
// profession accepts), think now and then, and at the end of the working
// hours go home until the next shift. `work` is the profession's first
// working state, `more` its second, `off` and `rest` its off-duty states;
// `call` one of its own functions.
std::string StaffScript(const std::string& title, int work, int more, int off, int rest, const std::string& call) {
  const std::string w = "State" + std::to_string(work);
  const std::string m = "State" + std::to_string(more);
  return OnShift(title, work) +
         "State " + w + "\r\n"
         "\tOnEntry\r\n"
         "" +
         (call.empty() ? std::string() : "\t\tFunction " + call + " ;\r\n") +
         "\t\tPlayAnimation Work MaxTime 4 ;\r\n"
         "\t\tChangeState " + m + " Time 4 ;\r\n"
         "\tEnd\r\n"
         "\tOnUpdate\r\n"
         "\t\tFunction DecIdleTime ;\r\n"
         "\tEnd\r\n"
         "End\r\n"
         "State " + m + "\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction IdleThought ;\r\n"
         "\t\tPlayAnimation Stand ;\r\n"
         "\t\tIf ( AtWork )\r\n"
         "\t\t\tChangeState " + w + " Time 3 ;\r\n"
         "\t\tElse\r\n"
         "\t\t\tChangeState State" + std::to_string(off) + " ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n" + OffDuty(off, rest);
}

// Cleaners: look for the best job, a bin to empty (104), walk to its front, face it and
// empty it (109, 110); with none, idle a while (105) and look again; after
// the working hours, home (106, 107).
std::string CleanerScript() {
  return OnShift("Cleaners", 104) +
         "State State104\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction FindBestScoredJob ;\r\n"
         "\t\tIf ( FoundBin )\r\n"
         "\t\t\tFunction GoToBinFront ;\r\n"
         "\t\t\tPlayAnimation Walk ;\r\n"
         "\t\tElse\r\n"
         "\t\t\tChangeState State105 Time 4 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message22\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tChangeState State109 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message7\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tChangeState State109 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n"
         "State State109\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction FaceBin ;\r\n"
         "\t\tPlayAnimation Work ;\r\n"
         "\t\tChangeState State110 Time 3 ;\r\n"
         "\tEnd\r\n"
         "End\r\n"
         "State State110\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction CleanBin ;\r\n"
         "\t\tChangeState State104 Time 1 ;\r\n"
         "\tEnd\r\n"
         "End\r\n"
         "State State105\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction IdleThought ;\r\n"
         "\t\tPlayAnimation Stand ;\r\n"
         "\t\tIf ( AtWork )\r\n"
         "\t\t\tChangeState State104 Time 3 ;\r\n"
         "\t\tElse\r\n"
         "\t\t\tChangeState State106 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n" + OffDuty(106, 107);
}

// Builders: at the start of the shift and after each job, take the nearest
// building site (95), walk to the crew member's place at it (over land, or
// across blocked tiles when no land route leads there) and work there
// (97), each tick taking a share of the work off the job, until the
// construction tells the crew the work is done or the job is gone (95);
// with no site, walk back to the yard (96) and look again after a while.
// Builders work round the clock.
std::string BuilderScript() {
  return "/ Builders of the demo resort\r\n"
         "State State1\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction StartShift ;\r\n"
         "\t\tPlayAnimation Walk ;\r\n"
         "\t\tChangeState State95 Time 2 ;\r\n"
         "\tEnd\r\n"
         "End\r\n"
         "State State95\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction ResetBuilderIdle ;\r\n"
         "\t\tIf ( LookForNearestJob )\r\n"
         "\t\t\tMessage Message5 Me BuildEntPointY BuildEntPointX ;\r\n"
         "\t\t\tPlayAnimation Walk ;\r\n"
         "\t\tElse\r\n"
         "\t\t\tChangeState State96 Time 4 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message22\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tChangeState State97 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         // No land route to the site: walk there across blocked tiles, and
         // look again after a while should that not arrive either.
         "\tMessage Message7\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tMessage Message13 Me BuildEntPointY BuildEntPointX ;\r\n"
         "\t\t\tChangeState State96 Time 40 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n"
         "State State97\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction ClearMyDelayedMsgs ;\r\n"
         "\t\tPlayAnimation Work ;\r\n"
         "\tEnd\r\n"
         "\tOnUpdate\r\n"
         "\t\tIf ( IsJobStillValid )\r\n"
         "\t\t\tFunction RemoveCostPoint ;\r\n"
         "\t\tElse\r\n"
         "\t\t\tChangeState State95 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message95\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tChangeState State95 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n"
         "State State96\r\n"
         "\tOnEntry\r\n"
         "\t\tFunction IdleThought ;\r\n"
         "\t\tMessage Message6 Me Home 0 ;\r\n"
         "\t\tPlayAnimation Walk ;\r\n"
         "\t\tChangeState State95 Time 10 ;\r\n"
         "\tEnd\r\n"
         "\tMessage Message22\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tPlayAnimation Stand ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n" +
         Leaving();
}

}  // namespace

std::span<const DemoBuilding> DemoBuildings() { return kBuildings; }
std::span<const DemoScenery> DemoSceneryPlaces() { return kScenery; }

std::vector<DemoObjectScript> DemoObjectScripts() {
  // Each profession's states lie in the range the engine accepts for it.
  return {
      {"GuestLogic", "GuestLogic", GuestScript()},
      {"BuilderLogic", "BuilderLogic", BuilderScript()},
      {"CleanerLogic", "CleanerLogic", CleanerScript()},
      {"LifeGuardLogic", "LifeGuardLogic", StaffScript("Lifeguards", 78, 79, 80, 81, "FindBeachPoint")},
      {"MechanicLogic", "MechanicLogic", StaffScript("Mechanics", 88, 89, 90, 91, "")},
      {"RepresentiveLogic", "RepLogic", StaffScript("Reps", 6, 7, 8, 9, "AddOpinionData")},
      {"SecurityLogic", "SecurityLogic", StaffScript("Security guards", 118, 119, 120, 121, "")},
  };
}

// The island's visitors: a man and a woman who stay a night or three, with
// money to spend, desires for everything the island sells (each growing by
// its preference every game second, so that a guest wants something new
// every hour or two) and opinions that start well, so that they stay, shop
// and come back to the hotel at night.
std::string DemoGuestSetText() {
  std::string t = "// The demo island's guests\r\n";
  const auto field = [&t](const std::string& key, const std::string& name, std::initializer_list<const char*> values) {
    t += "\"" + key + "_" + name + "\"";
    for (const char* v : values) t += std::string(" \"") + v + "\"";
    t += "\r\n";
  };
  struct Type {
    const char* key;
    const char* name;
    const char* gender;
    const char* sprite;
  };
  static constexpr Type kTypes[] = {{"TOURIST", "Tourist", "M", "Surfer_A"},
                                    {"HOLIDAYMAKER", "Holidaymaker", "F", "lady"}};
  for (const Type& type : kTypes) {
    const std::string k = type.key;
    t += std::string("\"GUEST_") + type.key + "\"\r\n";
    field(k, "NAME", {type.name});
    field(k, "GENDER", {type.gender});
    field(k, "SPRITE", {type.sprite});
    field(k, "MONEY", {"200"});
    field(k, "LITTER", {"0.5"});
    field(k, "NIGHTS_MIN", {"1"});
    field(k, "NIGHTS_MAX", {"3"});
    field(k, "SLEEPTIME", {"22", "23"});
    field(k, "WAKETIME", {"7", "8"});
    field(k, "START_BLADDER", {"0.8"});
    field(k, "SWIM_ENERGY", {"60"});
    field(k, "SWIM_DIST", {"150"});
    for (const char* pref : {"ALCOHOLPREF", "MEALSPREF", "SNACKSPREF", "SOFTDRINKSPREF", "SOUVENIRSPREF",
                             "PARTYFUNPREF", "AMUSEMENTPREF", "SLEEPPREF", "SUNBATHEPREF"}) {
      field(k, pref, {"0.004", "0.03"});
    }
    for (const char* pref : {"SWIMMINGPREF", "STROLLPREF", "SPORTSFUNPREF", "WATERFUNPREF"}) {
      field(k, pref, {"0.002", "0.01"});
    }
    for (const char* opinion : {"BEAUTY", "CROWDING", "TOTTY", "PRICE", "VARIETY", "CLEANLINESS", "SAFETY"}) {
      field(k, std::string(opinion) + "TOL", {"0.2", "0.8"});
      field(k, std::string(opinion) + "_EFFECT", {"0.02", "0.05"});
      field(k, std::string(opinion) + "_START", {"0.6", "0.9"});
    }
    for (const char* limit : {"ACCOMODATION", "ALCOHOL", "AMUSEMENT", "MEALS", "PARTYFUN", "SNACKS", "SOFTDRINKS",
                              "SOUVENIRS", "TOILET", "STROLL", "SUNBATHE", "SWIMFUN", "UMBRELLAS", "SUNTAN", "SLEEP"}) {
      field(k, std::string("MAX_") + limit, {"3"});
    }
  }
  // The names are text keys of the text tables.
  const DemoNamePools names = DemoGuestNames();
  const auto pool = [&t](const char* field, const char* prefix, int count) {
    for (int i = 1; i <= count; ++i) t += std::string("\"") + field + "\" \"" + prefix + std::to_string(i) + "\" ";
    t += "\r\n";
  };
  pool("MALENAME", "NAME_M", names.men);
  pool("FEMALENAME", "NAME_F", names.women);
  pool("SURNAME", "NAME_S", names.surnames);
  return t;
}


namespace {

// Every "BoatEvent ... <count> ;" line of the script with its count times
// `scale`, split into boats of at most 300, the most one landing takes.
std::string ScaleBoats(const std::string& script, int scale) {
  if (scale == 1) return script;
  constexpr int kMostPerBoat = 300;
  std::string out;
  std::size_t at = 0;
  while (at < script.size()) {
    std::size_t end = script.find('\n', at);
    end = end == std::string::npos ? script.size() : end + 1;
    const std::string line = script.substr(at, end - at);
    at = end;
    const std::size_t tail = line.rfind(" ;");
    const std::size_t space = tail == std::string::npos ? tail : line.rfind(' ', tail - 1);
    if (line.find("BoatEvent ") == std::string::npos || space == std::string::npos) {
      out += line;
      continue;
    }
    for (int left = std::stoi(line.substr(space + 1, tail - space - 1)) * scale; left > 0; left -= kMostPerBoat) {
      out += line.substr(0, space + 1) + std::to_string(left < kMostPerBoat ? left : kMostPerBoat) + line.substr(tail);
    }
  }
  return out;
}

}  // namespace

std::string DemoLosingWorldScriptText() {
  std::string s = "/ Stormy Cove: the demo island, starting poor\r\n";
  s += "State STATE_WORLD_STARTUP\r\n\tOnEntry\r\n" + StartUpEntry() + Line("Set PlayerCash 3000 ;") + "\tEnd\r\n";
  s += "\tOnUpdate\r\n";
  s += Line("If ( PlayerCash > 8000 )");
  s += Line("\tSet ScenarioObj0 1 ;");
  s += Line("End");
  s += Line("If ( GuestCount > 29 )");
  s += Line("\tSet ScenarioObj1 1 ;");
  s += Line("End");
  // The deadline: the first evening.
  s += Line("If ( GameTime > 20 )");
  s += Line("\tIf ( ScenarioObj0 == 1 )");
  s += Line("\t\tIf ( ScenarioObj1 == 1 )");
  s += Line("\t\t\tChangeState STATE_WORLD_WON ;");
  s += Line("\t\tElse");
  s += Line("\t\t\tChangeState STATE_WORLD_LOST ;");
  s += Line("\t\tEnd");
  s += Line("\tElse");
  s += Line("\t\tSet ScenarioObj0 2 ;");
  s += Line("\t\tChangeState STATE_WORLD_LOST ;");
  s += Line("\tEnd");
  s += Line("End");
  s += "\tEnd\r\nEnd\r\n";
  return s + Outcomes();
}

std::string DemoResortWorldScriptText(int boat_scale) {
  return "/ The demo island\r\n" + ScaleBoats(StartUp(), boat_scale);
}

}  // namespace vux::testsupport
