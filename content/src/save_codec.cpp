#include "content/save_codec.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/exact_float.h"
#include "base/json_release.h"
#include "base/json_schema.h"
#include "base/json_text.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "base/sha256.h"
#include "content/embedded_schemas.h"
#include "content/text_table.h"
#include "document_errors.h"
#include "base/name_order.h"
#include "save_conversions.h"
#include "save_text.h"
#include "side_task.h"

namespace vux::formats {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Reads a JSON document whose top level is an object; false when the file
// cannot be opened, is not JSON or holds something else.
bool ReadJsonObject(const fs::path& file, json& value) {
  std::string text;
  std::string error;
  if (!os::ReadRegularFile(file, os::kDocumentLimit, text, error)) return false;
  // The engine's reader: the library's document, made faster (a load reads
  // the pack's text table each time).
  json_text::Parse(text, value);
  return value.is_object();
}

// A text member in place; empty when missing or no text.
std::string_view TextView(const json& object, std::string_view name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>())
                                               : std::string_view();
}

std::string TextMember(const json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A vocabulary state number: integers keep their low 32 bits, floats inside
// the int32 range are cut toward zero, anything else is -1 (no number).
std::int32_t StateId(const json& element) {
  const auto it = element.find("id");
  if (it == element.end()) return -1;
  if (it->is_number_unsigned()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(it->get<std::uint64_t>()));
  if (it->is_number_integer()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(it->get<std::int64_t>()));
  if (it->is_number_float()) {
    const double d = it->get<double>();
    if (d >= -2147483648.0 && d < 2147483648.0) return static_cast<std::int32_t>(d);
  }
  return -1;
}

// Replaces `file` with `text` through a temporary file in the same directory,
// so that a failure at any point leaves the previous file untouched.
bool ReplaceFile(const fs::path& file, const std::string& text, std::string& error) {
  // The messages keep the system's reason: "cannot write <file>: ...".
  std::error_code ec;
  const fs::path parent = file.parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) {
      error = "cannot write " + file.string() + ": cannot create the folder " + parent.string() + ": " + ec.message();
      return false;
    }
  }
  if (!os::WriteFileAtomically(file, text, error)) return false;
  error.clear();
  return true;
}

// A schema node as the defaults walk reads it, every lookup done once: the
// "$ref" followed (one "#/$defs/" reference per node), "items", and the
// properties in name order with their defaults.
struct DefaultsNode {
  bool usable = false;            // an object schema whose reference resolves
  const DefaultsNode* items = nullptr;
  bool has_properties = false;
  struct Property {
    const std::string* name;
    const json* fallback;         // null when the property has no default
    const DefaultsNode* node;
  };
  std::vector<Property> properties;
  // Whether a value here can be given a member, in itself or anywhere below:
  // most members of a record are numbers whose schema has nothing to give.
  bool fills = false;
  // The properties that have a default or lead to one, in name order.
  std::vector<Property> filling;
};

// Compiles the schema nodes reachable from one, each once (references may
// make cycles); the nodes live as long as `nodes`.
class DefaultsCompiler {
 public:
  explicit DefaultsCompiler(const json& defs) : defs_(defs) {}

  // Compiles `schema` and everything it reaches, then marks the nodes that
  // can fill anything.
  const DefaultsNode* CompileRoot(const json* schema) {
    const DefaultsNode* root = Compile(schema);
    // References may make cycles: repeat until nothing changes.
    for (bool changed = true; changed;) {
      changed = false;
      for (auto& entry : nodes_) {
        DefaultsNode& node = *entry.second;
        if (node.fills || !node.usable) continue;
        bool fills = node.items != nullptr && node.items->fills;
        for (const DefaultsNode::Property& property : node.properties) {
          fills = fills || property.fallback != nullptr || property.node->fills;
        }
        if (fills) node.fills = changed = true;
      }
    }
    for (auto& entry : nodes_) {
      DefaultsNode& node = *entry.second;
      for (const DefaultsNode::Property& property : node.properties) {
        if (property.fallback != nullptr || property.node->fills) node.filling.push_back(property);
      }
    }
    return root;
  }

  const DefaultsNode* Compile(const json* schema) {
    const auto known = nodes_.find(schema);
    if (known != nodes_.end()) return known->second.get();
    DefaultsNode& node = *nodes_.emplace(schema, std::make_unique<DefaultsNode>()).first->second;
    if (schema == nullptr || !schema->is_object()) return &node;
    const auto ref = schema->find("$ref");
    if (ref != schema->end() && ref->is_string()) {
      static constexpr std::string_view kLocal = "#/$defs/";
      const std::string_view text = ref->get_ref<const std::string&>();
      if (text.starts_with(kLocal)) {
        const auto target = defs_.find(text.substr(kLocal.size()));
        if (target == defs_.end() || !target->is_object()) return &node;
        schema = &*target;
      }
    }
    node.usable = true;
    const auto items = schema->find("items");
    if (items != schema->end()) node.items = Compile(&*items);
    const auto properties = schema->find("properties");
    if (properties == schema->end() || !properties->is_object()) return &node;
    node.has_properties = true;
    for (const auto& [name, property] : properties->get_ref<const json::object_t&>()) {
      const json* fallback = nullptr;
      if (property.is_object()) {
        const auto found = property.find("default");
        if (found != property.end()) fallback = &*found;
      }
      node.properties.push_back({&name, fallback, nullptr});
    }
    // Compiled after the list is complete, as a cycle may come back here.
    std::size_t i = 0;
    for (const auto& [name, property] : properties->get_ref<const json::object_t&>()) {
      node.properties[i++].node = Compile(&property);
    }
    return &node;
  }

 private:
  const json& defs_;
  std::unordered_map<const json*, std::unique_ptr<DefaultsNode>> nodes_;
};

// The defaults walk: fills the members that `schema` gives a default for and
// `value` lacks.
void FillFromSchema(json& value, const DefaultsNode& schema) {
  if (!schema.fills) return;
  // Only objects and arrays can hold members that lack their defaults.
  if (value.is_array()) {
    if (schema.items != nullptr && schema.items->fills) {
      for (json& element : value) FillFromSchema(element, *schema.items);
    }
    return;
  }
  if (!value.is_object() || !schema.has_properties) return;
  // Both hold their members in name order: walk them side by side.
  json::object_t& members = value.get_ref<json::object_t&>();
  auto member = members.begin();
  for (const DefaultsNode::Property& property : schema.filling) {
    const std::string& name = *property.name;
    int order = 1;  // of the member against the property's name
    while (member != members.end() && (order = name_order::Compare(member->first, name)) < 0) ++member;
    if (member == members.end() || order != 0) {
      if (property.fallback == nullptr) continue;
      member = members.emplace_hint(member, name, *property.fallback);
    }
    // Most members are numbers whose schema has nothing to give.
    if (property.node->fills && member->second.is_structured()) FillFromSchema(member->second, *property.node);
  }
}

}  // namespace

bool ReadSavePackOrigin(const fs::path& pack_dir, SaveOrigin& origin, std::string& error) {
  const fs::path manifest_path = pack_dir / "pack.json";
  json manifest;
  const bool read = ReadJsonObject(manifest_path, manifest);
  // Hashed only once read: a manifest refused as too large is not read whole.
  const std::optional<std::string> digest = read ? sha256::OfFile(manifest_path) : std::nullopt;
  if (!read || !digest) {
    error = "cannot read " + manifest_path.string() + " (run vux-convert pack first)";
    return false;
  }
  origin.id = TextMember(manifest, "id");
  origin.content_version = TextMember(manifest, "content_version");
  origin.language = TextMember(manifest, "language");
  if (origin.id.empty() || origin.content_version.empty() || origin.language.empty()) {
    error = manifest_path.string() + ": no id, content_version or language";
    return false;
  }
  if (!text_load::IsLanguageTag(origin.language)) {
    error = manifest_path.string() + ": language \"" + origin.language + "\" is not a language tag";
    return false;
  }
  origin.pack_hash = *digest;

  const fs::path table_path = pack_path::Resolve(pack_dir, "text/" + origin.language + ".json");
  json table;
  const auto entries = ReadJsonObject(table_path, table) ? table.find("entries") : table.end();
  if (!table.is_object() || entries == table.end() || !entries->is_array()) {
    error = "cannot read " + table_path.string() + " (the text table of the pack's language)";
    return false;
  }
  origin.texts.clear();
  for (const json& entry : *entries) {
    if (entry.is_array() && entry.size() == 2 && entry[0].is_string() && entry[1].is_string()) {
      origin.texts.emplace(entry[0].get<std::string>(), entry[1].get<std::string>());
    }
  }

  origin.states.clear();
  json vocabulary;
  if (ReadJsonObject(pack_path::Resolve(pack_dir, "scripts/object_vocabulary.json"), vocabulary)) {
    const auto states = vocabulary.find("states");
    if (states != vocabulary.end() && states->is_array()) {
      for (const json& state : *states) {
        // A malformed entry names no state; it must not stop the save.
        if (!state.is_object()) continue;
        origin.states.emplace(StateId(state), TextMember(state, "name"));
      }
    }
  }
  return true;
}

nlohmann::ordered_json SaveFloat(std::uint32_t bits) {
  // Built directly: saves hold hundreds of thousands of floats.
  if ((bits & 0x7f800000u) != 0x7f800000u) return json_float::ShortestDouble(std::bit_cast<float>(bits));
  return json_float::Bits(bits).get<std::string>();
}

std::optional<std::uint32_t> SaveFloatBits(const json& value) { return json_float::ParseBits(value); }

namespace {

// Text is made and written in pieces of this size.
constexpr std::size_t kTextPiece = std::size_t{1} << 20;

// The document checked, then its text written in one piece: where the file's
// directory must be made first, or where the document holds values our text
// does not write (they are checked as the library's text reads back).
bool WriteSaveAtOnce(const nlohmann::ordered_json& document, const fs::path& file,
                     const json_schema::Registry& registry, nlohmann::ordered_json* given_up, std::string& error) {
  std::string text;
  bool has_text = false;
  try {
    has_text = detail::WriteSaveText(document, kTextPiece, [&](std::string_view piece) { text.append(piece); });
    if (!has_text) text = document.dump(1, ' ', /*ensure_ascii=*/false, json::error_handler_t::strict);
  } catch (const json::exception& e) {
    // Text that is not UTF-8 cannot be written as JSON at all.
    error = UnwritableDocument("vux.save", e.what());
    return false;
  }
  // The schema check reads the document as its text reads back, so the
  // errors come in name order.
  const bool valid =
      has_text ? ValidateWrittenDocument(registry, "vux.save", document, error)
               : ValidatePlainDocument(registry, "vux.save", json::parse(text, nullptr, /*allow_exceptions=*/false), error);
  if (!valid) return false;
  if (given_up != nullptr) *given_up = nullptr;
  text.push_back('\n');
  return ReplaceFile(file, text, error);
}

// The text goes to the file as it is made while the schema check runs beside
// it, and the check decides whether the file is replaced. Only into a
// directory that exists: a refused document creates nothing.
bool WriteSave(const nlohmann::ordered_json& document, const fs::path& file, const json_schema::Registry& registry,
               nlohmann::ordered_json* given_up, std::string& error) {
  std::error_code ec;
  const fs::path parent = file.parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    return WriteSaveAtOnce(document, file, registry, given_up, error);
  }
  bool valid = false;
  std::string schema_error;
  detail::SideTask check([&] { valid = ValidateWrittenDocument(registry, "vux.save", document, schema_error); });
  bool produced = false;
  bool has_text = true;
  bool writable = true;
  std::optional<detail::SideTask> release;
  std::string write_error;
  const bool written = os::WriteFileAtomically(
      file,
      [&](const os::PieceSink& put, std::string&) {
        produced = true;
        try {
          has_text = detail::WriteSaveText(document, kTextPiece, put);
        } catch (const json::exception& e) {
          // Text that is not UTF-8 cannot be written as JSON at all.
          writable = false;
          error = UnwritableDocument("vux.save", e.what());
        }
        check.Wait();
        if (!has_text || !writable || !valid) return false;
        put("\n");
        // Freeing a large document takes about as long as syncing its file.
        if (given_up != nullptr) {
          release.emplace([released = std::move(*given_up)]() mutable { json_release::Release(released); });
        }
        return true;
      },
      write_error);
  check.Wait();
  // Without a temporary file the verdicts come first, as they always do; what
  // has no text of our own is written from the library's.
  if (!produced || !has_text) return WriteSaveAtOnce(document, file, registry, given_up, error);
  if (!writable) return false;
  if (!valid) {
    error = std::move(schema_error);
    return false;
  }
  if (!written) {
    error = write_error;
    return false;
  }
  error.clear();
  return true;
}

// Every record of `objects` into the document's "objects", in the file's form.
bool GatherRecords(nlohmann::ordered_json& document, RecordSource& objects, std::string& error) {
  auto& list = document["objects"];
  list = nlohmann::ordered_json::array();
  objects.Restart();
  for (nlohmann::ordered_json record; objects.Next(record, error);) {
    detail::ObjectSlotsToRecord(record);
    list.push_back(std::move(record));
  }
  return error.empty();
}

// Whether a line of the document's check lies after "objects" in the check's
// order: its location's first step, a top-level member's name, comes after
// it in name order (lines of the document itself come first).
bool AfterObjects(const std::string& line) {
  if (line.empty() || line.front() != '/') return false;
  const std::size_t end = line.find_first_of("/:", 1);
  const std::string_view member = std::string_view(line).substr(1, end == std::string::npos ? end : end - 1);
  return name_order::Compare(member, "objects") > 0;
}

bool WriteStreamedSave(nlohmann::ordered_json& document, RecordSource& objects, const fs::path& file,
                       const json_schema::Registry& registry, std::string& error) {
  std::error_code ec;
  const fs::path parent = file.parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    return GatherRecords(document, objects, error) && WriteSaveAtOnce(document, file, registry, &document, error);
  }
  // The check walks members in name order: the records' lines go between
  // those of the members before "objects" and those after it.
  std::vector<std::string> lines = registry.Validate("vux.save", document);
  const auto after = std::find_if(lines.begin(), lines.end(), AfterObjects);
  std::vector<std::string> lines_after(std::make_move_iterator(after), std::make_move_iterator(lines.end()));
  lines.erase(after, lines.end());

  nlohmann::ordered_json record;
  std::size_t index = 0;
  std::string record_error;
  const detail::StreamedMember streamed{"objects", [&](const nlohmann::ordered_json*& element) {
    if (!objects.Next(record, record_error)) {
      element = nullptr;
      return record_error.empty();
    }
    detail::ObjectSlotsToRecord(record);
    std::vector<std::string> found = registry.ValidateElement("vux.save", "objects", index++, record);
    lines.insert(lines.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    element = &record;
    return true;
  }};
  bool produced = false;
  bool has_text = true;
  bool writable = true;
  std::optional<detail::SideTask> release;
  std::string write_error;
  const bool written = os::WriteFileAtomically(
      file,
      [&](const os::PieceSink& put, std::string&) {
        produced = true;
        objects.Restart();
        try {
          has_text = detail::WriteSaveText(document, kTextPiece, put, streamed);
        } catch (const json::exception& e) {
          // Text that is not UTF-8 cannot be written as JSON at all.
          writable = false;
          error = UnwritableDocument("vux.save", e.what());
        }
        if (!has_text || !writable || !lines.empty() || !lines_after.empty()) return false;
        put("\n");
        // Freeing the rest of the document takes about as long as syncing.
        release.emplace([released = std::move(document)]() mutable { json_release::Release(released); });
        return true;
      },
      write_error);
  if (!record_error.empty()) {
    error = std::move(record_error);
    return false;
  }
  // Without a temporary file, or with values our text does not write, the
  // records are gathered and the document written as a whole.
  if (!produced || (writable && !has_text)) {
    return GatherRecords(document, objects, error) && WriteSaveAtOnce(document, file, registry, &document, error);
  }
  if (!writable) return false;
  lines.insert(lines.end(), std::make_move_iterator(lines_after.begin()), std::make_move_iterator(lines_after.end()));
  if (!ReportSchemaErrors("vux.save", lines, error)) return false;
  if (!written) {
    error = write_error;
    return false;
  }
  error.clear();
  return true;
}

}  // namespace

bool WriteVuxSaveDocument(const nlohmann::ordered_json& document, const fs::path& file,
                          const json_schema::Registry& registry, std::string& error) {
  return WriteSave(document, file, registry, nullptr, error);
}

bool WriteVuxSaveDocument(nlohmann::ordered_json&& document, RecordSource& objects, const fs::path& file,
                          const json_schema::Registry& registry, std::string& error) {
  return WriteStreamedSave(document, objects, file, registry, error);
}

bool WriteVuxSaveDocument(nlohmann::ordered_json&& document, const fs::path& file,
                          const json_schema::Registry& registry, std::string& error) {
  return WriteSave(document, file, registry, &document, error);
}

namespace {

// The defaults of the object records: the schema's object node compiled once,
// then each record filled on its own.
class ObjectDefaults {
 public:
  explicit ObjectDefaults(const json_schema::Registry& registry) {
    const json* schema = registry.Find("vux.save");
    if (schema == nullptr || !schema->is_object()) return;
    const auto defs = schema->find("$defs");
    if (defs == schema->end() || !defs->is_object()) return;
    const auto object_schema = defs->find("object");
    if (object_schema == defs->end()) return;
    compiler_.emplace(*defs);
    node_ = compiler_->CompileRoot(&*object_schema);
  }
  bool usable() const { return node_ != nullptr; }
  void Fill(json& o) const;

 private:
  std::optional<DefaultsCompiler> compiler_;
  const DefaultsNode* node_ = nullptr;
};

void ObjectDefaults::Fill(json& o) const {
  if (!o.is_object()) return;
  // Names as string views: a const char* key is measured at every compare
  // of the map's search.
  using std::string_view_literals::operator""sv;
  // The layers every object of the kind (and class) has.
  const std::string_view kind = TextView(o, "kind"sv);
  std::string_view layers[3];
  if (kind == "table" || kind == "scenery" || kind == "building") {
    layers[0] = "static";
    layers[1] = kind;
  } else if (kind == "guest" || kind == "vehicle" || kind == "performer") {
    layers[0] = "moving";
    layers[1] = kind;
  } else if (kind == "animal") {
    layers[0] = "moving";
    layers[1] = "shark";
  } else {
    layers[0] = "moving";
    layers[1] = "staff";
    const std::string_view klass = TextView(o, "class"sv);
    layers[2] = klass == "waiter" ? std::string_view("service") : klass;
  }
  // The views point into members that stay: a map keeps its nodes in place.
  for (const std::string_view layer : layers) {
    if (!layer.empty() && o.find(layer) == o.end()) o[std::string(layer)] = json::object();
  }

  FillFromSchema(o, *node_);

  if (o.find("dir"sv) == o.end()) {
    const auto found = o.find("sprite"sv);
    json& sprite = found != o.end() ? *found : o["sprite"];
    if (sprite.is_null()) sprite = json::object();
    if (sprite.is_object() && sprite.find("dir"sv) == sprite.end()) sprite["dir"] = 0;
  }
  if (kind == "building") {
    const auto building = o.find("building"sv);
    const auto id = o.find("id"sv);
    if (building == o.end() || !building->is_object() || id == o.end()) return;
    for (const std::string_view part : {"queue"sv, "events"sv}) {
      const auto section = building->find(part);
      if (section == building->end() || !section->is_object()) continue;
      const auto owner = section->find("owner"sv);
      if (owner != section->end() && *owner == json(-1)) *owner = *id;
    }
  }
}

// The document's object list, or null.
json* ObjectList(json& document) {
  if (!document.is_object()) return nullptr;
  const auto objects = document.find("objects");
  return objects != document.end() && objects->is_array() ? &*objects : nullptr;
}

}  // namespace

void FillSaveDefaults(json& document, const json_schema::Registry& registry) {
  json* objects = ObjectList(document);
  if (objects == nullptr) return;
  const ObjectDefaults defaults(registry);
  if (!defaults.usable()) return;
  for (json& o : *objects) defaults.Fill(o);
}

namespace detail {

void FillDefaultsAndSlots(json& document, const json_schema::Registry& registry) {
  if (json* objects = ObjectList(document)) {
    const ObjectDefaults defaults(registry);
    for (json& o : *objects) {
      if (defaults.usable()) defaults.Fill(o);
      ObjectRecordToSlots(o);
    }
  }
  RecordsToSlotsExceptObjects(document);
}

}  // namespace detail

}  // namespace vux::formats
