#pragma once

// JSON Schema validator for a fixed subset of draft 2020-12. A schema that
// uses a keyword outside the subset is refused when it is added, so every
// schema the registry holds is fully understood by the validator.
//
// Supported keywords: "$schema", "$id", "$comment", "title", "description",
// "examples", "default", "$defs", "$ref" (with a "#" fragment: a JSON pointer),
// "type", "const", "enum", "minimum", "maximum", "exclusiveMinimum",
// "exclusiveMaximum", "minLength", "maxLength", "pattern", "minItems",
// "maxItems", "uniqueItems", "prefixItems", "items", "minProperties",
// "maxProperties", "required", "properties", "patternProperties",
// "additionalProperties", "propertyNames", "allOf", "anyOf", "oneOf".
// Patterns are ECMAScript regular expressions, searched (not anchored).
//
// Every error is one line: the instance location (a JSON pointer into the
// document), ": " and a message. Validation reports every error, not only the
// first.
//
// Schemas are compiled on first use into a form that validation walks without
// looking keywords up again (references resolved, patterns compiled); adding a
// schema drops the compiled form, so references are resolved anew.
//
// Not thread-safe, even through const members (they fill caches): each thread
// that validates uses its own registry.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vux::json_schema {

class Registry {
 public:
  Registry();
  ~Registry();
  Registry(Registry&& other) noexcept;
  Registry& operator=(Registry&& other) noexcept;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Checks one schema and stores it under its "$id". On failure returns false
  // with one message in `error` and leaves the registry unchanged.
  bool Add(nlohmann::json schema, std::string& error);

  // Every "$ref" of the stored schemas that does not resolve, as
  // "<schema id>: <reference>", schemas in id order.
  std::vector<std::string> CheckRefs() const;

  // The node a reference ("<id>#<JSON pointer>", or "#<pointer>" relative to
  // `base_id`) points at, or null; `resolved_id` receives the document id.
  const nlohmann::json* Resolve(std::string_view reference, std::string_view base_id,
                                std::string& resolved_id) const;

  // The stored schema with this "$id", or null.
  const nlohmann::json* Find(std::string_view id) const;

  // Validates a document against the schema with this id; returns the error
  // lines in the order found, empty when the document is valid.
  std::vector<std::string> Validate(std::string_view id, const nlohmann::json& document) const;

  // The same for an order-keeping document, with the lines the plain copy of
  // its written text would give: members taken in name order (of a repeated
  // name the last), integers without sign as unsigned, floats that are not
  // finite as null. Binary and discarded values, which have no such text,
  // fail every check on their kind, and const and enum see nothing below
  // the 256th level.
  std::vector<std::string> Validate(std::string_view id, const nlohmann::ordered_json& document) const;

  // The lines Validate would give for element `index` of the array that is
  // member `member` of the document's top-level object, checked on its own:
  // a writer of a large array can check each element as it is made. The
  // member's node must be a plain array node with "items" (one line saying
  // otherwise).
  std::vector<std::string> ValidateElement(std::string_view id, std::string_view member, std::size_t index,
                                           const nlohmann::ordered_json& element) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vux::json_schema
