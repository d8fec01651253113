/*
 * Runs a complete import, from choosing the source and language to writing the pack's manifest.
 * ImportPack puts a CD reader in front of the source where needed, settles the language, clears
 * what an earlier import left, and passes control to RunStages. The stages run one after another
 * on a shared StageContext, and the first failure ends the import with the stage's name before the
 * message. The manifest stage comes last, so a pack whose import broke off has no manifest.
 */
#include "convert/import.h"

#include <array>
#include <memory>

#include "convert/byte_source.h"
#include "convert/catalog.h"
#include "convert/cd_source.h"
#include "convert/font_convert.h"
#include "convert/game_parameters.h"
#include "convert/guest_sets.h"
#include "convert/gui_layouts.h"
#include "convert/gui_tables.h"
#include "convert/image_convert.h"
#include "convert/map_convert.h"
#include "convert/ordered_executor.h"
#include "convert/media_convert.h"
#include "convert/pack_manifest.h"
#include "convert/pack_sink.h"
#include "convert/pe_file.h"
#include "convert/scenarios.h"
#include "convert/script_convert.h"
#include "convert/sound_samples.h"
#include "convert/sound_script.h"
#include "convert/sprite_archive.h"
#include "convert/text_tables.h"

namespace vux::convert {

namespace {

constexpr std::string_view kExecutable = "Mirtavale.exe";
constexpr std::string_view kManifest = "pack.json";
// The memory limit handed to the CD source, 64 MiB.
constexpr std::uint64_t kCdMemoryCap = 67108864;

using StageRun = std::function<bool(std::string& error)>;

struct Stage {
  std::string_view name;
  StageRun run;
};

// Repeats the names and order used in BuildStages, so that callers can list the stages without a
// context. The two must be changed together, or the announced names will not match the stages that
// run.
constexpr std::array<std::string_view, 15> kStageNames = {
    "gui-tables", "game-parameters", "scripts", "maps",    "gui-layouts", "sounds",    "images", "media",
    "sprites",    "fonts",           "catalog", "guests",  "texts",       "scenarios", "pack"};
bool GuiTablesStage(const ByteSource& source, PackSink& sink, std::string& error) {
  std::optional<std::string> path = FindFile(source, kExecutable);
  if (!path) {
    error = std::string(kExecutable) + " not found";
    return false;
  }
  std::optional<std::vector<std::uint8_t>> bytes = source.ReadAll(*path);
  if (!bytes) {
    error = CannotRead(source, *path);
    return false;
  }
  // Collects the text of both the parse and the table search, so either failure is reported with
  // the executable's path in front.
  std::string message;
  std::optional<PeFile> pe = PeFile::Parse(std::move(*bytes), message);
  ExeGuiTables tables;
  // The search dereferences pe, so the test for a failed parse has to come first.
  if (!pe || !FindGuiTables(*pe, tables, message)) {
    error = source.Describe(*path) + ": " + message;
    return false;
  }
  return WriteGuiTables(tables, sink, error);
}

// What a stage needs besides the source and sink.
struct StageContext {
  // The context holds references, so the arguments of RunStages must outlive it.
  const ByteSource& source;
  PackSink& sink;
  const json_schema::Registry& registry;
  const ImportOptions& options;
  const std::string& language;
  // A shared output slot, not a total for the import: ConvertImages, for one, sets it back to 0
  // when it starts.
  int count = 0;
  // Filled by PackStage just before the manifest is written.
  Source identified;
};

// Gives an empty relay when the caller wants no progress, instead of one that would call an empty
// function. The relay keeps a reference to options, which must therefore outlive it.
ManifestProgress PackRelay(const ImportOptions& options) {
  if (!options.progress) return {};
  return [&options](int done, int total) { options.progress("pack", done, total); };
}

MapProgress MapsRelay(const ImportOptions& options) {
  if (!options.progress) return {};
  return [&options](int done, int total) { options.progress("maps", done, total); };
}

bool PackStage(StageContext& c, std::string& error) {
  // A caller may supply its own list of executables; an empty list selects the built-in one.
  std::span<const KnownExe> known = c.options.known_exes.empty() ? SupportedExes() : c.options.known_exes;
  // Identification happens in this stage, after the conversions, so an unknown executable or data
  // revision fails the import here and no manifest is written.
  if (!IdentifySource(c.source, c.identified, error, known)) return false;
  return WritePackManifest(c.sink, c.identified, c.language, c.registry, c.count, error, PackRelay(c.options));
}

// An exchange alone does not make a shard; its shard pointer must be set as well.
bool IsShard(const ImportOptions& options) { return options.exchange != nullptr && options.exchange->shard != nullptr; }

// With a unit exchange the stamp is left alone: the units of this import
// may be converted elsewhere.
bool SpritesStage(StageContext& c, std::string& error) {
  SpriteConversionStats stats;
  // The stats object also carries settings into the conversion, so these fields have to be set
  // before either call below.
  stats.jobs = c.options.jobs;
  stats.exchange = c.options.exchange;
  if (c.options.progress) {
    stats.progress = [&c](std::int32_t done, std::int32_t total) { c.options.progress("sprites", done, total); };
  }
  if (c.options.exchange == nullptr) return ConvertSprites(c.source, c.sink, c.registry, "", stats, error);
  SpriteArchive archive;
  return SpriteArchive::Open(c.source, archive, error) && archive.Convert(c.sink, c.registry, "", stats, error);
}

// Only collects closures. They refer to the context by reference, so it must stay alive and in
// place until the last stage has run.
std::vector<Stage> BuildStages(StageContext& c) {
  std::vector<Stage> stages;
  auto add = [&](std::string_view name, StageRun run) { stages.push_back({name, std::move(run)}); };
  add("gui-tables", [&c](std::string& e) { return GuiTablesStage(c.source, c.sink, e); });
  add("game-parameters", [&c](std::string& e) { return ConvertGameParameters(c.source, c.sink, c.registry, e); });
  add("scripts", [&c](std::string& e) { return ConvertScripts(c.source, c.sink, c.count, e); });
  add("maps", [&c](std::string& e) {
    return ConvertMaps(c.source, c.sink, c.registry, c.count, e, MapsRelay(c.options), nullptr, c.options.jobs,
                       c.options.exchange);
  });
  add("gui-layouts", [&c](std::string& e) { return ConvertGuiLayouts(c.source, c.sink, c.registry, c.count, e); });
  add("sounds", [&c](std::string& e) {
    // The sound script is converted only if the samples succeeded.
    return ConvertSamples(c.source, c.sink, c.count, e) && ConvertSoundScript(c.source, c.sink, c.registry, c.count, e);
  });
  add("images", [&c](std::string& e) { return ConvertImages(c.source, c.sink, c.registry, c.count, e); });
  add("media", [&c](std::string& e) { return ConvertMedia(c.source, c.sink, c.count, e); });
  add("sprites", [&c](std::string& e) { return SpritesStage(c, e); });
  add("fonts", [&c](std::string& e) { return ConvertFonts(c.source, c.sink, c.registry, c.count, e); });
  add("catalog", [&c](std::string& e) { return ConvertCatalog(c.source, c.sink, c.registry, c.count, e); });
  add("guests", [&c](std::string& e) { return ConvertGuestSets(c.source, c.sink, c.registry, c.count, e); });
  add("texts", [&c](std::string& e) { return ConvertTexts(c.source, c.sink, c.registry, c.count, e); });
  add("scenarios", [&c](std::string& e) { return ConvertScenarios(c.source, c.sink, c.registry, c.count, e); });
  add("pack", [&c](std::string& e) { return PackStage(c, e); });
  return stages;
}

// An explicit language wins, then a choice guided by the preferred one, then the language the
// installation names.
bool ResolveLanguage(const ByteSource& source, const ImportOptions& options, std::string& language,
                     std::string& error) {
  // Marks that ChooseLanguage made the pick, which decides both how an empty result is treated and
  // which message is given.
  bool chosen = false;
  if (options.language) {
    language = *options.language;
  } else if (options.preferred_language) {
    language = ChooseLanguage(source, *options.preferred_language);
    chosen = true;
  } else {
    language = InstalledLanguage(source);
  }
  const bool has_exe = FindFile(source, kExecutable).has_value();
  // An empty choice is let through when the executable is missing too. A full run then fails in
  // its first stage with the message that the executable was not found, which says more than a
  // complaint about text tables.
  if (language.empty() && !(chosen && !has_exe)) {
    error = chosen ? "your copy of the game has no text tables"
                   : "Mirtavale.ini has no valid Language.Language; choose the language";
    return false;
  }
  // Skipped without an executable for the same reason.
  if (has_exe && !HasTextTable(source, language)) {
    error = "your copy of the game has no texts in the language \"" + language + "\"; choose another language";
    return false;
  }
  return true;
}

bool RunStages(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry,
               const ImportOptions& options, const std::string& language, std::string& error) {
  StageContext context{source, sink, registry, options, language, 0, {}};
  const bool shard = IsShard(options);
  for (Stage& stage : BuildStages(context)) {
    // A shard's output must never look like a complete pack: only its share
    // of the maps and sprites is made, and no manifest.
    if (shard && stage.name != "maps" && stage.name != "sprites") continue;
    // Called before the stage runs, so a failing stage has been announced as well. A shard
    // announces nothing.
    if (!shard && options.on_stage) options.on_stage(stage.name);
    std::string message;
    if (!stage.run(message)) {
      error = std::string(stage.name) + ": " + message;
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::string_view> ImportStageNames() { return {kStageNames.begin(), kStageNames.end()}; }

bool ImportPack(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry,
                const ImportOptions& options, std::string& error) {
  std::unique_ptr<ByteSource> cd;
  if (IsCdRoot(source)) {
    // The CD reader is built on a spool that the caller provides and owns, so without one the
    // import stops before anything is changed.
    if (options.spool == nullptr) {
      error = "a CD import needs a spool";
      return false;
    }
    cd = OpenCdSource(source, *options.spool, error, {kCdMemoryCap, options.prepare_sprite_data});
    if (!cd) return false;
  }
  // The later steps use this reference in place of source; cd owns the reader and has to live
  // until they are done.
  const ByteSource& in_use = cd ? *cd : source;
  // Preparing sprite data is a separate mode that ends here, before the language is looked up and
  // before the sink is touched.
  if (options.prepare_sprite_data) return PrepareSpriteData(in_use, error);
  std::string language;
  if (!ResolveLanguage(in_use, options, language, error)) return false;
  // Reported before the stages run, so the caller learns the language even if a stage fails later.
  if (options.chosen_language != nullptr) *options.chosen_language = language;
  // A manifest left by an earlier import would make this pack look complete
  // until the last stage replaces it.
  if (!sink.Remove(kManifest)) {
    error = sink.Describe(kManifest) + ": cannot remove the manifest of an earlier import";
    return false;
  }
  // Stages that find their output up to date write nothing, so what a killed
  // import left beside their files is cleared here, for every stage.
  sink.RemoveStaleTemporaries();
  return RunStages(in_use, sink, registry, options, language, error);
}

}  // namespace vux::convert
