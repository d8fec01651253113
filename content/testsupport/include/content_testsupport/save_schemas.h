#pragma once
// What save documents are checked against in tests, benchmarks and fuzz
// targets: the embedded schemas and the installed pack. Header only, as it
// needs vux_content, which the support library does not link.
#include <stdexcept>
#include <string>

#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "content/save_codec.h"
#include "content_testsupport/fixture_save.h"

namespace vux::testsupport {

// The thread's registry of the embedded schemas.
inline const json_schema::Registry& EmbeddedSchemas() {
  std::string error;
  const json_schema::Registry* registry = formats::EmbeddedRegistry(error);
  if (registry == nullptr) throw std::runtime_error(error);
  return *registry;
}

// The installed pack "base" 1.2.0 that fixture saves name.
inline formats::SaveOrigin BasePackOrigin() {
  formats::SaveOrigin origin;
  origin.id = "base";
  origin.content_version = "1.2.0";
  origin.pack_hash = kSavePackHash;
  origin.language = "en";
  return origin;
}

}  // namespace vux::testsupport
