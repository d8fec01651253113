#pragma once
// What the save tests share: the contexts of the object fixtures' catalog and
// a document frame to check records in.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/save_check.h"
#include "content/save_contexts.h"
#include "content/save_fields.h"
#include "content/save_forms.h"
#include "content_testsupport/fixture_save.h"
#include "content_testsupport/save_schemas.h"
#include "savegame_testsupport/key_collector.h"

namespace vux::save_test {

// The catalog index of the object fixtures' buildings, beers and events.
inline nlohmann::json Catalog() {
  return {{"buildings", {"bar", "stage", "hirehut", "shop"}},
          {"beers", {"lager", "stout"}},
          {"events", {"catwalk", "cabaret", "poetry"}}};
}

inline formats::SaveOrigin Origin(const char* language = "en") {
  formats::SaveOrigin origin = testsupport::BasePackOrigin();
  origin.language = language;
  return origin;
}

inline world_save::JsonContext WriteContext() { return world_save::MakeJsonContext(Origin(), Catalog()); }
inline world_save::ReadContext ReadContext() { return world_save::MakeReadContext(Origin(), Catalog()); }

// The fullest fixture save with `objects` in place of its own and managers
// that name none of them.
inline nlohmann::ordered_json DocumentWith(nlohmann::ordered_json objects) {
  nlohmann::ordered_json document = testsupport::FullSaveDocument();
  document["objects"] = std::move(objects);
  nlohmann::ordered_json& managers = document["managers"];
  managers["construction"] = {{"jobs", nlohmann::ordered_json::array()}, {"constructions", 0},
                              {"builders", nlohmann::ordered_json::array()}};
  return document;
}

// Schema and checks of a document in the engine's form, as a load sees it.
inline bool ValidEngineDocument(nlohmann::ordered_json document, std::vector<std::string>& warnings,
                                std::string& error) {
  formats::SlotsToRecords(document);
  return formats::ValidateVuxSaveDocument(nlohmann::json(document), testsupport::BasePackOrigin(),
                                          testsupport::EmbeddedSchemas(), warnings, error, 128);
}

}  // namespace vux::save_test
