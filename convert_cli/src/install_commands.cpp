// The sub-commands that work on an installation as a whole: identify,
// footprints, gui-tables, pack and import.
#include <set>

#include "convert/building_list.h"
#include "convert/byte_source.h"
#include "convert/footprints.h"
#include "convert/game_executable.h"
#include "convert/gui_tables.h"
#include "convert/identify.h"
#include "convert/import.h"
#include "convert/pack_manifest.h"
#include "convert/pack_sink.h"
#include "convert/pe_file.h"
#include "convert/text_tables.h"
#include "frame.h"

namespace vux::cli {

namespace {

namespace fs = std::filesystem;

// Turns command-line paths and options into runs of the converter library and prints what comes
// back. Most commands open a source on an installation folder, let the library fill a result
// object, and pass the text of the first failure to Fail, which ends the command. GuiTablesCommand
// differs in reading a single executable file. The library reports a failure by its return value
// and leaves the reason in an error string, so a result is tested before it is used. Commands that
// write check their arguments and folders before they produce output.
void ListEntries(Io& io, const char* title, const std::vector<convert::ExeGuiEntry>& entries) {
  Report(io, "%s (%zu)\n", title, entries.size());
  for (const convert::ExeGuiEntry& entry : entries) {
    // An entry with an empty key prints as a bare rule, and its value is not shown.
    if (entry.key.empty()) {
      Report(io, "  ---\n");
    } else {
      Report(io, "  %-28s %d\n", entry.key.c_str(), entry.value);
    }
  }
}

void ListGuiTables(Io& io, const convert::ExeGuiTables& tables) {
  ListEntries(io, "guest filters", tables.guest);
  ListEntries(io, "building filters", tables.building);
  ListEntries(io, "cell types", tables.cell);
  ListEntries(io, "staff filters", tables.staff);
  ListEntries(io, "hire types", tables.hire);
  ListEntries(io, "events", tables.event);
  ListEntries(io, "column headings", tables.headings);
  Report(io, "row buttons (%zu)\n", tables.buttons.size());
  for (const std::string& button : tables.buttons) Report(io, "  %s\n", button.c_str());
  Report(io, "credits (%zu rows)\n", tables.credits.size());
  for (const convert::ExeCreditRow& row : tables.credits) {
    // The casts match the unsigned arguments that %06x and %u read. The colour is padded to six
    // hex digits, so 0xff prints as 0000ff.
    Report(io, "  font %d line %d color %06x long %u kind %d\n", row.font, row.line,
           static_cast<unsigned>(row.colour), static_cast<unsigned>(row.long_spacing), row.kind);
  }
}

// The error_code overload does not throw, so a missing or unreadable path simply counts as not
// being a directory.
bool IsDirectory(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

int IdentifyCommand(Io& io, const std::string& directory) {
  std::unique_ptr<convert::ByteSource> source = convert::OpenDirectorySource(directory);
  convert::Source identified;
  std::string error;
  if (!convert::IdentifySource(*source, identified, error, convert::SupportedExes())) return Fail(io, error);
  // The std::string copies give %s terminated text and live until the call has returned.
  Report(io, "exe  %s\ndata %s\n", std::string(convert::Name(identified.exe_build)).c_str(),
         std::string(convert::Name(identified.data_revision)).c_str());
  for (const auto& [path, digest] : identified.files) Report(io, "sha256 %s %s\n", digest.c_str(), path.c_str());
  return kExitOk;
}

int FootprintsCommand(Io& io, const std::string& directory) {
  std::unique_ptr<convert::ByteSource> source = convert::OpenDirectorySource(directory);
  std::string error;
  convert::BuildingList list;
  if (!convert::ReadBuildingList(*source, list, error)) return Fail(io, error);
  // Looked up here so that the message can name the folder as the user typed it, before any
  // attempt to read the file.
  if (!convert::FindFile(*source, convert::kGameExecutableName)) {
    return Fail(io, std::string(convert::kGameExecutableName) + " not found in " + directory);
  }
  // Read through the capped reader: the executable is about 2 MiB.
  std::string path;
  std::vector<std::uint8_t> bytes;
  if (!convert::ReadGameExecutable(*source, path, bytes, error)) return Fail(io, error);
  // Kept for the two later messages, because the errors of Parse and FindFootprints are printed
  // behind the file they concern.
  const std::string described = source->Describe(path);
  // The bytes are moved into the parser, so the vector must not be used after this line.
  std::optional<convert::PeFile> pe = convert::PeFile::Parse(std::move(bytes), error);
  if (!pe) return Fail(io, described + ": " + error);
  // The search takes the building keys as a set, so a key that occurs twice in the list is looked
  // for once.
  std::set<std::string> keys;
  for (const auto& building : list.buildings) keys.insert(building.key);
  std::vector<convert::ExeFootprint> footprints;
  if (!convert::FindFootprints(*pe, keys, footprints, error)) return Fail(io, described + ": " + error);
  for (const convert::ExeFootprint& f : footprints) {
    Report(io, "%-16s 0x%08x %dx%d\n", f.key.c_str(), f.address, f.width, f.height);
  }
  Report(io, "%zu footprints\n", footprints.size());
  return kExitOk;
}

int GuiTablesCommand(Io& io, const std::string& executable, const std::string& output) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!convert::ReadBoundedFile(fs::path(executable), convert::kGameExecutableCap, bytes, error)) {
    return Fail(io, error);
  }
  std::optional<convert::PeFile> pe = convert::PeFile::Parse(std::move(bytes), error);
  convert::ExeGuiTables tables;
  // The test of pe must come first: FindGuiTables dereferences it. Whichever step fails has filled
  // the same error string.
  if (!pe || !convert::FindGuiTables(*pe, tables, error)) return Fail(io, executable + ": " + error);
  // Without an output folder the tables are listed on standard output and no sink is opened.
  if (output.empty()) {
    ListGuiTables(io, tables);
    return kExitOk;
  }
  std::unique_ptr<convert::PackSink> sink = convert::OpenDirectorySink(output);
  if (!convert::WriteGuiTables(tables, *sink, error)) return Fail(io, error);
  Report(io, "GUI tables written to %s/gui\n", output.c_str());
  return kExitOk;
}

int PackCommand(Io& io, const Args& args) {
  std::map<std::string, std::string> options;
  if (!ReadOptionPairs(args, 3, {"--language", "--schemas"}, options)) return Usage(io);
  std::string folder_error;
  if (!CheckInstallationFolder(args[1], folder_error)) return Fail(io, folder_error);
  std::unique_ptr<convert::ByteSource> source = convert::OpenDirectorySource(args[1]);
  std::string language;
  // An explicit --language wins, and then the installation's own setting is not consulted at all.
  if (auto it = options.find("--language"); it != options.end()) {
    language = it->second;
  } else {
    language = convert::InstalledLanguage(*source);
    if (language.empty()) {
      return Fail(io, "Mirtavale.ini has no valid Language.Language; set it or pass --language <lang>");
    }
  }
  std::optional<fs::path> schemas;
  if (auto it = options.find("--schemas"); it != options.end()) schemas = fs::path(it->second);
  json_schema::Registry registry;
  std::string schema_error;
  // The result is kept rather than acted on, so that a bad pack folder is reported ahead of a bad
  // schema folder when both are wrong.
  const bool schemas_loaded = LoadRegistry(schemas, registry, schema_error);
  if (!IsDirectory(args[2])) return Fail(io, args[2] + ": not a directory");
  std::unique_ptr<convert::PackSink> sink = convert::OpenDirectorySink(args[2]);
  if (!schemas_loaded) return Fail(io, schema_error);
  convert::Source identified;
  std::string error;
  // Identification comes before the manifest is written, so an installation with an unsupported
  // executable leaves no pack.json behind.
  if (!convert::IdentifySource(*source, identified, error, convert::SupportedExes())) return Fail(io, error);
  int count = 0;
  if (!convert::WritePackManifest(*sink, identified, language, registry, count, error, {})) return Fail(io, error);
  Report(io, "pack.json written, %d files\n", count);
  return kExitOk;
}

int Import(Io& io, const Args& args) {
  std::map<std::string, std::string> pairs;
  if (!ReadOptionPairs(args, 3, {"--language", "--prefer-language", "--jobs"}, pairs)) return Usage(io);
  convert::ImportOptions options;
  // The default goes in first; ParseJobs then overwrites it when --jobs is given, and a value it
  // refuses ends in the usage text.
  options.jobs = DefaultJobs();
  if (auto it = pairs.find("--jobs"); it != pairs.end() && !ParseJobs(it->second, options.jobs)) return Usage(io);
  if (auto it = pairs.find("--language"); it != pairs.end()) options.language = it->second;
  if (auto it = pairs.find("--prefer-language"); it != pairs.end()) options.preferred_language = it->second;
  std::string error;
  // The order matters: MakeOutputFolder changes the disk, so it runs last. An output folder inside
  // the installation, such as inst/pack for inst, is refused before it could be created there.
  if (!CheckInstallationFolder(args[1], error) || !CheckSeparateFolders(args[1], args[2], error) ||
      !MakeOutputFolder(args[2], error)) {
    return Fail(io, error);
  }
  std::unique_ptr<SpoolBeside> spool = SpoolBeside::Open(args[2], error);
  if (!spool) return Fail(io, error);
  // This is a plain pointer into the object that spool owns, so spool has to outlive ImportPack.
  options.spool = &spool->spool();
  // Runs as a stage is announced. The name is kept in io as the current stage, printed with an
  // explicit length because a string_view need not be terminated, and flushed so that a reader of
  // a pipe sees progress at once.
  options.on_stage = [&io](std::string_view stage) {
    io.stage = std::string(stage);
    Report(io, "%.*s\n", static_cast<int>(stage.size()), stage.data());
    std::fflush(io.out);
  };
  std::unique_ptr<convert::ByteSource> source = convert::OpenDirectorySource(args[1]);
  std::unique_ptr<convert::PackSink> sink = convert::OpenDirectorySink(args[2]);
  json_schema::Registry registry;
  // Import accepts no --schemas option, so the registry is loaded without a folder.
  if (!LoadRegistry(std::nullopt, registry, error)) return Fail(io, error);
  if (!convert::ImportPack(*source, *sink, registry, options, error)) return Fail(io, error);
  Report(io, "pack written to %s\n", args[2].c_str());
  return kExitOk;
}

}  // namespace vux::cli
