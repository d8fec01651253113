// Converting the selected sprites of the archive: locally (serially or on the
// ordered executor), as one shard of a split conversion, or as the
// coordinator that writes what the shards converted.
#include <algorithm>
#include <array>
#include <exception>
#include <set>

#include <nlohmann/json.hpp>

#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/ordered_executor.h"
#include "convert/pack_sink.h"
#include "convert/sprite_archive.h"
#include "convert/sprite_bank.h"
#include "convert/sprite_convert.h"
#include "document_text.h"
#include "sprite_archive_internal.h"
#include "sprite_layout.h"

namespace vux::convert {
namespace {

using nlohmann::ordered_json;

constexpr std::uint64_t kSpriteBudget = 805306368;  // 768 MiB of sprite cost in flight
constexpr std::size_t kRevisionBytes = 24;           // build stamp and version
// Names the units in the exchange; Shard publishes and Coordinate fetches under this same kind, so
// both must use it.
constexpr std::string_view kKind = "sprites";

// One sprite converted on a worker thread, waiting to be written.
struct Converted {
  std::vector<UnitOutputs::File> files;  // pack paths, in writing order
  ordered_json document;
  std::string error;
  bool ok = false;
};

// The pointer leads into the bank held by SpriteRun, whose sprite list must not change once the
// selection is made.
struct Selected {
  const SpriteRecord* sprite = nullptr;
  std::string key;
};

// One conversion run. Start must succeed before Run, as it fills the bank, the data size and the
// selection that the three modes share. ConvertOne does the decoding in each local or shard mode;
// the modes differ in where the files go and who writes them.
class SpriteRun {
 public:
  SpriteRun(const SpriteArchive& archive, PackSink& sink, const json_schema::Registry& registry,
            SpriteConversionStats& stats, std::string& error)
      : archive_(archive), sink_(sink), registry_(registry), stats_(stats), error_(error) {}

  bool Start(std::string_view filter) {
    if (!ParseSpriteBank(archive_.header, bank_, error_)) return false;
    // Has to come before SameRevision, which reads through this pointer.
    if (archive_.source == nullptr) {
      error_ = "the sprite archive is not open";
      return false;
    }
    if (!SameRevision()) {
      error_ = "MVSprite.dat does not start with the stamp and version of MVSprite.hdr (files of different revisions)";
      return false;
    }
    // An unknown size counts as 0, which makes ReadBlock refuse every block that is not empty.
    data_size_ = archive_.source->Size(archive_.data_path).value_or(0);
    Select(LowerAscii(filter));
    total_ = static_cast<std::int32_t>(bank_.sprites.size());
    return true;
  }

  // A shard takes precedence over a fetch function; with neither, the work is done here.
  bool Run() {
    const UnitExchange* exchange = stats_.exchange;
    bool ok = true;
    if (exchange != nullptr && exchange->shard != nullptr) {
      ok = Shard(*exchange);
    } else if (exchange != nullptr && exchange->fetch) {
      ok = Coordinate(*exchange);
    } else {
      ok = Local();
    }
    // A repeated name is reported after the sprites before it are done, so that failures come in
    // header order: an earlier sprite that fails gives its own message instead.
    if (ok && !repeat_.empty()) {
      error_ = repeat_;
      return false;
    }
    return ok;
  }

 private:
  bool SameRevision() const {
    std::array<std::uint8_t, kRevisionBytes> head{};
    // The header's size is tested first, because equal reads 24 bytes from it without a bound of
    // its own.
    return archive_.header.size() >= kRevisionBytes && archive_.source->Read(archive_.data_path, 0, head) &&
           std::equal(head.begin(), head.end(), archive_.header.begin());
  }

  // Sprites whose key holds the filter, in header order, up to the first key
  // met twice.
  void Select(const std::string& filter) {
    std::set<std::string> keys;
    for (const SpriteRecord& sprite : bank_.sprites) {
      std::string key = LowerAscii(sprite.name);
      if (!filter.empty() && key.find(filter) == std::string::npos) continue;
      // Two sprites with one key would share one document path: "Guest" and "guest" both give
      // "sprites/guest.json". The filter runs first, so repeats outside it do not matter.
      if (!keys.insert(key).second) {
        repeat_ = "sprite " + key + " occurs twice (names differ only in case)";
        return;
      }
      selected_.push_back({&sprite, std::move(key)});
    }
  }

  // Runs on worker threads: reads only the archive and the source.
  bool ReadBlock(const SpriteAnimRecord& anim, std::vector<std::uint8_t>& block, std::string& error) const {
    // Follows from the record: 10 frames, 4 directions, 20 unique frames and 1000 pixel bytes give
    // 2 * 40 + 4 * 20 + 1000 = 1160 bytes.
    const std::uint64_t size = SpriteBlockSize(anim);
    // Checked before the resize, so a damaged record cannot ask for more memory than the data file
    // has bytes.
    if (data_size_ < std::uint64_t{anim.block_offset} + size) {
      error = "animation " + anim.name + ": block outside MVSprite.dat";
      return false;
    }
    block.resize(static_cast<std::size_t>(size));
    if (!archive_.source->Read(archive_.data_path, anim.block_offset, block)) {
      error = "animation " + anim.name + ": cannot read its block";
      return false;
    }
    return true;
  }

  // Keys are the lowered sprite names; a sprite without an entry gets group 0.
  std::int32_t ToneGroup(const std::string& key) const {
    auto it = archive_.tone_groups.find(key);
    return it == archive_.tone_groups.end() ? 0 : it->second;
  }

  // Leaves the destination of the files to the given writer and touches neither the sink nor the
  // counters, which lets Produce call it from worker threads.
  bool ConvertOne(const Selected& s, const SpriteFileWriter& write, ordered_json& document, std::string& error) const {
    const SpriteBlockReader read = [this](const SpriteAnimRecord& a, std::vector<std::uint8_t>& block,
                                          std::string& e) { return ReadBlock(a, block, e); };
    return ConvertSprite(*s.sprite, read, write, document, error, ToneGroup(s.key));
  }

  // Collects the files in memory instead of writing them. On failure the files made so far stay in
  // the result together with the error, for Commit or the coordinator to handle.
  Converted Produce(const Selected& s) const {
    Converted c;
    const SpriteFileWriter collect = [&c](const std::string& name, std::vector<std::uint8_t> bytes, std::string&) {
      c.files.push_back({"sprites/" + name, std::move(bytes)});
      return true;
    };
    c.ok = ConvertOne(s, collect, c.document, c.error);
    return c;
  }

  // Counts a file once the sink has taken it. It changes the shared counters and error_, so
  // Produce must not use it.
  bool Write(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (!sink_.Write(path, bytes, error_)) return false;
    ++stats_.files_written;
    return true;
  }

  // Adds the autotile table and checks the document against its schema.
  bool Finish(const Selected& s, ordered_json& document, std::string& error) const {
    // Added before validation, so the schema check covers the table too.
    if (sprite_archive::IsPathTile(s.key) && archive_.autotile) document["autotile"] = *archive_.autotile;
    if (formats::ValidateDocument(registry_, "vux.sprite", document, error)) return true;
    error = "sprites/" + s.key + ".json: " + error;
    return false;
  }

  // Reports progress after raising the count, so the first call says 1. Store and Coordinate call
  // it once a sprite's files are all written.
  void Count(const SpriteRecord& sprite) {
    ++stats_.sprites;
    stats_.animations += static_cast<std::int32_t>(sprite.animations.size());
    for (const SpriteAnimRecord& a : sprite.animations) stats_.unique_frames += a.unique_frames;
    if (stats_.progress) stats_.progress(stats_.sprites, total_);
  }

  // The last step for a sprite: its document is written after its pictures, and the sprite is
  // counted after both.
  bool Store(const Selected& s, ordered_json& document) {
    if (!Finish(s, document, error_)) return false;
    const std::string text = DocumentText(document);
    if (!Write("sprites/" + s.key + ".json", {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
      return false;
    }
    Count(*s.sprite);
    return true;
  }

  bool Commit(Converted& c, const Selected& s) {
    // Written even when the conversion failed, as Serial does: there, files reach the sink before
    // a later frame can fail. Both ways leave the same files behind.
    for (const UnitOutputs::File& f : c.files) {
      if (!Write(f.path, f.bytes)) return false;
    }
    if (!c.ok) {
      error_ = c.error;
      return false;
    }
    return Store(s, c.document);
  }

  // Files go straight to the sink as they are made, so a sprite's output need not be held in
  // memory.
  bool Serial() {
    const SpriteFileWriter write = [this](const std::string& name, std::vector<std::uint8_t> bytes,
                                          std::string& error) {
      if (!sink_.Write("sprites/" + name, bytes, error)) return false;
      ++stats_.files_written;
      return true;
    };
    for (const Selected& s : selected_) {
      ordered_json document;
      if (!ConvertOne(s, write, document, error_) || !Store(s, document)) return false;
    }
    return true;
  }

  bool Local() {
    const std::uint64_t units = selected_.size();
    // With one worker there is nothing to run side by side, so the simpler path is taken.
    if (OrderedWorkerCount(units, stats_.jobs) <= 1) return Serial();
    const std::function<std::uint64_t(std::uint64_t)> cost = [this](std::uint64_t i) {
      return sprite_layout::SpriteCost(*selected_[i].sprite);
    };
    const std::function<Converted(std::uint64_t)> produce = [this](std::uint64_t i) { return Produce(selected_[i]); };
    const std::function<bool(std::uint64_t, Converted&)> commit = [this](std::uint64_t i, Converted& c) {
      return Commit(c, selected_[i]);
    };
    // The cost of each sprite and the budget go to the executor together, to limit how much
    // converted but unwritten output can pile up.
    return ExecuteOrdered<Converted>(units, stats_.jobs, kSpriteBudget, cost, produce, commit);
  }

  // Converts this shard's share on the calling thread and publishes each
  // unit; failures travel to the coordinator in the outputs.
  bool Shard(const UnitExchange& exchange) {
    std::vector<std::uint64_t> costs;
    for (const Selected& s : selected_) costs.push_back(sprite_layout::SpriteCost(*s.sprite));
    // Every shard works out the whole assignment by itself, so all must start from the same header
    // and filter to agree on it.
    const std::vector<std::int32_t> shards = AssignShards(costs, costs.size(), exchange.shard->count);
    std::vector<std::size_t> mine;
    for (std::size_t i = 0; i < shards.size(); ++i) {
      // Keeps positions in the full selection, not in this share: an assignment of 0, 1, 0, 1
      // gives shard 1 the positions 1 and 3. Coordinate asks for units by these same numbers.
      if (shards[i] == exchange.shard->index) mine.push_back(i);
    }
    const auto units = static_cast<std::int32_t>(mine.size());
    if (stats_.progress) stats_.progress(0, units);
    std::int32_t done = 0;
    for (std::size_t position : mine) {
      const Selected& s = selected_[position];
      Converted c = Produce(s);
      UnitOutputs outputs{std::move(c.files), std::move(c.error)};
      // Finish puts a schema failure into outputs.error, so it travels the same way as a failed
      // conversion; the document is then left out.
      if (c.ok && Finish(s, c.document, outputs.error)) {
        const std::string text = DocumentText(c.document);
        outputs.files.push_back({"sprites/" + s.key + ".json", std::vector<std::uint8_t>(text.begin(), text.end())});
      }
      const bool failed = !outputs.error.empty();
      exchange.publish(kKind, position, outputs);
      // Units after a failure are not published. Positions rise within a share, so the coordinator
      // meets the failed unit first and stops there.
      if (failed) break;
      if (stats_.progress) stats_.progress(++done, units);
    }
    return true;
  }

  // Walks the whole selection in header order and writes what the shards published. The documents
  // arrive as finished text, already checked by the shard, so Finish is not called again.
  bool Coordinate(const UnitExchange& exchange) {
    for (std::size_t position = 0; position < selected_.size(); ++position) {
      const Selected& s = selected_[position];
      UnitOutputs outputs;
      if (!exchange.fetch(kKind, position, outputs)) {
        error_ = "sprite " + s.key + ": no result from the worker that converted it";
        return false;
      }
      // Files come before the error, in the same order as in Commit, so a split run leaves the
      // same partial output as a local one.
      for (const UnitOutputs::File& f : outputs.files) {
        if (!Write(f.path, f.bytes)) return false;
      }
      if (!outputs.error.empty()) {
        error_ = outputs.error;
        return false;
      }
      Count(*s.sprite);
    }
    return true;
  }

  const SpriteArchive& archive_;
  PackSink& sink_;
  const json_schema::Registry& registry_;
  SpriteConversionStats& stats_;
  std::string& error_;
  SpriteBank bank_;
  std::uint64_t data_size_ = 0;
  std::vector<Selected> selected_;
  // Message for the first key met twice; empty when there is none.
  std::string repeat_;
  std::int32_t total_ = 0;
};

}  // namespace

// Parses the header afresh for each call and keeps all state of the run in a local object, so the
// archive itself is not changed. Exceptions become an error message.
bool SpriteArchive::Convert(PackSink& sink, const json_schema::Registry& registry, std::string_view filter,
                            SpriteConversionStats& stats, std::string& error) const {
  try {
    SpriteRun run(*this, sink, registry, stats, error);
    return run.Start(filter) && run.Run();
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
