#pragma once
// The catalog loader's state and value readers, shared by the catalog and the
// building definition reader.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "content/catalog.h"
#include "content/world_params.h"

namespace vux::catalog {

// A value that the engine cannot hold; the message is the finding alone
// (the loader puts the document's path in front).
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the readers need of one LoadPack call: the parsed documents of every
// kind in index order, against which references resolve.
struct LoaderState {
  std::filesystem::path pack;
  std::array<std::vector<nlohmann::json>, kKindCount> documents;
};

// Value readers. Each throws ReadError with the finding, or the JSON library's
// error for a missing member or a value of the wrong type.
//
// The string at `pointer` (a JSON pointer such as "/waiter/sprite") in
// Windows-1252; empty when the pointer names no value. Fails with
// "<pointer>: text is not representable in the engine code page".
std::string ReadText(const nlohmann::json& document, const std::string& pointer);
// ReadText that fails with "<pointer>: engine string capacity exceeded" when
// the text has `limit` bytes or more.
std::string ReadBoundedText(const nlohmann::json& document, const std::string& pointer, std::size_t limit);
// ReadText copied with its NUL into 64 bytes (at most 63 bytes of text).
tables::FixedText ReadFixedText(const nlohmann::json& document, const std::string& pointer);
// Numbers; "number outside engine range: <value>" beyond the type.
float ReadFloat(const nlohmann::json& value);
std::int32_t ReadInt32(const nlohmann::json& value);
std::int16_t ReadInt16(const nlohmann::json& value);
std::uint32_t ReadUint32(const nlohmann::json& value);
bool ReadBool(const nlohmann::json& value);
// [x, y] pairs of ReadFloat and of ReadInt32.
tables::FloatPoint ReadFloatPoint(const nlohmann::json& pair);
tables::IntPoint ReadIntPoint(const nlohmann::json& pair);
// The document's "size" member, [width, height] of ReadInt32.
void ReadSize(const nlohmann::json& document, std::int32_t& width, std::int32_t& height);
// Position of the first name equal to the value; "unrecognized enum value <value>".
std::int32_t ReadEnum(const nlohmann::json& value, std::span<const char* const> names);
// Id of the first loaded document of `kind` whose "key" equals the value
// exactly; "missing <kind> reference <value>".
std::int32_t ReadReference(const LoaderState& state, Kind kind, const nlohmann::json& value);
// OR of 1 land, 2 beach, 4 shallow_water, 8 deep_sea, 128 path.
std::int32_t ReadTerrainSet(const nlohmann::json& value);

}  // namespace vux::catalog
