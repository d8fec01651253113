#pragma once
// The object-script text format: "State <name> ... End" blocks holding
// OnEntry/OnExit/OnUpdate command lists and "Message <name>" handlers with
// OnReceipt/OnSend lists. Every name is resolved against the vocabulary here,
// so the runtime works with numbers only.
#include <cstddef>
#include <stdexcept>
#include <string>

#include "scripting/script_program.h"
#include "scripting/script_vocabulary.h"

namespace vux::script_program {

// Thrown on the first error; what() is the reason, for example "too many
// states", "unrecognized If operator: >=10" or "script ends inside a command".
class ParseError : public std::runtime_error {
 public:
  explicit ParseError(const std::string& reason, std::size_t offset = 0)
      : std::runtime_error(reason), offset_(offset) {}
  // Where the parse stopped, as a byte offset into the text: just behind the
  // word it could not take, so that its line can be named.
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

// The deepest nesting of If and Switch blocks a script may use.
inline constexpr int kMaxNesting = 64;

// Parses the first `length` bytes of `text` and appends its states to the
// program. The text must end with a blank after its last word. Throws
// ParseError (or std::bad_alloc when `memory` has no storage); the commands
// built before the error stay in the program and are released with Destroy.
// Errors: "unrecognized top-level command in the object script: ", "too many
// states", "unrecognized state name: ", "unrecognized command in a state: ",
// "too many message handlers in one state", "unrecognized message name: ",
// "unrecognized command in a message handler: ", "unrecognized command: ",
// "unrecognized function in the object script: ", "unrecognized message for
// SendMessage: ", "unrecognized command after a message: ", "unrecognized
// ChangeState option: ", "unrecognized animation command: ", "unrecognized If
// operator: ", "Else without If", "Case without ':' in ", "Case outside a
// Switch", "Switch without a Case", "unrecognized name in the object script: ",
// "If or Switch nested too deeply", "script ends inside a command" (a trailing
// ": " or " in " is followed by the offending word).
void Parse(script::ScriptProgram& program, const char* text, unsigned long length, const Vocabulary& vocabulary,
           const Memory& memory);

}  // namespace vux::script_program
