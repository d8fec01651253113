#pragma once
// One parsed object script: up to 60 states, each with up to 30 message
// handlers and its entry, exit and update command lists. The program is fixed
// in size; its command lists are obtained through a Memory. Nothing in a
// program changes while it runs, so one program serves every object of a kind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "scripting/script_types.h"

namespace vux::script_program {
class IndexWriter;
}  // namespace vux::script_program

namespace vux::script {

inline constexpr std::uint32_t kMaxStates = 60;
inline constexpr std::uint32_t kMaxHandlers = 30;
// State ids below this are found through the program's index; others by a scan.
inline constexpr std::uint32_t kIndexedStateIds = 256;

// A state id or the state count: read as a plain value, written only through
// script_program's writers, which rebuild the program's state index with it.
template <class T>
class IndexedValue {
 public:
  constexpr operator T() const { return value_; }
  IndexedValue& operator=(const IndexedValue&) = delete;

 private:
  friend class script_program::IndexWriter;
  T value_;
};

struct ScriptState {
  IndexedValue<std::int32_t> id;  // state id of the vocabulary; kUnset while unused
  std::array<ScriptHandler, kMaxHandlers> handlers;
  std::uint32_t handler_count;
  ScriptCommand* on_entry;
  ScriptCommand* on_exit;
  ScriptCommand* on_update;
};

struct ScriptProgram {
  std::array<ScriptState, kMaxStates> states;
  IndexedValue<std::uint32_t> state_count;  // states at and beyond it are never visited
  // The states of each id in order, so that a look-up reads one state, not
  // every state before it (each one several cache lines): the first state of
  // an id below kIndexedStateIds and each state's next one of the same id,
  // as index + 1 (0: none). Rebuilt by every writer of an id or the count.
  std::array<std::uint8_t, kIndexedStateIds> first_of_id;
  std::array<std::uint8_t, kMaxStates> next_of_id;
};

}  // namespace vux::script

namespace vux::script_program {

// Where the parser obtains, and the release routines return, every node,
// payload, case record and literal. `allocate` returns storage of at least
// `bytes` bytes, or null when there is none.
struct Memory {
  void* (*allocate)(std::size_t bytes);
  void (*release)(void* storage);
};

// The game's Memory: global operator new and operator delete.
const Memory& GameMemory();

// Every state id and handler message kUnset, every list null, every count 0.
void Construct(script::ScriptProgram& program);
// Releases every list of all 60 states and resets heads and counts; the
// program can be parsed again.
void Destroy(script::ScriptProgram& program, const Memory& memory);
// The only writers of state ids and the state count; each keeps the state
// index. An index at or past kMaxStates writes nothing.
void SetStateId(script::ScriptProgram& program, std::uint32_t index, std::int32_t id);
void SetStateCount(script::ScriptProgram& program, std::uint32_t count);
// Releases every list without resetting anything (before the storage is freed).
void DestructStates(script::ScriptProgram& program, const Memory& memory);
// Releases what `command` owns (the rest of its list, its payload and the
// payload's literals, nested lists and cases) but not the node itself.
void FreeCommand(script::ScriptCommand& command, const Memory& memory);
// FreeCommand on the head, then the head itself; null does nothing.
void FreeList(script::ScriptCommand* head, const Memory& memory);

// The first difference between two programs in one line, empty when equal.
// Paths read like "state 0 (id 7)/Message[0]: message 3 vs 4".
std::string Diff(const script::ScriptProgram& a, const script::ScriptProgram& b);

// Commands of every list below the state count, nested lists included.
struct Counts {
  std::uint32_t total = 0;
  std::array<std::uint32_t, 16> by_kind{};  // kinds above 15 count only in the total
};
Counts Count(const script::ScriptProgram& program);

}  // namespace vux::script_program
