#pragma once
// An object's saved record body, written and read through the object field
// tables as the save does (the header members left out), with contexts of a
// Windows-1252 pack whose catalog is `catalog` ("catalog/index.json" form).
#include <string>

#include <nlohmann/json.hpp>

#include "content/save_contexts.h"
#include "content/save_writers.h"
#include "content/section_codec.h"
#include "objects/object.h"
#include "objects/save_fields.h"

namespace vux::object_test {

inline formats::SaveOrigin RecordOrigin() {
  formats::SaveOrigin origin;
  origin.language = "en";
  return origin;
}

inline nlohmann::ordered_json SavedRecord(object::Base& object, std::string* error = nullptr,
                                          const nlohmann::json& catalog = nlohmann::json::object()) {
  const world_save::JsonContext context = world_save::MakeJsonContext(RecordOrigin(), catalog);
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  std::string message;
  world_save::ObjectWriter writer(std::string(object::ObjectKindWord(object.type)) + " " + std::to_string(object.id),
                                  context, record, message);
  object::ObjectSaveFields(object, writer);
  if (error != nullptr) *error = message;
  return record;
}

inline bool ReadRecord(object::Base& object, const nlohmann::json& record, std::string& error,
                       const nlohmann::json& catalog = nlohmann::json::object()) {
  const world_save::ReadContext context = world_save::MakeReadContext(RecordOrigin(), catalog);
  const std::string name = "object " + std::to_string(object.id);
  world_save::SectionReader reader(name.c_str(), &context, record, error, true);
  if (reader.Failed()) return false;
  world_save::FieldReader fields(reader, world_save::ReadRules::kObject);
  object::ObjectSaveFields(object, fields);
  return error.empty();
}

}  // namespace vux::object_test
