#pragma once
// The JSON Schema texts compiled into the programs (from schemas/*.schema.json).
#include <span>
#include <string_view>

namespace vux::formats {

struct SchemaText {
  std::string_view id;    // the schema's "$id"
  std::string_view text;  // the schema file's bytes
};

// Every embedded schema, in ascending byte order of "$id".
extern const std::span<const SchemaText> kEmbeddedSchemas;

// The content subset: the schemas of the documents the game's content loaders
// read (catalog, guest sets, texts, scenarios and campaign, GUI layouts), in
// dependency order: "vux.common" first, "vux.gui_layouts" last. The loaders
// validate against the thread's registry of every embedded schema, which
// holds these.
extern const std::span<const SchemaText> kContentSchemas;

}  // namespace vux::formats
