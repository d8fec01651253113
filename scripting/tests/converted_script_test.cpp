// Scripts in the shape the converter writes them: the header line, then
// Mirtavale's script text unchanged (tabs, CRLF line ends, '/' comments).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "content/script_pack.h"
#include "content_testsupport/fixture_pack.h"
#include "game/fatal_error.h"
#include "script_fixtures.h"
#include "scripting/script_runtime.h"
#include "scripting/world_script.h"
#include "testsupport/temp_dir.h"

namespace {

// Puts a '\r' before each '\n', so "a\nb" becomes "a\r\nb". Text that already has CRLF ends would
// get a second '\r'.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Covers nested If and Switch blocks, both kinds of message block, and entry, update and exit
// lists. Adding or removing a command here changes the total that ObjectScriptLoadsFromThePack
// expects.
const char kGuestLogic[] = R"(/ Guest logic
/ states: Idle (wander), Walk (to a desire)
State Idle
	OnEntry
		Function SetupStartValues ;
		PlayAnimation Stand ExitState Walk ;
	End
	OnUpdate
		Function UpdateDesires ;
		If ( DesireToilet > 0.8 )
			Function SearchDesire ;
			If ( Cash < 5 )
				Message MSG_31 Me 0 0 Time 1 MaxTime 3 ;
			Else
				ChangeState Walk ;
			End
		End
		Switch ( Random4 )
			Case true:
				Function FindWalkPoint ;
			Case Default:
				PlayAnimation Fidget NotLooped EndMessage MSG_22 ;
		End
	End
	Message MSG_22
		OnReceipt
			Set WalkSpeed RandDWORD20 ;
			Add WalkSpeed 15 ;
			If ( MessData == "Arrived" )
				PlaySound Splash ;
			End
		End
	End
	Message MSG_3
		OnSend
			Set ActionState STATE_GO ;
		End
	End
End
State Walk
	OnEntry
		Message MSG_5 Me WalkpointX WalkpointY State STATE_GO FloatData 0.5 ;
	End
	OnExit
		Minus Cash CommodPrice ;
	End
End
)";

// Draws names from separate tables: GuestCount is compiled in, MSG_3 comes from the JSON messages,
// and Sunbathing is a desire slot that the test adds itself.
const char kWorldScript[] = R"(/ Scenario 1
State STATE_WORLD_STARTUP
	OnEntry
		LoadScript GuestLogic data\Script\Object\GuestLogic.lgc ;
		Area Beach 3 10 10 11 10 12 10 10 10 12 10 10 10 12 10 ;
		BoatPoint 1200 300 unload ;
		BoatEvent Day+ 1 Time 9 Random 20 ;
		Weather HeatWave Day 3 Time 12 Sunbathing 0.3 ;
		Create Building bar 40 40 1 Prices 1 2 3 ; ;
		ChangeState STATE_RUNNING ;
	End
End
State STATE_RUNNING
	OnUpdate
		If ( GuestCount >= 50 )
			Set ScenarioObj0 1 ;
			ShowMenu ScenarioWon ;
		End
	End
	Message MSG_3
		OnReceipt
			Add Var0 1 ;
		End
	End
End
)";

// Used as the fatal error trap, so that a failed load reaches the test as an exception.
void Throwing(const char* message) { throw std::runtime_error(message); }

TEST(ConvertedScripts, ObjectScriptLoadsFromThePack) {
  vux::testsupport::TempDir dir;
  vux::testsupport::FixturePack pack(dir.path());
  pack.Write("scripts/object_vocabulary.json", vux::scripting_test::ObjectVocabularyJson());
  // The vocabulary has to be in place before ScriptProgramLoad, which needs its state and message
  // names.
  vux::object::LoadScriptProgramVocabulary(dir.path().u16string());
  vux::testsupport::WriteObjectScript(pack, "guestlogic", Crlf(kGuestLogic));
  vux::game::SetFatalErrorTrap(Throwing);
  auto program = std::make_unique<vux::script::ScriptProgram>();
  vux::object::ScriptProgramConstruct(*program);
  EXPECT_NO_THROW(vux::object::ScriptProgramLoad(*program, "data\\Script\\Object\\GuestLogic.lgc"));
  // The trap is global, so it is cleared before the checks and cannot leak into another test.
  vux::game::SetFatalErrorTrap(nullptr);
  EXPECT_EQ(program->state_count, 2u);
  // Nested commands count, while states, handlers and Case labels do not: 11 commands in Idle's
  // entry and update lists, 4 in MSG_22, 1 in MSG_3 and 2 in Walk make 18.
  EXPECT_EQ(vux::script_program::Count(*program).total, 18u);
  vux::object::ScriptProgramDestructStates(*program);
}

TEST(ConvertedScripts, WorldScriptParses) {
  vux::testsupport::TempDir dir;
  vux::testsupport::FixturePack pack(dir.path());
  vux::testsupport::WriteWorldScript(pack, "s1", Crlf(kWorldScript));
  std::string text;
  std::string error;
  // The script was written as "s1" but is asked for by its scenario path, so the mapping between
  // the two is tested as well.
  ASSERT_TRUE(vux::script_pack::ReadPackScript(pack.dir(), "data\\Scenario\\Scenario1\\Scenario1.lgc",
                                               vux::script_pack::kWorld, text, error))
      << error;
  vux::world_script_parse::Vocabulary vocabulary;
  ASSERT_TRUE(vux::world::ParseWorldScriptIds(vux::scripting_test::WorldVocabularyJson(), vocabulary, error));
  // Must follow ParseWorldScriptIds, which resets the whole vocabulary and would discard the slot.
  vocabulary.desire_slots.push_back({3, "Sunbathing"});
  auto script = std::make_unique<vux::world_script::WorldScript>();
  vux::world::WorldScriptConstruct(*script);
  EXPECT_NO_THROW(vux::world_script_parse::Parse(*script, text.data(), text.size(), vocabulary,
                                                 vux::script_program::GameMemory(), nullptr, nullptr));
  EXPECT_EQ(script->state_count, 2u);
  // Names are kept in the order the script declares its states, so the second declared state has
  // index 1.
  EXPECT_EQ(script->state_names[1], "STATE_RUNNING");
  vux::world::WorldScriptDestruct(*script);
}

}  // namespace
