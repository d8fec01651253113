#pragma once
// "GuestLogic" read by the real object-script parser: the vocabulary the
// guest scripts of the tests, the benchmark and the fuzz target are written
// in, a loader into the guest world's program, and a guest-shaped script in
// which every state's update runs the desire step and, while the guest
// stands, now and then a desire search or a stroll.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objects_testsupport/guest_fixtures.h"
#include "scripting/script_parse.h"
#include "scripting/script_program.h"
#include "scripting/script_vocabulary.h"
#include "scripting_testsupport/vocabularies.h"

namespace vux::object_test {

// States "S0" to "S69" are guest states 0 to 69, messages "MSG_0" to
// "MSG_107" message types 0 to 107; the engine's functions and values.
inline const script_program::Vocabulary& GuestLogicVocabulary() {
  static const script_program::Vocabulary vocabulary = [] {
    std::vector<script_program::VocabularyEntry> states;
    for (int s = 0; s < 70; ++s) states.push_back({s, "S" + std::to_string(s)});
    return testsupport::ObjectScriptVocabulary(std::move(states));
  }();
  return vocabulary;
}

// Replaces the guest world's "GuestLogic" with `text` (guests made afterwards
// run it). Throws script_program::ParseError; the states read before the
// error stay in the program.
inline void LoadGuestLogic(std::string_view text) {
  script::ScriptProgram& program = Records().program;
  script_program::Destroy(program, script_program::GameMemory());
  script_program::Construct(program);
  // The parser wants a blank after the last word.
  std::string copy(text);
  copy += " \n";
  script_program::Parse(program, copy.data(), copy.size(), GuestLogicVocabulary(), script_program::GameMemory());
}

// One block per guest state (55 of the program's 60). A standing guest
// searches one tick in fifty and strolls one in fifty ("RandDWORD50" draws 0
// to 49), so a resort of 1,500 runs about 30 searches a tick; the mover's
// arrival (22) makes it stand (12). `chooser` names the Switch's value
// instead: "Random50" is a truth value, true one time in fifty, and its false
// matches case 0, so that a standing guest searches 49 ticks in 50.
inline std::string GuestLogicScript(std::string_view chooser = "RandDWORD50") {
  static const char kHead[] = R"(
 OnUpdate
  Function UpdateDesires ;
  If ( Moving )
   Add Cash 0 ;
  Else
   Switch ( )";
  static const char kBody[] = R"( )
    Case 0:
     Function SearchDesire ;
    Case 1:
     Function WalkAlongPath ;
    Case 2:
     Function UpdateOpinions ;
    Case Default:
     Add Cash 0 ;
   End
  End
 End
 Message MSG_22 OnReceipt Function UpdateOpinions ; ChangeState S12 ; End End
End
)";
  std::string text;
  // The guest's states: 0, 1, 5, 12 to 19 and 21 to 64.
  for (int s = 0; s < 65; ++s) {
    if (s == 2 || s == 3 || s == 4 || (s > 5 && s < 12) || s == 20) continue;
    text += "State S" + std::to_string(s) + kHead;
    text += chooser;
    text += kBody;
  }
  return text;
}

}  // namespace vux::object_test
