/*
 * Turns world-script text into states, message handlers and linked command lists, added to a
 * script that may already hold some. Parse builds a Parser, whose Run reads states; each state
 * reads its lists, and each command is appended to the list chosen by the open If or the current
 * selector. The word "End" closes an If, a list, a handler or a state, whichever is innermost.
 * Blocks and links are logged as they are made, so any exception undoes the whole parse and leaves
 * the script as it was.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "base/ascii.h"
#include "script_numbers.h"
#include "world_parser.h"

namespace vux::world_script_parse {

using namespace script;
using world_script::WorldScript;
using world_script::WorldScriptState;

namespace detail {

namespace {

constexpr const char* kEndsInside = "script ends inside a command";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void Fail(const std::string& reason) { throw ParseError(reason); }
void Fail(const char* reason, std::string_view word) { throw ParseError(reason + std::string(word)); }

Parser::Parser(WorldScript& script, std::string_view text, const Vocabulary& vocabulary, const Memory& memory,
               int (*beer_resolver)(const char*))
    : script_(script), text_(text), vocabulary_(vocabulary), memory_(memory), beer_resolver_(beer_resolver) {}

// ---- storage ----

void* Parser::Allocate(std::size_t bytes) {
  // Room for the block's entry first, so a block made is never lost; grown
  // by half again, as one more each time copies the list per command.
  if (blocks_.size() == blocks_.capacity()) blocks_.reserve(blocks_.size() + blocks_.size() / 2 + 16);
  void* block = memory_.allocate(bytes);
  if (block == nullptr) throw std::bad_alloc();
  // The zero fill is relied on: Text copies no terminator of its own.
  std::memset(block, 0, bytes);
  blocks_.push_back(block);
  return block;
}

// The extra byte stays zero from Allocate and ends the string.
char* Parser::Text(std::string_view text) {
  auto* copy = static_cast<char*>(Allocate(text.size() + 1));
  std::memcpy(copy, text.data(), text.size());
  return copy;
}

void Parser::Release(void* block) {
  if (block == nullptr) return;
  // Searched from the back, where recent blocks are. The block must leave the log before it is
  // released, or a later rollback would release it again.
  const auto found = std::find(blocks_.rbegin(), blocks_.rend(), block);
  // A reverse iterator's base points one element further on, so stepping once first gives the
  // forward iterator to the found block itself.
  if (found != blocks_.rend()) blocks_.erase(std::next(found).base());
  memory_.release(block);
}

void Parser::Rollback() {
  // Links are restored before any block is released, because a logged link may lie inside one of
  // those blocks. Going backwards puts the oldest value back last if a link was logged twice.
  for (auto link = links_.rbegin(); link != links_.rend(); ++link) *link->first = link->second;
  for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block) memory_.release(*block);
  links_.clear();
  blocks_.clear();
}

void Parser::Run(std::unordered_map<const void*, std::uint32_t>& flags) {
  // The copy covers names, counts and list heads. Nodes that earlier parses appended lie outside
  // it, so their links are restored by Rollback instead.
  const WorldScript saved = script_;
  try {
    ParseAll();
  } catch (const ParseError& failure) {
    Rollback();
    script_ = saved;
    // Throws the error anew with the offset reached, limited to the length of the text.
    throw ParseError(failure.what(), std::min(pos_, text_.size()));
  } catch (...) {
    // Other exceptions, such as running out of memory, undo the parse too and pass on unchanged.
    Rollback();
    script_ = saved;
    throw;
  }
  // Reached only on success, so the caller never gets flags keyed by blocks that have been
  // released.
  flags.swap(flags_);
}

// ---- words ----

bool Parser::SkipBlanks() {
  // One slash where a word could begin starts a comment that runs to the end of the line. Inside a
  // word a slash is an ordinary character, since Word stops only at a blank or a semicolon.
  while (pos_ < text_.size()) {
    if (IsBlank(text_[pos_])) {
      ++pos_;
    } else if (text_[pos_] == '/') {
      while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    } else {
      return true;
    }
  }
  return false;
}

// A semicolon is a word by itself, so "Flag3;" yields "Flag3" and then ";". Running out of text is
// an error here, which is how a missing "End" is caught.
std::string_view Parser::Word() {
  if (!SkipBlanks()) Fail(kEndsInside);
  const std::size_t start = pos_;
  if (text_[pos_] == ';') {
    ++pos_;
  } else {
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != ';') ++pos_;
  }
  return text_.substr(start, pos_ - start);
}

int Parser::IntWord() { return script_program::detail::ReadInt(Word()); }
float Parser::RealWord() { return script_program::detail::ReadReal(Word()); }

// ---- states and lists ----

void Parser::ParseAll() {
  while (SkipBlanks()) {
    if (Word() != "State") Fail("the world script must start with a State");
    ParseState();
  }
}

void Parser::ParseState() {
  if (script_.state_count >= world_script::kMaxStates) Fail("too many states");
  const std::string_view name = Word();
  // Only finished states are searched, including those from earlier parses into the same script.
  const auto names_end = script_.state_names.begin() + script_.state_count;
  // A second state of the same name would leave a nameless state behind and
  // send its commands elsewhere.
  if (std::find(script_.state_names.begin(), names_end, name) != names_end) {
    Fail("state declared twice in the world script: ", name);
  }
  // The state is filled in the slot just past the counted ones, and the count moves on only at its
  // "End". Until then the current index and the count are equal, which ParseHandler relies on.
  script_.current_state = script_.state_count;
  script_.state_names[script_.current_state] = std::string(name);
  WorldScriptState& state = script_.states[script_.current_state];
  // Sections may come in any order and may repeat; a second OnEntry appends to the same list.
  for (;;) {
    const std::string_view word = Word();
    if (word == "OnEntry") {
      ReadList(0);
    } else if (word == "OnExit") {
      ReadList(1);
    } else if (word == "OnUpdate") {
      ReadList(2);
    } else if (word == "Message") {
      if (state.handler_count >= world_script::kMaxHandlers) Fail("too many message handlers");
      ParseHandler();
    } else if (word == "End") {
      ++script_.state_count;
      return;
    } else {
      Fail("unrecognized command in a world script state: ", word);
    }
  }
}

void Parser::ParseHandler() {
  const std::string_view name = Word();
  const VocabularyEntry* entry = script_program::FindEntry(vocabulary_.messages, name, false);
  if (entry == nullptr) Fail("unrecognized message name in the world script: ", name);
  WorldScriptState& state = script_.states[script_.current_state];
  state.handlers[state.handler_count].message = entry->id;
  for (;;) {
    const std::string_view word = Word();
    if (word == "OnSend") {
      ReadList(4);
    } else if (word == "OnReceipt") {
      ReadList(3);
    } else if (word == "End") {
      // The count moves on only when the handler ends, so until then it is the index of the open
      // handler, which TargetList uses.
      ++script_.states[script_.state_count].handler_count;
      return;
    } else {
      Fail("unrecognized command in a world script message handler: ", word);
    }
  }
}

void Parser::ReadList(int selector) {
  script_.block_selector = selector;
  ReadCommands();
}

void Parser::ReadCommands() {
  for (;;) {
    const std::string_view word = Word();
    if (word == "End") return;
    ParseCommand(word);  // words that start no command are passed over
  }
}

ScriptCommand** Parser::TargetList() {
  // An open If takes precedence over the selector, and its else flag picks the branch.
  if (open_if_ != nullptr) return open_if_->else_flag != 0 ? &open_if_->else_list : &open_if_->then_list;
  WorldScriptState& state = script_.states[script_.current_state];
  switch (script_.block_selector) {
    case 0: return &state.on_entry;
    case 1: return &state.on_exit;
    case 2: return &state.on_update;
    case 3:
    case 4: {
      if (state.handler_count >= world_script::kMaxHandlers) Fail("too many message handlers");
      ScriptHandler& handler = state.handlers[state.handler_count];
      return script_.block_selector == 3 ? &handler.on_receipt : &handler.on_send;
    }
    default: Fail("command added to a list that does not exist");
  }
}

void Parser::Link(CommandKind kind, void* payload) {
  ScriptCommand** list = TargetList();
  auto* node = New<ScriptCommand>();
  node->kind = kind;
  node->payload = payload;
  const auto tail = tails_.find(list);
  // The remembered tail saves walking the list for each command. The first time a list is used
  // there is none, and the loop below walks past nodes already there.
  ScriptCommand** link = tail != tails_.end() ? tail->second : list;
  while (*link != nullptr) link = &(*link)->next;
  // Logged before the link is written, so if the log cannot grow the list is still untouched.
  links_.emplace_back(link, *link);
  *link = node;
  tails_[list] = &node->next;
}

// ---- operands ----

ScriptOperand Parser::Operand(std::string_view word) {
  // The vocabulary is tried first, so a name listed there wins over the prefixes below.
  if (const VocabularyEntry* e = script_program::FindEntry(vocabulary_.values, word, true)) {
    return ScriptOperand{static_cast<std::uint32_t>(e->id), nullptr};
  }
  if (!word.empty() && word.front() == '"') {
    std::string_view inner = word.substr(1);
    // Drops the closing quote, so "abc" in quotes is stored as the three letters alone.
    if (word.size() > 1) inner.remove_suffix(1);
    return ScriptOperand{kOperandText, Text(inner)};
  }
  static constexpr std::pair<std::string_view, std::uint32_t> kNumbered[] = {
      {"RandDWORD", kOperandRandDword}, {"Random", kOperandRandom}, {"Flag", kOperandFlag},
      {"Var", kOperandVar}, {"ScenarioObj", kOperandScenarioObj}};
  // The digits after the prefix become the payload: Flag12 gives the flag kind with 12.
  for (const auto& [prefix, kind] : kNumbered) {
    if (!word.starts_with(prefix)) continue;
    const std::int32_t number = script_program::detail::ReadInt(word.substr(prefix.size()));
    // Variables and objectives index fixed arrays of the World.
    if ((kind == kOperandVar && (number < 0 || number >= kScriptVariables)) ||
        (kind == kOperandScenarioObj && (number < 0 || number >= kObjectives))) {
      Fail("variable number out of range in the world script: ", word);
    }
    return Literal(kind, number);
  }
  static constexpr std::pair<std::string_view, std::uint32_t> kKeyed[] = {
      {"BeerActive", kOperandBeerActive}, {"DefaultBeer", kOperandDefaultBeer},
      {"BuildingCount", kOperandBuildingCount}, {"EventActive", kOperandEventActive}};
  for (const auto& [prefix, kind] : kKeyed) {
    // The rest of the word is kept as text and not looked up here.
    if (word.starts_with(prefix)) return ScriptOperand{kind, Text(word.substr(prefix.size()))};
  }
  // Only a leading digit makes a number, so a word starting with a sign or a point fails below
  // unless the vocabulary has it.
  if (!word.empty() && word.front() >= '0' && word.front() <= '9') {
    return Literal(kOperandNumber, script_program::detail::ReadReal(word));
  }
  Fail("unrecognized name in the world script: ", word);
}

// ---- If ----

void Parser::ParseIf() {
  // Parsing, comparing, counting and releasing all recurse once per nested If, so this limit also
  // bounds their stack use.
  if (depth_ >= kMaxNesting) Fail("If nested too deeply in the world script");
  // Added while the outer If is still the open one, so it lands in the enclosing list and not in
  // its own branch.
  auto* c = Add<IfCommand>(kIf);
  const std::size_t open = text_.find('(', pos_);
  // A missing opening bracket carries over into the second position, so one check covers both. The
  // condition ends at the first closing bracket and cannot contain brackets itself.
  const std::size_t close = open == std::string_view::npos ? open : text_.find(')', open);
  if (close == std::string_view::npos) Fail("unterminated If condition");
  pos_ = close + 1;
  ParseCondition(text_.substr(open + 1, close - open - 1), *c);
  // The outer If is kept on the stack and reopened afterwards, so commands after the inner "End"
  // go to the outer branch again.
  IfCommand* outer = open_if_;
  open_if_ = c;
  ++depth_;
  ReadCommands();
  --depth_;
  open_if_ = outer;
}

// Splits on spaces only, so operands and operator must be spaced apart: "Var3 >= 10" gives Var3,
// kGreaterEqual and 10, while "Var3>=10" would be a single word.
void Parser::ParseCondition(std::string_view condition, IfCommand& c) {
  std::string_view words[3];
  int count = 0;
  std::size_t i = 0;
  while (count < 3) {
    while (i < condition.size() && condition[i] == ' ') ++i;
    if (i >= condition.size()) break;
    const std::size_t start = i;
    while (i < condition.size() && condition[i] != ' ') ++i;
    words[count++] = condition.substr(start, i - start);
  }
  c.left = Operand(words[0]);
  // A single word stands alone as the condition. The absent right operand is marked by its kind,
  // and SameCondition then ignores the operator set here.
  if (count <= 1) {
    c.right.kind = kOperandNone;
    c.op = kAnd;
    return;
  }
  static constexpr std::pair<std::string_view, int> kOps[] = {
      {"&&", kAnd},       {"||", kOr},        {">", kGreater},         {"<", kLess},
      {"==", kEqual},     {"<=", kLessEqual}, {"=<", kLessEqual},      {">=", kGreaterEqual},
      {"=>", kGreaterEqual}, {"!=", kNotEqual}};
  const auto op = std::find_if(std::begin(kOps), std::end(kOps), [&](const auto& e) { return e.first == words[1]; });
  if (op == std::end(kOps)) Fail("unrecognized If operator in the world script: ", words[1]);
  c.op = op->second;
  c.right = Operand(words[2]);
}

}  // namespace detail

void Parse(WorldScript& script, const char* text, unsigned long length, const Vocabulary& vocabulary,
           const Memory& memory, int (*beer_resolver)(const char*), ParseDetails* details) {
  // Cleared up front, so after a failed parse the details are empty rather than left over from an
  // earlier one.
  if (details != nullptr) details->flags.clear();
  std::unordered_map<const void*, std::uint32_t> flags;
  detail::Parser(script, std::string_view(text, length), vocabulary, memory, beer_resolver).Run(flags);
  if (details != nullptr) details->flags.swap(flags);
}

}  // namespace vux::world_script_parse
