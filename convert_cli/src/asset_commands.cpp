// The fourteen asset sub-commands: each converts one kind of content of an
// installation or CD into an output directory laid out as a pack.
#include <array>
#include <functional>

#include "convert/byte_source.h"
#include "convert/catalog.h"
#include "convert/cd_source.h"
#include "convert/exe_resources.h"
#include "convert/font_convert.h"
#include "convert/game_parameters.h"
#include "convert/guest_sets.h"
#include "convert/gui_layouts.h"
#include "convert/image_convert.h"
#include "convert/map_convert.h"
#include "convert/media_convert.h"
#include "convert/pack_sink.h"
#include "convert/scenarios.h"
#include "convert/script_convert.h"
#include "convert/sound_samples.h"
#include "convert/sound_script.h"
#include "convert/spool.h"
#include "convert/sprite_archive.h"
#include "convert/text_tables.h"
#include "frame.h"

namespace vux::cli {

namespace {

using convert::ByteSource;
using convert::PackSink;

// An empty filter is handed to ConvertSprites as it is, and an unset `schemas` makes LoadRegistry
// use the embedded schemas.
struct AssetOptions {
  std::string filter;
  std::optional<std::filesystem::path> schemas;
  // ReadAssetOptions overwrites this with DefaultJobs() before it looks for "--jobs", so the
  // default a user gets comes from there, not from here.
  int jobs = 1;
};

// Holds references only, so what it names must outlive the conversion; AssetCommand owns all of
// it. For a CD root `source` is the CD source, otherwise the plain directory source.
struct AssetRun {
  const ByteSource& source;
  PackSink& sink;
  const json_schema::Registry& registry;
  const AssetOptions& options;
  Io& io;
};

// Converts and prints the report line; false with `error` set on failure.
using AssetConvert = std::function<bool(AssetRun& run, std::string& error)>;

// The table fills its rows by position, so the order of these members matters: in {"sprites",
// true, true, true, Sprites} the flags are jobs, filter, schemas. A flag only decides which option
// names ReadAssetOptions accepts; an option whose flag is false is a usage error, not ignored.
struct AssetCommandInfo {
  std::string_view name;
  bool jobs = false;     // takes "--jobs"
  bool filter = false;   // takes "--filter"
  // Where this is false a registry is still loaded, from the embedded schemas, because the option
  // can then never be set.
  bool schemas = true;   // takes "--schemas"
  AssetConvert convert;
};

// Adapts a converter that yields one count to AssetConvert and prints the count only on success.
// The format reaches Report through a variable, so it has to be matched by hand: "%d" then "%s"
// when `kind` is given, "%d" alone when it is null. The returned function keeps both pointers, not
// copies of the text, so they must live as long as the table, as string literals do.
AssetConvert Counted(std::function<bool(AssetRun&, int&, std::string&)> convert, const char* format,
                     const char* kind = nullptr) {
  return [convert = std::move(convert), format, kind](AssetRun& run, std::string& error) {
    int count = 0;
    if (!convert(run, count, error)) return false;
    if (kind != nullptr) {
      Report(run.io, format, count, kind);
    } else {
      Report(run.io, format, count);
    }
    return true;
  };
}

// `stats` carries values both ways: the job count goes in, the totals and the up-to-date flag come
// out.
bool Sprites(AssetRun& run, std::string& error) {
  convert::SpriteConversionStats stats;
  stats.jobs = run.options.jobs;
  if (!convert::ConvertSprites(run.source, run.sink, run.registry, run.options.filter, stats, error)) return false;
  if (stats.up_to_date) {
    Report(run.io, "sprites up to date (sprites/conversion.stamp)\n");
  } else {
    Report(run.io, "%d sprites, %d animations, %d unique frames, %d files written\n", stats.sprites, stats.animations,
           stats.unique_frames, stats.files_written);
  }
  return true;
}

// Built on the first call and kept until the program ends, so the pointers FindAssetCommand
// returns stay valid. A new row is enough for Dispatch to accept the command. Dispatch tries these
// names before the others once there are three arguments, so a row named like another command,
// such as "pack", would take over its calls.
const std::vector<AssetCommandInfo>& AssetCommands() {
  static const std::vector<AssetCommandInfo> commands = {
      {"fonts", false, false, true,
       Counted([](AssetRun& r, int& n, std::string& e) { return convert::ConvertFonts(r.source, r.sink, r.registry, n, e); },
               "%d %s asset files written\n", "font")},
      {"texts", false, false, true,
       Counted([](AssetRun& r, int& n, std::string& e) { return convert::ConvertTexts(r.source, r.sink, r.registry, n, e); },
               "%d %s asset files written\n", "text")},
      {"images", false, false, true,
       Counted([](AssetRun& r, int& n, std::string& e) { return convert::ConvertImages(r.source, r.sink, r.registry, n, e); },
               "%d %s asset files written\n", "image")},
      {"sprites", true, true, true, Sprites},
      {"gui-layouts", false, false, true,
       Counted([](AssetRun& r, int& n,
                  std::string& e) { return convert::ConvertGuiLayouts(r.source, r.sink, r.registry, n, e); },
               "%d %s asset files written\n", "GUI layout")},
      {"sounds", false, false, true,
       [](AssetRun& r, std::string& e) {
         // One report line covers two conversions, so it waits for both: when the sound script
         // fails, the samples step has already run but its count is not printed.
         int samples = 0;
         int scripts = 0;
         if (!convert::ConvertSamples(r.source, r.sink, samples, e)) return false;
         if (!convert::ConvertSoundScript(r.source, r.sink, r.registry, scripts, e)) return false;
         Report(r.io, "%d sound samples and %d sound script written\n", samples, scripts);
         return true;
       }},
      {"catalog", false, false, true,
       Counted([](AssetRun& r, int& n, std::string& e) { return convert::ConvertCatalog(r.source, r.sink, r.registry, n, e); },
               "%d catalog files written\n")},
      {"maps", true, false, true,
       [](AssetRun& r, std::string& e) {
         int written = 0;
         bool up_to_date = false;
         if (!convert::ConvertMaps(r.source, r.sink, r.registry, written, e, {}, &up_to_date, r.options.jobs,
                                   nullptr)) {
           return false;
         }
         if (up_to_date) {
           Report(r.io, "maps up to date (maps/conversion.stamp)\n");
         } else {
           Report(r.io, "%d map files written\n", written);
         }
         return true;
       }},
      {"scenarios", false, false, true,
       [](AssetRun& r, std::string& e) {
         int count = 0;
         std::vector<std::string> notes;
         if (!convert::ConvertScenarios(r.source, r.sink, r.registry, count, e, &notes)) return false;
         // Notes are printed only once the conversion has succeeded. They go through "%s" because
         // a percent sign in a note would otherwise be read as a conversion.
         for (const std::string& note : notes) Report(r.io, "%s\n", note.c_str());
         Report(r.io, "%d scenario files written\n", count);
         return true;
       }},
      {"game-parameters", false, false, true,
       [](AssetRun& r, std::string& e) {
         if (!convert::ConvertGameParameters(r.source, r.sink, r.registry, e)) return false;
         Report(r.io, "rules/game_parameters.json written\n");
         return true;
       }},
      {"media", false, false, false,
       Counted([](AssetRun& r, int& n, std::string& e) { return convert::ConvertMedia(r.source, r.sink, n, e); },
               "%d music and video files written\n")},
      {"resources", false, false, false,
       Counted([](AssetRun& r, int& n, std::string& e) { return convert::ConvertResources(r.source, r.sink, n, e); },
               "%d icon and cursor files written\n")},
      {"guests", false, false, true,
       Counted([](AssetRun& r, int& n,
                  std::string& e) { return convert::ConvertGuestSets(r.source, r.sink, r.registry, n, e); },
               "%d guest sets written\n")},
      {"scripts", false, false, true,
       Counted([](AssetRun& r, int& n, std::string& e) { return convert::ConvertScripts(r.source, r.sink, n, e); },
               "%d script files written\n")},
  };
  return commands;
}

const AssetCommandInfo* FindAssetCommand(std::string_view name) {
  for (const AssetCommandInfo& info : AssetCommands()) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

// Every argument is checked before anything is opened, so a usage error has
// one exit code whatever else is wrong.
bool ReadAssetOptions(const AssetCommandInfo& info, const Args& args, AssetOptions& options) {
  std::set<std::string_view> allowed;
  if (info.schemas) allowed.insert("--schemas");
  if (info.jobs) allowed.insert("--jobs");
  if (info.filter) allowed.insert("--filter");
  std::map<std::string, std::string> pairs;
  // The pairs start at 3, after the command, the installation and the output folder. "sprites in
  // out --jobs 4" has five arguments, which leaves one pair; "sprites in out --jobs" leaves a
  // single argument and is a usage error.
  if (!ReadOptionPairs(args, 3, allowed, pairs)) return false;
  options.jobs = DefaultJobs();
  // The default must already be in place here: ParseJobs writes only a valid value, and setting
  // the default later would undo the user's choice.
  if (auto it = pairs.find("--jobs"); it != pairs.end() && !ParseJobs(it->second, options.jobs)) return false;
  if (auto it = pairs.find("--filter"); it != pairs.end()) options.filter = it->second;
  if (auto it = pairs.find("--schemas"); it != pairs.end()) options.schemas = std::filesystem::path(it->second);
  return true;
}

}  // namespace

bool IsAssetCommand(std::string_view name) { return FindAssetCommand(name) != nullptr; }

// Relies on Dispatch having checked that args[0] is in the table and that there are at least three
// arguments; the lookup result is dereferenced without a test.
int AssetCommand(Io& io, const Args& args) {
  const AssetCommandInfo& info = *FindAssetCommand(args[0]);
  AssetOptions options;
  if (!ReadAssetOptions(info, args, options)) return Usage(io);
  std::string error;
  // Runs before the spool and the sink are opened, so neither is set up for a refused pair of
  // folders.
  if (!CheckInstallationFolder(args[1], error) || !CheckSeparateFolders(args[1], args[2], error) ||
      !CheckOutputFolder(args[2], error)) {
    return Fail(io, error);
  }
  json_schema::Registry registry;
  if (!LoadRegistry(options.schemas, registry, error)) return Fail(io, error);
  std::unique_ptr<ByteSource> directory = convert::OpenDirectorySource(args[1]);
  std::unique_ptr<SpoolBeside> spool = SpoolBeside::Open(args[2], error);
  if (!spool) return Fail(io, error);
  std::unique_ptr<ByteSource> cd;
  if (convert::IsCdRoot(*directory)) {
    // The CD source is given both the directory source and the spool, so those two have to stay
    // alive until it is gone.
    cd = convert::OpenCdSource(*directory, spool->spool(), error, {67108864, false});
    if (!cd) return Fail(io, error);
  }
  std::unique_ptr<PackSink> sink = convert::OpenDirectorySink(args[2]);
  AssetRun run{cd ? *cd : *directory, *sink, registry, options, io};
  const bool ok = info.convert(run, error);
  // The sink is closed first, then the CD source, and the spool it was given last. The result is
  // held in `ok` so that all three are gone before an error is printed. From here on the
  // references in `run` no longer point to live objects.
  sink.reset();
  cd.reset();
  spool.reset();
  return ok ? kExitOk : Fail(io, error);
}

}  // namespace vux::cli
