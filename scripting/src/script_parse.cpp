/*
 * Turns the text of an object script into a ScriptProgram of states, message handlers and linked
 * command lists. The parser is recursive descent over a private copy of the text: Word supplies
 * the next word, ParseState and ParseHandler open blocks, and ReadCommands feeds ParseCommand
 * until the block's End. Where a new command goes is not passed as an argument; TargetList works
 * it out from block_ and the currently open If and Switch, so these must be set and restored
 * around each nested read. Errors are thrown as ParseError and leave the program partly filled.
 */
#include "scripting/script_parse.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "script_alloc.h"
#include "script_numbers.h"

namespace vux::script_program {
namespace {

using namespace script;
using detail::CopyText;
using detail::NewRecord;

constexpr const char* kEndsInside = "script ends inside a command";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

[[noreturn]] void Fail(const std::string& reason) { throw ParseError(reason); }
[[noreturn]] void Fail(const char* reason, std::string_view word) { throw ParseError(reason + std::string(word)); }

enum class Block { kEntry, kExit, kUpdate, kReceipt, kSend };

class Parser {
 public:
  Parser(ScriptProgram& program, const char* text, unsigned long length, const Vocabulary& vocabulary,
         const Memory& memory)
      : program_(program), vocabulary_(vocabulary), memory_(memory), length_(length) {
    // The byte after the text is always '.', so a last word not followed by
    // a blank runs past the end; the final ';' stops every scan.
    buffer_.reserve(length + 5);
    // The copy is complete once the constructor ends. Word and BracketText return views into
    // buffer_, so changing it later would leave them dangling.
    buffer_.append(text, length);
    buffer_ += ".\n\n;";
  }

  void Run() {
    try {
      ParseAll();
    } catch (const ParseError& failure) {
      // Adds the position to the error. It is clamped because SkipBlanks can run into the appended
      // tail, for instance when a comment on the last line has no line break.
      throw ParseError(failure.what(), std::min<std::size_t>(pos_, length_));
    }
  }

 private:
  void ParseAll() {
    for (;;) {
      SkipBlanks();
      if (pos_ >= length_) return;
      const std::string_view word = Word();
      if (word != "State") Fail("unrecognized top-level command in the object script: ", word);
      ParseState();
    }
  }

  // ---- words ----
  void SkipBlanks() {
    // A single '/' opens a comment up to the end of the line, but only where a word could start;
    // inside a word it is an ordinary character.
    while (pos_ < buffer_.size()) {
      if (IsBlank(buffer_[pos_])) {
        ++pos_;
      } else if (buffer_[pos_] == '/') {
        while (pos_ < buffer_.size() && buffer_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  // A ';' is a word by itself and also ends the word before it, so "5;" yields "5" and then ";". A
  // word that touches the end of the text takes in the appended '.', which puts end beyond length_
  // and raises the error.
  std::string_view Word() {
    SkipBlanks();
    const std::size_t start = pos_;
    std::size_t end = start;
    if (end < buffer_.size() && buffer_[end] == ';') {
      ++end;
    } else {
      while (end < buffer_.size() && !IsBlank(buffer_[end]) && buffer_[end] != ';') ++end;
    }
    if (end > length_ || end == start) Fail(kEndsInside);
    pos_ = end;
    return std::string_view(buffer_).substr(start, end - start);
  }

  // From the first '(' up to and including the next ')'.
  std::string_view BracketText() {
    const std::string_view text = std::string_view(buffer_).substr(0, length_);
    const std::size_t open = text.find('(', pos_);
    if (open == std::string_view::npos) Fail(kEndsInside);
    const std::size_t close = text.find(')', open);
    if (close == std::string_view::npos) Fail(kEndsInside);
    pos_ = close + 1;
    return text.substr(open, close - open + 1);
  }

  // ---- states and handlers ----
  void ParseState() {
    if (program_.state_count >= kMaxStates) Fail("too many states");
    const std::string_view name = Word();
    const VocabularyEntry* entry = FindEntry(vocabulary_.states, name, false);
    if (entry == nullptr) Fail("unrecognized state name: ", name);
    // The state is built in the slot just past state_count and counted only at its End, so
    // TargetList finds it at states[state_count] meanwhile. ParseHandler uses handler_count in the
    // same way.
    SetStateId(program_, program_.state_count, entry->id);
    ScriptState& state = program_.states[program_.state_count];
    for (;;) {
      const std::string_view word = Word();
      if (word == "OnEntry") {
        ReadList(Block::kEntry);
      } else if (word == "OnExit") {
        ReadList(Block::kExit);
      } else if (word == "OnUpdate") {
        ReadList(Block::kUpdate);
      } else if (word == "Message") {
        ParseHandler(state);
      } else if (word == "End") {
        SetStateCount(program_, program_.state_count + 1);
        return;
      } else {
        Fail("unrecognized command in a state: ", word);
      }
    }
  }

  void ParseHandler(ScriptState& state) {
    if (state.handler_count >= kMaxHandlers) Fail("too many message handlers in one state");
    const std::string_view name = Word();
    const VocabularyEntry* entry = FindEntry(vocabulary_.messages, name, false);
    if (entry == nullptr) Fail("unrecognized message name: ", name);
    state.handlers[state.handler_count].message = entry->id;
    for (;;) {
      const std::string_view word = Word();
      if (word == "OnSend") {
        ReadList(Block::kSend);
      } else if (word == "OnReceipt") {
        ReadList(Block::kReceipt);
      } else if (word == "End") {
        ++state.handler_count;
        return;
      } else {
        Fail("unrecognized command in a message handler: ", word);
      }
    }
  }

  void ReadList(Block block) {
    block_ = block;
    ReadCommands();
  }

  // End closes just this list: a nested If or Switch consumes its own End through the recursive
  // call. Else and Case do not end a list; they only redirect where the following commands go.
  void ReadCommands() {
    for (;;) {
      const std::string_view word = Word();
      if (word == "End") return;
      ParseCommand(word);
    }
  }

  // ---- placement ----
  ScriptCommand** TargetList() {
    // The innermost open construct receives the command. For a Switch inside an If, innermost_if_
    // is false and commands go to the latest Case; after the Switch's End the flag is true again
    // and they return to the If. With neither open, block_ selects a list of the state or handler
    // being built.
    if (current_switch_ != nullptr && !innermost_if_) {
      SwitchCase* last = last_case_[current_switch_];
      if (last == nullptr) Fail("Switch without a Case");
      return &last->body;
    }
    if (current_if_ != nullptr) return current_if_->else_flag != 0 ? &current_if_->else_list : &current_if_->then_list;
    if (program_.state_count >= kMaxStates) Fail("too many states");
    ScriptState& state = program_.states[program_.state_count];
    switch (block_) {
      case Block::kEntry: return &state.on_entry;
      case Block::kExit: return &state.on_exit;
      case Block::kUpdate: return &state.on_update;
      default: break;
    }
    if (state.handler_count >= kMaxHandlers) Fail("too many message handlers in one state");
    ScriptHandler& handler = state.handlers[state.handler_count];
    return block_ == Block::kReceipt ? &handler.on_receipt : &handler.on_send;
  }

  // Links a new command with a zero-filled payload at the end of the list the
  // placement rule selects; its fields are filled afterwards, so whatever an
  // error leaves behind is owned by the program.
  template <class T>
  T* Add(CommandKind kind) {
    // The list is chosen before anything is allocated, so a placement error leaves no unowned
    // record.
    ScriptCommand** list = TargetList();
    auto* node = NewRecord<ScriptCommand>(memory_);
    auto* payload = NewRecord<T>(memory_);
    node->kind = kind;
    node->payload = payload;
    auto tail = tails_.find(list);
    ScriptCommand** link = tail != tails_.end() ? tail->second : list;
    while (*link != nullptr) link = &(*link)->next;
    *link = node;
    // Remembers the link after the new node, so the next command for this list is appended without
    // walking it from the head. Reopening a block such as OnEntry therefore appends to its list.
    tails_[list] = &node->next;
    return payload;
  }

  // ---- commands ----
  void ParseCommand(std::string_view word) {
    if (word == "Function") return ParseFunction();
    if (word == "Message") return ParseMessage();
    if (word == "ChangeState") return ParseChangeState();
    if (word == "PlayAnimation") return ParseAnimation();
    if (word == "If") return ParseIf();
    if (word == "Else") {
      if (current_if_ == nullptr) Fail("Else without If");
      // Else creates no command. The flag makes TargetList switch from then_list to else_list for
      // the rest of this If.
      current_if_->else_flag = 1;
      return;
    }
    if (word == "Switch") return ParseSwitch();
    if (word == "Case") return ParseCase();
    if (word == "PlaySound") return ParseSound();
    static constexpr std::pair<std::string_view, CommandKind> kValueCommands[] = {
        {"Add", kAdd}, {"Minus", kMinus}, {"Divide", kDivide}, {"Multiply", kMultiply}, {"Set", kSet}};
    for (const auto& [name, kind] : kValueCommands) {
      if (word == name) return ParseValueCommand(kind);
    }
    Fail("unrecognized command: ", word);
  }

  void ParseFunction() {
    const std::string_view name = Word();
    const VocabularyEntry* entry = FindEntry(vocabulary_.functions, name, true);
    if (entry == nullptr) Fail("unrecognized function in the object script: ", name);
    Add<FunctionCommand>(kFunction)->function = entry->id;
    // Takes the word that closes the command, normally ';'. Left unread, it would reach
    // ParseCommand as an unknown command.
    Word();
  }

  void ParseMessage() {
    const std::string_view name = Word();
    const VocabularyEntry* entry = FindEntry(vocabulary_.messages, name, false);
    if (entry == nullptr) Fail("unrecognized message for SendMessage: ", name);
    auto* m = Add<MessageCommand>(kMessage);
    m->message = entry->id;
    // RunMessage recognizes absent options by kOperandNone, so the mark must be set before the
    // options are read.
    m->float_data.kind = m->state.kind = m->send_from.kind = kOperandNone;
    SetOperand(m->receiver, Word());
    SetOperand(m->data, Word());
    SetOperand(m->flags, Word());
    for (;;) {
      const std::string_view option = Word();
      if (option == ";") return;
      if (option == "Time") {
        m->time = detail::ReadReal(Word());
      } else if (option == "MaxTime") {
        m->max_time = detail::ReadReal(Word());
      } else if (option == "State") {
        SetOperand(m->state, Word());
      } else if (option == "SendFrom") {
        SetOperand(m->send_from, Word());
      } else if (option == "FloatData") {
        SetOperand(m->float_data, Word());
      } else {
        Fail("unrecognized command after a message: ", option);
      }
    }
  }

  void ParseChangeState() {
    const VocabularyEntry* entry = FindEntry(vocabulary_.states, Word(), false);
    auto* c = Add<ChangeStateCommand>(kChangeState);
    // An unknown state name is stored as 0 here instead of raising an error, unlike an unknown
    // message name in ParseMessage.
    c->state = entry != nullptr ? entry->id : 0;
    const std::string_view option = Word();
    if (option == ";") return;
    if (option != "Time") Fail("unrecognized ChangeState option: ", option);
    c->time = detail::ReadReal(Word());
    Word();
  }

  void ParseAnimation() {
    const std::string_view name = Word();
    auto* a = Add<AnimationCommand>(kPlayAnimation);
    // Set explicitly because RunAnimation sends an end message for every value other than
    // kNoEndMessage.
    a->end_message = kNoEndMessage;
    a->name = CopyText(memory_, name);
    for (;;) {
      const std::string_view option = Word();
      if (option == ";") return;
      if (option == "Finish") {
        // The new copy is made before the old one is released, so a failure in between leaves
        // finish_name valid. With a repeated Finish the last one counts.
        char* finish = CopyText(memory_, Word());
        detail::ReleaseIf(memory_, a->finish_name);
        a->finish_name = finish;
      } else if (option == "MaxTime") {
        a->max_time = detail::ReadReal(Word());
      } else if (option == "Reverse") {
        a->reverse = 1;
      } else if (option == "NotLooped") {
        a->not_looped = 1;
      } else if (option == "ExitState") {
        // An unknown name leaves the field as it was: with exit_state still 0, RunAnimation treats
        // it as no exit state.
        if (const VocabularyEntry* e = FindEntry(vocabulary_.states, Word(), false)) a->exit_state = e->id;
      } else if (option == "EndMessage") {
        if (const VocabularyEntry* e = FindEntry(vocabulary_.messages, Word(), false)) a->end_message = e->id;
      } else {
        Fail("unrecognized animation command: ", option);
      }
    }
  }

  void EnterNesting() {
    // Each level recurses in the parser and later in the interpreter.
    if (depth_ >= kMaxNesting) Fail("If or Switch nested too deeply");
    // Lowered again at the end of ParseIf and ParseSwitch. An error skips that, which does no harm
    // because it ends the parse.
    ++depth_;
  }

  void ParseIf() {
    EnterNesting();
    const std::string_view bracket = BracketText();
    // Add must come before current_if_ changes, so that the If itself lands in the enclosing list
    // and only its body goes into its own lists. The former If and flag are put back after the
    // matching End.
    auto* c = Add<IfCommand>(kIf);
    ParseCondition(bracket, *c);
    if_stack_.push_back(current_if_);
    current_if_ = c;
    const bool saved_flag = innermost_if_;
    innermost_if_ = true;
    ReadCommands();
    innermost_if_ = saved_flag;
    current_if_ = if_stack_.back();
    if_stack_.pop_back();
    --depth_;
  }

  // Inside a bracket only spaces separate; a tab or line break would become part of an operand or
  // operator.
  static std::size_t SkipSpaces(std::string_view text, std::size_t i) {
    while (i < text.size() && text[i] == ' ') ++i;
    return i;
  }

  // The run from `i` up to a space or ')'.
  static std::string_view OperandRun(std::string_view text, std::size_t& i) {
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != ')') ++i;
    return text.substr(start, i - start);
  }

  // For "(x < 5)" the scan starts after '(', takes "x", then "<" up to the next space, then "5" up
  // to ')'. The operator needs spaces around it: "(x<5)" is read as the single operand "x<5". A
  // bare "(x)" leaves the right side kOperandNone, which makes the interpreter test x for truth.
  void ParseCondition(std::string_view bracket, IfCommand& c) {
    std::size_t i = SkipSpaces(bracket, 1);
    SetOperand(c.left, OperandRun(bracket, i));
    i = SkipSpaces(bracket, i);
    if (i < bracket.size() && bracket[i] == ')') {
      c.right.kind = kOperandNone;
      c.op = kAnd;
      return;
    }
    const std::size_t start = i;
    while (i < bracket.size() && bracket[i] != ' ') ++i;
    const std::string_view op = bracket.substr(start, i - start);
    // Reaching the end of the bracket means no space followed the operator, as in "(x <)", and is
    // treated as unrecognized.
    const int code = i < bracket.size() ? OperatorCode(op) : -1;
    if (code < 0) Fail("unrecognized If operator: ", op);
    c.op = code;
    i = SkipSpaces(bracket, i);
    SetOperand(c.right, OperandRun(bracket, i));
  }

  static int OperatorCode(std::string_view op) {
    static constexpr std::pair<std::string_view, int> kOps[] = {
        {"<", kLess},       {">", kGreater},       {"&&", kAnd},          {"||", kOr},      {"==", kEqual},
        {"<=", kLessEqual}, {"=<", kLessEqual},    {">=", kGreaterEqual}, {"=>", kGreaterEqual},
        {"!=", kNotEqual}};
    for (const auto& [text, code] : kOps) {
      if (op == text) return code;
    }
    return -1;
  }

  void ParseSwitch() {
    EnterNesting();
    const std::string_view bracket = BracketText();
    auto* s = Add<SwitchCommand>(kSwitch);
    std::size_t i = SkipSpaces(bracket, 1);
    SetOperand(s->value, OperandRun(bracket, i));
    const bool saved_flag = innermost_if_;
    SwitchCommand* saved_switch = current_switch_;
    // While the Switch is read, its cases take precedence over an If around it. Both fields are
    // changed only after Add, so the Switch command itself still goes into the enclosing list.
    innermost_if_ = false;
    current_switch_ = s;
    ReadCommands();
    // The enclosing Switch (if any) takes its further Case lines again.
    current_switch_ = saved_switch;
    innermost_if_ = saved_flag;
    --depth_;
  }

  // The value and its colon form one word, as in "Case 2:". A Case has no End of its own: its body
  // runs until the next Case or the Switch's End. Cases are linked in script order, which matters
  // because RunSwitch takes the first match.
  void ParseCase() {
    const std::string_view word = Word();
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) Fail("Case without ':' in ", word);
    if (current_switch_ == nullptr) Fail("Case outside a Switch");
    auto* c = NewRecord<SwitchCase>(memory_);
    SwitchCase*& last = last_case_[current_switch_];
    (last != nullptr ? last->next : current_switch_->first_case) = c;
    last = c;
    SetOperand(c->value, word.substr(0, colon));
  }

  void ParseValueCommand(CommandKind kind) {
    auto* v = Add<ValueCommand>(kind);
    SetOperand(v->target, Word());
    SetOperand(v->source, Word());
    Word();
  }

  void ParseSound() {
    const std::string_view name = Word();
    auto* sound = Add<SoundCommand>(kPlaySound);  // linked before the copy exists, so an error cannot leak it
    sound->name = CopyText(memory_, name);
    Word();
  }

  // ---- operands ----
  // Resolves `word` and stores it in `operand`, releasing a literal it held.
  void SetOperand(ScriptOperand& operand, std::string_view word) {
    // Resolving comes first: if it throws, the operand still holds its former literal and the
    // program still owns it.
    const ScriptOperand resolved = Resolve(word);
    if (operand.payload != nullptr) memory_.release(operand.payload);
    operand = resolved;
  }

  template <class T>
  ScriptOperand Literal(std::uint32_t kind, T value) {
    // The operand owns this allocation. T must fit the kind, since AnswerLiteralOperand reads the
    // payload back as float for kOperandNumber and as std::int32_t for the two random kinds.
    auto* payload = static_cast<T*>(detail::AllocateZeroed(memory_, sizeof(T)));
    *payload = value;
    return ScriptOperand{kind, payload};
  }

  // The vocabulary is asked first, so a listed name wins over the prefixes below. "RandDWORD10"
  // stores the bound 10 and "Random4" stores 4; without digits the bound is 0. Numbers must begin
  // with a digit or '-', so ".5" is refused. Words end at blanks, so quoted text cannot contain
  // one.
  ScriptOperand Resolve(std::string_view word) {
    if (const VocabularyEntry* e = FindEntry(vocabulary_.values, word, true)) {
      return ScriptOperand{static_cast<std::uint32_t>(e->id), nullptr};
    }
    if (!word.empty() && word.front() == '"') {
      std::string_view inner = word.substr(1);
      if (word.size() > 1) inner.remove_suffix(1);
      return ScriptOperand{kOperandText, CopyText(memory_, inner)};
    }
    if (word.starts_with("RandDWORD")) return Literal(kOperandRandDword, detail::ReadInt(word.substr(9)));
    if (word.starts_with("Random")) return Literal(kOperandRandom, detail::ReadInt(word.substr(6)));
    if (word.starts_with("STATE_")) {
      const VocabularyEntry* e = FindEntry(vocabulary_.states, word, false);
      if (e == nullptr) Fail("unrecognized state name: ", word);
      return Literal(kOperandNumber, static_cast<float>(e->id));
    }
    if (!word.empty() && (word.front() == '-' || (word.front() >= '0' && word.front() <= '9'))) {
      return Literal(kOperandNumber, detail::ReadReal(word));
    }
    Fail("unrecognized name in the object script: ", word);
  }

  ScriptProgram& program_;
  const Vocabulary& vocabulary_;
  const Memory& memory_;
  std::string buffer_;
  std::size_t length_;
  std::size_t pos_ = 0;
  Block block_ = Block::kEntry;
  // Innermost open If. It stays set while a Switch inside that If is read, which is why
  // innermost_if_ is needed to tell which of the two is nearer.
  IfCommand* current_if_ = nullptr;
  std::vector<IfCommand*> if_stack_;
  SwitchCommand* current_switch_ = nullptr;
  bool innermost_if_ = false;
  int depth_ = 0;
  // Keyed by the address of a list's head pointer, so states, handlers and command records must
  // not move during a parse.
  std::map<ScriptCommand**, ScriptCommand**> tails_;
  // Kept per Switch, so an outer Switch goes on from its own last Case after a nested one has
  // ended.
  std::map<SwitchCommand*, SwitchCase*> last_case_;
};

}  // namespace

// The text is copied by length and needs no terminating zero. On an error the ParseError reaches
// the caller, and program keeps the records linked so far.
void Parse(ScriptProgram& program, const char* text, unsigned long length, const Vocabulary& vocabulary,
           const Memory& memory) {
  Parser(program, text, length, vocabulary, memory).Run();
}

}  // namespace vux::script_program
