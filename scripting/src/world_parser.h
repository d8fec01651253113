#pragma once
// The world-script parser's working state. Every block it obtains and every
// list link it sets into storage that existed before the call is logged, so
// that a failed parse can put the program back exactly as it was.
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scripting/world_script.h"

namespace vux::world_script_parse::detail {

[[noreturn]] void Fail(const std::string& reason);
[[noreturn]] void Fail(const char* reason, std::string_view word);

class Parser {
 public:
  Parser(world_script::WorldScript& script, std::string_view text, const Vocabulary& vocabulary,
         const Memory& memory, int (*beer_resolver)(const char*));

  // Parses the whole text; on failure restores the program and rethrows.
  void Run(std::unordered_map<const void*, std::uint32_t>& flags);

 private:
  // Storage: blocks are logged until the parse succeeds.
  void* Allocate(std::size_t bytes);
  template <class T>
  T* New() {
    return new (Allocate(sizeof(T))) T{};
  }
  char* Text(std::string_view text);
  void Release(void* block);
  void Rollback();

  // Words.
  bool SkipBlanks();  // false at the end of the text
  std::string_view Word();
  int IntWord();
  float RealWord();

  // States and lists.
  void ParseAll();
  void ParseState();
  void ParseHandler();
  void ReadList(int selector);
  void ReadCommands();
  script::ScriptCommand** TargetList();
  template <class T>
  T* Add(script::CommandKind kind) {
    T* payload = New<T>();
    Link(kind, payload);
    return payload;
  }
  void Link(script::CommandKind kind, void* payload);

  // Operands.
  script::ScriptOperand Operand(std::string_view word);
  template <class T>
  script::ScriptOperand Literal(std::uint32_t kind, T value) {
    T* payload = New<T>();
    *payload = value;
    return script::ScriptOperand{kind, payload};
  }

  // Commands.
  bool ParseCommand(std::string_view word);
  void ParseIf();
  void ParseCondition(std::string_view condition, script::IfCommand& c);
  void ParseValueCommand(script::CommandKind kind);
  void ParseFunction();
  void ParseMessage();
  void ParseChangeState();
  void ParseSound();
  void ParseCreate();
  void ParseCreateScenery(script::CreateCommand& c);
  void ParseCreateGuest(script::CreateCommand& c);
  void ParseCreateBuilding(script::CreateCommand& c);
  void ParseTileLine(script::CommandKind kind);
  void ParseTextPair(script::CommandKind kind);
  void ParseShowMenu();
  void ParseArea();
  void ParseBoatPoint();
  void ParseBoatGate(script::CommandKind kind);
  void ParseBoatEvent();
  void ParseBoatGuests(script::BoatEventCommand& c);
  void ParseCircuitPoint();
  void ParseDisaster();
  std::int32_t ResolveBeer(std::string_view name);
  void ParseWeather();
  void ParseCamera();
  std::int32_t CatalogBeer(std::string_view name) const;

  world_script::WorldScript& script_;
  std::string_view text_;
  const Vocabulary& vocabulary_;
  const Memory& memory_;
  int (*beer_resolver_)(const char*);
  std::size_t pos_ = 0;
  script::IfCommand* open_if_ = nullptr;
  int depth_ = 0;
  std::vector<void*> blocks_;
  std::vector<std::pair<script::ScriptCommand**, script::ScriptCommand*>> links_;
  std::unordered_map<script::ScriptCommand**, script::ScriptCommand**> tails_;
  std::unordered_map<const void*, std::uint32_t> flags_;
};

}  // namespace vux::world_script_parse::detail
