#pragma once
// The catalog of a pack from Mirtavale's building list and the footprints in
// its executable: "catalog/index.json" (vux.catalog_index 2) lists the content
// keys of the thirteen kinds in list order, and every entry is one document
// "catalog/<kind>/<key>.json" of version 2 whose members begin "format",
// "version", "key". Content keys are the list's keys with A-Z lowered and must
// then be made of a-z, 0-9 and '_'; references between entries are written as
// keys. Texts are Windows-1252 in the list and UTF-8 in the documents; floats
// are written as their shortest round-trip decimal text. The 26 guest desire
// slots are fixed and written as their own kind.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vux::json_schema {
class Registry;
}

namespace vux::convert {

class ByteSource;
class PackSink;
struct BuildingList;
struct ExeFootprint;

struct CatalogFile {
  std::string path;    // "catalog/index.json" or "catalog/<kind>/<key>.json"
  std::string format;  // the document's format, also its schema's "$id"
  nlohmann::ordered_json document;
};

// Builds every document in writing order: the index, then each kind's entries
// in list order, buildings last. `files` is cleared first; on failure it is
// not to be used. Errors:
//   "catalog: <label> is not a content key: \"<value>\""
//   "catalog: <label> is empty"     (a key, a staff, vehicle or table sprite,
//                                    a sat-down or building animation sprite)
//   "catalog: <kind> keys differ only in case: <key>"
//   "catalog: footprint of an unrecognized building: <key>"
//   "catalog: second footprint of <key>"
//   "catalog: vehicle without MOVETYPE: <key>"
//   "catalog: <key> holds a number that is not finite"
//   "catalog: no opening hours or commodity family for <building key>"
//   "catalog: footprint size differs from the building: <building key>"
//   "catalog: footprint cell outside the area the engine reads: <building key>"
// Labels: "<kind> key", or the entry's key as the list spells it, a blank and
// the member ("BAR1 sprite", "T1 sat_down_anims", "BAR1 anims sprite").
bool CatalogDocuments(const BuildingList& list, const std::vector<ExeFootprint>& footprints,
                      std::vector<CatalogFile>& files, std::string& error);

// Builds the documents, validates all of them before writing any ("<path>:
// <validation message>"), then writes them in order (two-space indentation,
// a final line feed). `count` is set to 0 first and counts the files written;
// a failing write ends the call with the sink's message and leaves the files
// written before it.
bool WriteCatalog(const BuildingList& list, const std::vector<ExeFootprint>& footprints, PackSink& sink,
                  const json_schema::Registry& registry, int& count, std::string& error);

// Reads the building list and "Mirtavale.exe" of the installation, finds the
// footprints of the list's buildings and writes the catalog. `count` is only
// touched by WriteCatalog. Errors, besides the building list reader's and
// WriteCatalog's:
//   "Mirtavale.exe not found in <installation>"
//   "cannot read <file>", "<file>: larger than 67108864 bytes"
//   "<file>: <executable parse or footprint search message>"
bool ConvertCatalog(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                    std::string& error);

}  // namespace vux::convert
