/*
 * Loads the game's parameters from a JSON document into a linked list and answers lookups by name.
 * Construct makes the store current, then Load reads and parses the file and passes it to
 * FromJson, which checks every member before Add appends the first one. Any load error goes to
 * FatalError. The getters share one linear search, and Destruct releases the list through the same
 * allocator pair that built it.
 */
#include "game/game_parameters.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "base/json_text.h"
#include "base/log.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_parameters_json.h"

namespace vux::game_parameters_construct {
namespace {

test::CallCounter g_calls("GameParameters.calls");

// Relaxed order is enough, as the count publishes no other data.
void Count() { g_calls.calls.fetch_add(1, std::memory_order_relaxed); }

void* HeapAllocate(std::size_t size) { return std::malloc(size); }
void HeapRelease(void* block) { std::free(block); }

// One JSON member after conversion. The name is a type letter plus the uppercase key, and only the
// value field of that type is filled: "max_hp": 20 becomes name "iMAX_HP" with int_value 20, the
// rest staying at their defaults.
struct Parsed {
  std::string name;
  std::uint8_t bool_value = 0;
  int int_value = 0;
  std::uint32_t float_bits = 0;
  bool has_string = false;
  std::string string_value;
};

// Includes the terminator, so a string value or a prefixed name may have at most 255 bytes.
constexpr std::size_t kSlotBytes = 256;

// The typed value of one member; false with the message when it has none.
bool ReadValue(const std::string& key, const nlohmann::json& value, Parsed& out, std::string& error) {
  if (value.is_boolean()) {
    out.name = "b";
    out.bool_value = value.get<bool>() ? 1 : 0;
  } else if (value.is_number_integer()) {
    // The unsigned case is compared unsigned: read as int64, 18446744073709551615 would turn into
    // -1 and pass. 2147483647 and -2147483648 fit; 2147483648 does not.
    const bool fits = value.is_number_unsigned()
                          ? value.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                          : value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (!fits) {
      error = "parameter '" + key + "' does not fit an integer";
      return false;
    }
    out.name = "i";
    out.int_value = static_cast<int>(value.get<std::int64_t>());
  } else if (value.is_string()) {
    // Checked here because Add copies with snprintf, which would cut a longer string silently.
    if (value.get_ref<const std::string&>().size() > kSlotBytes - 1) {
      error = "string of parameter '" + key + "' does not fit the engine's value slot";
      return false;
    }
    out.name = "s";
    out.has_string = true;
    out.string_value = value.get<std::string>();
  } else if (value.is_number_float()) {
    // The spelling in the document decides the type: 1 is an integer and gets "i", 1.0 is a float
    // and gets "f", so the two are found under different names.
    out.name = "f";
    const float number = static_cast<float>(value.get<double>());
    std::memcpy(&out.float_bits, &number, sizeof number);
  } else {
    error = "parameter '" + key + "' is not a boolean, integer, float or string";
    return false;
  }
  return true;
}

// Must run after ReadValue, as it appends to the type letter already in out.name: "b" with key
// "show_2d" gives "bSHOW_2D". Digits and underscores pass unchanged.
bool AppendEngineName(const std::string& key, Parsed& out, std::string& error) {
  for (char c : key) {
    const bool lower = c >= 'a' && c <= 'z';
    if (!lower && !(c >= '0' && c <= '9') && c != '_') {
      error = "parameter name '" + key + "' is not lowercase snake_case";
      return false;
    }
    out.name.push_back(lower ? static_cast<char>(c - 'a' + 'A') : c);
  }
  // An empty key passes the loop above and is refused here. The size counts the type letter, so a
  // key may have 254 characters at most.
  if (key.empty() || out.name.size() > kSlotBytes - 1) {
    error = "parameter name '" + key + "' does not fit the engine's name slot";
    return false;
  }
  return true;
}

// FromJson relies on this check before it indexes "parameters" on a const document, where a
// missing key is undefined behaviour. A version written as 1.0 is refused, since it is not an
// integer.
bool IsDocument(const nlohmann::json& document) {
  if (!document.is_object()) return false;
  const auto format = document.find("format");
  if (format == document.end() || !format->is_string() || *format != "vux.game_parameters") return false;
  const auto version = document.find("version");
  if (version == document.end() || !version->is_number_integer() || version->get<std::int64_t>() != 1) return false;
  const auto parameters = document.find("parameters");
  return parameters != document.end() && parameters->is_object();
}

}  // namespace

const Env& GameEnv() {
  static const Env env{HeapAllocate, HeapRelease, game::FatalError};
  return env;
}

// Copies the name and the string, so the caller's buffers may go away afterwards. The entry
// belongs to the store until Clear, which must get an Env whose release matches this allocate.
void Add(game::GameParameters& store, const char* name, std::uint8_t bool_value, int int_value,
         std::uint32_t float_bits, const char* string_value, const Env& env) {
  Count();
  auto* entry = new (env.allocate(sizeof(game::GameParameterEntry))) game::GameParameterEntry;
  std::snprintf(entry->name, sizeof entry->name, "%s", name);
  entry->bool_value = bool_value;
  entry->int_value = int_value;
  std::memcpy(&entry->float_value, &float_bits, sizeof float_bits);
  if (string_value != nullptr) {
    entry->string_value = static_cast<char*>(env.allocate(kSlotBytes));
    std::snprintf(entry->string_value, kSlotBytes, "%s", string_value);
  }
  // Appending keeps the order of the Add calls. As the search stops at the first match, an earlier
  // entry hides a later one of the same name.
  if (store.tail != nullptr) store.tail->next = entry;
  else store.head = entry;
  store.tail = entry;
}

void Clear(game::GameParameters& store, const Env& env) {
  Count();
  for (game::GameParameterEntry* entry = store.head; entry != nullptr;) {
    // Read before the release, since the entry's memory is gone after it.
    game::GameParameterEntry* next = entry->next;
    if (entry->string_value != nullptr) env.release(entry->string_value);
    entry->~GameParameterEntry();
    env.release(entry);
    entry = next;
  }
  // Without this reset the next Add would link its entry to a freed tail. It also makes a second
  // Clear harmless.
  store.head = store.tail = nullptr;
}

bool FromJson(game::GameParameters& store, const nlohmann::json& document, const Env& env, std::string& error) {
  Count();
  // Runs before any check, so a failed load leaves an empty store and not the previous values.
  Clear(store, env);
  if (!IsDocument(document)) {
    error = "not an vux.game_parameters version 1 document";
    return false;
  }
  // Collected first and added only when all members have passed, so one bad member cannot leave a
  // half-filled store.
  std::vector<Parsed> parsed;
  for (const auto& [key, value] : document["parameters"].items()) {
    Parsed entry;
    if (!ReadValue(key, value, entry, error) || !AppendEngineName(key, entry, error)) return false;
    parsed.push_back(std::move(entry));
  }
  for (const Parsed& entry : parsed) {
    Add(store, entry.name.c_str(), entry.bool_value, entry.int_value, entry.float_bits,
        entry.has_string ? entry.string_value.c_str() : nullptr, env);
  }
  return true;
}

}  // namespace vux::game_parameters_construct

namespace vux::game::game_parameters {
namespace {

using game_parameters_construct::Count;

constexpr const char* kDocument = "rules/game_parameters.json";

bool Load(GameParameters& store, std::string& error) {
  const std::filesystem::path file = pack_path::Resolve(pack_path::Selected(), kDocument);
  // The messages go inside "Cannot load rules/game_parameters.json (...)":
  // only a failure to read names the file, as its resolved path may be the
  // mod layer's.
  std::string text;
  if (!os::ReadRegularFile(file, os::kDocumentLimit, text, error)) return false;
  nlohmann::json document;
  std::string where;
  if (!json_text::Parse(text, document, where)) {
    error = "invalid JSON (" + where + ")";
    return false;
  }
  return game_parameters_construct::FromJson(store, document, game_parameters_construct::GameEnv(), error);
}

// Matches the full stored name, type letter and case included: "iMAX_HP" is found, "max_hp" is
// not. A null store or name is a plain miss.
const GameParameterEntry* Find(const void* store, const char* name) {
  Count();
  if (store == nullptr || name == nullptr) return nullptr;
  for (const GameParameterEntry* entry = static_cast<const GameParameters*>(store)->head; entry != nullptr;
       entry = entry->next) {
    if (std::strcmp(entry->name, name) == 0) return entry;
  }
  return nullptr;
}

}  // namespace

GameParameters* Construct(void* storage, const char*) {
  Count();
  auto* store = new (storage) GameParameters;
  // Done before loading, so Current() already returns this store while the file is read and when
  // FatalError runs.
  SetCurrent(store);
  std::string error;
  if (!Load(*store, error)) {
    log::Write("game parameters: %s: %s", kDocument, error.c_str());
    FatalError("Cannot load %s (%s).\r\nImport the game data again", kDocument, error.c_str());
  }
  return store;
}

// Frees the entries but not the storage, which came from the caller of Construct.
void Destruct(void* storage) {
  Count();
  auto* store = static_cast<GameParameters*>(storage);
  game_parameters_construct::Clear(*store, game_parameters_construct::GameEnv());
  SetCurrent(nullptr);
}

void SetCurrent(GameParameters* store) {
  Count();
  GetContext().game_parameters = store;
}

GameParameters* Current() {
  Count();
  return GetContext().game_parameters;
}

// The stored type is not checked; the type letter in the name has to select the right getter. On a
// miss *out stays untouched, so a caller can preset a fallback.
bool GetBool(const void* store, std::uint8_t* out, const char* name) {
  const GameParameterEntry* entry = Find(store, name);
  if (entry == nullptr) return false;
  *out = entry->bool_value;
  return true;
}

bool GetInt(const void* store, int* out, const char* name) {
  const GameParameterEntry* entry = Find(store, name);
  if (entry == nullptr) return false;
  *out = entry->int_value;
  return true;
}

// Hands out the entry's own buffer, which is valid only until the store is cleared or loaded
// again.
bool GetString(const void* store, const char** out, const char* name) {
  const GameParameterEntry* entry = Find(store, name);
  if (entry == nullptr) return false;
  *out = entry->string_value;
  return true;
}

}  // namespace vux::game::game_parameters
