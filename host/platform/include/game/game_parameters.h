#pragma once
// The game's tuning values from the pack document "rules/game_parameters.json",
// looked up by engine name: a type letter ('b', 'i', 'f', 's') followed by the
// member name in upper case ("iDAY_LENGTH_IN_SECONDS", "bSOUND_ENABLED").
#include <cstddef>
#include <cstdint>

namespace vux::game {

struct GameParameterEntry {
  char name[256] = {};          // engine name, NUL-terminated; its first letter is the type
  std::uint8_t bool_value = 0;  // 'b' entries
  std::int32_t int_value = 0;   // 'i' entries
  float float_value = 0;        // 'f' entries
  char* string_value = nullptr; // 's' entries: a 256-byte buffer; null for others
  GameParameterEntry* next = nullptr;
};

// A singly linked list of entries in document order.
struct GameParameters {
  GameParameterEntry* head = nullptr;
  GameParameterEntry* tail = nullptr;
};

}  // namespace vux::game

namespace vux::game_parameters_construct {

// Where entries come from and how a failed load ends the game.
struct Env {
  void* (*allocate)(std::size_t size) = nullptr;
  void (*release)(void* block) = nullptr;
  void (*fatal_error)(const char* format, ...) = nullptr;
};

// The game's own: the ordinary heap and vux::game::FatalError.
const Env& GameEnv();

// Appends one entry at the tail: the name copied (cut to 255 characters), the
// string copied into a fresh 256-byte buffer when given (cut to 255 bytes).
void Add(game::GameParameters& store, const char* name, std::uint8_t bool_value, int int_value,
         std::uint32_t float_bits, const char* string_value, const Env& env);
// Frees every entry and string buffer; the list is empty afterwards.
void Clear(game::GameParameters& store, const Env& env);

}  // namespace vux::game_parameters_construct

namespace vux::game::game_parameters {

// Makes the store at `storage` (room for a GameParameters) the context's
// current store, then loads "rules/game_parameters.json" of the selected pack
// (mod layer first). `legacy_path` is not used. On failure logs
// "game parameters: rules/game_parameters.json: <message>" and ends the game
// with FatalError("Cannot load rules/game_parameters.json (<message>).\r\n
// Import the game data again"); the messages are "cannot open", "invalid
// JSON" and those of FromJson.
GameParameters* Construct(void* storage, const char* legacy_path);
// Frees every entry; the context then has no current store.
void Destruct(void* storage);
void SetCurrent(GameParameters* store);
GameParameters* Current();

// The first entry whose engine name equals `name` byte for byte: stores its
// bool, int or string field (whatever its type) and returns true; false and
// `*out` unchanged when there is none.
bool GetBool(const void* store, std::uint8_t* out, const char* name);
bool GetInt(const void* store, int* out, const char* name);
bool GetString(const void* store, const char** out, const char* name);

}  // namespace vux::game::game_parameters
