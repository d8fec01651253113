// Writing the catalog documents, and the conversion from an installation.
#include <exception>
#include <optional>
#include <set>

#include "content/embedded_schemas.h"
#include "convert/building_list.h"
#include "convert/byte_source.h"
#include "convert/catalog.h"
#include "convert/footprints.h"
#include "convert/game_executable.h"
#include "convert/pack_sink.h"
#include "convert/pe_file.h"
#include "document_text.h"

namespace vux::convert {

namespace {

// The first loop validates every document before the second loop writes any, so a schema failure
// leaves the sink untouched. A failed write can still leave earlier files in the sink; count then
// holds how many were written.
bool WriteDocuments(const std::vector<CatalogFile>& files, PackSink& sink, const json_schema::Registry& registry,
                    int& count, std::string& error) {
  for (const CatalogFile& file : files) {
    std::string message;
    if (!formats::ValidateDocument(registry, file.format, file.document, message)) {
      error = file.path + ": " + message;
      return false;
    }
  }
  for (const CatalogFile& file : files) {
    if (!sink.WriteText(file.path, DocumentText(file.document), error)) return false;
    ++count;
  }
  return true;
}

// The keys go to FindFootprints as the list spells them, not lowered, because the footprints are
// later matched to buildings by exact spelling.
bool FootprintsOf(const ByteSource& source, const BuildingList& list, std::vector<ExeFootprint>& footprints,
                  std::string& error) {
  std::string path;
  std::vector<std::uint8_t> bytes;
  if (!ReadGameExecutable(source, path, bytes, error)) return false;
  std::set<std::string> keys;
  for (const BuildingRecord& b : list.buildings) keys.insert(b.key);
  std::string message;
  std::optional<PeFile> exe = PeFile::Parse(std::move(bytes), message);
  // The || stops at an empty exe, so *exe is only read after a successful parse, and message comes
  // from whichever step failed.
  if (!exe || !FindFootprints(*exe, keys, footprints, message)) {
    error = source.Describe(path) + ": " + message;
    return false;
  }
  return true;
}

}  // namespace

// CatalogDocuments reports its own exceptions through error; the catch here covers what validation
// or writing may throw.
bool WriteCatalog(const BuildingList& list, const std::vector<ExeFootprint>& footprints, PackSink& sink,
                  const json_schema::Registry& registry, int& count, std::string& error) {
  count = 0;
  try {
    std::vector<CatalogFile> files;
    if (!CatalogDocuments(list, footprints, files, error)) return false;
    return WriteDocuments(files, sink, registry, count, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

// The list is read first because its keys drive the footprint search. count is reset only in
// WriteCatalog, so a failure before that leaves the caller's value in place.
bool ConvertCatalog(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                    std::string& error) {
  try {
    BuildingList list;
    if (!ReadBuildingList(source, list, error)) return false;
    std::vector<ExeFootprint> footprints;
    if (!FootprintsOf(source, list, footprints, error)) return false;
    return WriteCatalog(list, footprints, sink, registry, count, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
