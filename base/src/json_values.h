#pragma once
// What the schema validator needs of JSON values: equality and hashing by
// numeric value across number forms, and short excerpts for messages.
#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vux::json_schema::detail {

// Equal as JSON Schema compares: numbers by exact numeric value whatever
// their form (1, 1.0 and 1u are equal), objects regardless of member order.
// Iterative, so that deeply nested documents cannot exhaust the stack.
bool JsonEqual(const nlohmann::json& a, const nlohmann::json& b);
// A hash that agrees with JsonEqual (equal values hash alike); it looks only
// `depth` levels deep.
std::size_t JsonHash(const nlohmann::json& value, int depth);
// The compact JSON text of a value, cut to its first 37 bytes and "..." when
// longer than 40 bytes.
std::string ValueExcerpt(const nlohmann::json& value);
// The plain copy of an order-keeping value, as its written text reads back:
// members in name order (of a repeated name the last), integers without sign
// as unsigned, floats that are not finite as null. Binary values, discarded
// values and whatever lies more than `depth` levels down become discarded
// values, which equal nothing.
nlohmann::json PlainCopy(const nlohmann::ordered_json& value, int depth = 256);
// Code points of UTF-8 text (continuation bytes not counted).
std::size_t Utf8Length(const std::string& text);

}  // namespace vux::json_schema::detail
