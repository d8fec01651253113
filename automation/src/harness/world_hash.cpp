// World hashes, checkpoint files and the "world-hash" command.
#include "automation/world_hash.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "automation/determinism.h"
#include "base/log.h"
#include "base/os.h"
#include "commands/world_snapshot.h"
#include "game/context.h"
#include "game_access.h"
#include "objects/world_snapshot.h"
#include "world/messages.h"
#include "world/world.h"

namespace vux::test {
namespace {

namespace fs = std::filesystem;

// Hashes a snapshot of the game world, writes its text to numbered checkpoint files and judges the
// hash against a given or the previous one. The command, the tick capture and the periodic step
// all end in WriteWorldHashCheckpoint. WorldHashStep counts steps and takes a checkpoint at each
// multiple of the interval; one that falls due during a state change is put off and tried again on
// each later step. The numbering, the previous hash and the pending checkpoint live in g_hash
// between calls.
constexpr int kSchema = 3;

struct HashState {
  fs::path directory;
  // Zero means periodic hashing is off.
  std::uint32_t interval = 0;
  std::uint64_t steps = 0;
  std::uint32_t checkpoint = 0;
  std::string previous;
  // The step at which the pending checkpoint fell due, kept so that the "resumed" line can name
  // it.
  std::uint64_t due_steps = 0;
  // Steps the pending checkpoint has waited so far; above zero it also means that a "deferred"
  // line has been logged.
  std::uint32_t delay_steps = 0;
  std::uint32_t resumed = 0;
  bool deferred = false;
};
HashState g_hash;

// One snapshot kept from hash to hash, so that its buffers are reused.
WorldSnapshot& Snapshot() {
  static WorldSnapshot snapshot;
  return snapshot;
}

// A snapshot lent to a hash taken without its text; it comes back to be
// reused when the last copy of that hash is dropped.
std::shared_ptr<WorldSnapshot> LentSnapshot() {
  // Never freed: a lent snapshot may come back after static destruction began.
  static auto* const spare = new std::vector<std::unique_ptr<WorldSnapshot>>();
  std::unique_ptr<WorldSnapshot> snapshot;
  if (spare->empty()) {
    snapshot = std::make_unique<WorldSnapshot>();
  } else {
    snapshot = std::move(spare->back());
    spare->pop_back();
  }
  // The deleter puts the snapshot back on the spare list instead of freeing it, so the list grows
  // to the largest number of hashes held at once. The list has no lock.
  return {snapshot.release(), [](WorldSnapshot* returned) { spare->emplace_back(returned); }};
}

bool CreateDirectory() {
  std::error_code error;
  fs::create_directories(g_hash.directory, error);
  if (error) {
    log::Write("autotest: FAILED world-hash (cannot create snapshot directory)");
    return false;
  }
  return true;
}

// Binary mode keeps the line ends as they are in `text`.
bool WriteText(const fs::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose stands first so that the file is closed after a short write too. Its result counts
  // because buffered data may fail only at that point.
  return std::fclose(file) == 0 && written;
}

void Verdict(const std::string& expectation, const std::string& current) {
  if (expectation.empty()) return;
  if (expectation[0] == '=') {
    const std::string expected = expectation.substr(1);
    log::Write("autotest: %s world-hash expect expected=%s current=%s", expected == current ? "PASS" : "FAILED",
               expected.c_str(), current.c_str());
    return;
  }
  // Without a previous hash both expectations fail. Otherwise equality must agree with the wish:
  // with previous "a" and current "b", "expect-different" passes, as false equals false.
  const bool want_same = expectation == "expect-same";
  const bool pass = !g_hash.previous.empty() && (g_hash.previous == current) == want_same;
  log::Write("autotest: %s world-hash %s previous=%s current=%s", pass ? "PASS" : "FAILED", expectation.c_str(),
             g_hash.previous.c_str(), current.c_str());
}

// Hashes the world, writes checkpoint n and checks the expectation
// ("=<hash>", "expect-same", "expect-different" or empty).
bool WriteWorldHashCheckpoint(const std::string& expectation, std::uint64_t steps, std::string* text_out,
                              std::uint32_t* number_out, std::string* hash_out) {
  // Static, so the text buffer can be reused from one checkpoint to the next.
  static WorldHash hash;
  const char* reason = "";
  if (!HashWorld(hash, reason)) {
    log::Write("autotest: FAILED world-hash (%s)", reason);
    return false;
  }
  // The number is used up even if the write below fails, while a world that cannot be hashed takes
  // none.
  const std::uint32_t n = g_hash.checkpoint++;
  const std::string file = "checkpoint-" + std::to_string(n) + ".tsv";
  if (!WriteText(g_hash.directory / file, hash.text)) {
    log::Write("autotest: FAILED world-hash (cannot write snapshot)");
    return false;
  }
  log::Write("autotest: world-hash schema=%d checkpoint=%u steps=%llu fields=%zu hash=%s file=%s", kSchema, n,
             static_cast<unsigned long long>(steps), hash.fields, hash.hash.c_str(), file.c_str());
  // Must come before `previous` is replaced, or the hash would be compared with itself. A FAILED
  // verdict does not change the return value, which tells only whether the checkpoint was written.
  Verdict(expectation, hash.hash);
  g_hash.previous = hash.hash;
  if (text_out != nullptr) *text_out = hash.text;
  if (number_out != nullptr) *number_out = n;
  if (hash_out != nullptr) *hash_out = hash.hash;
  return true;
}

bool CheckpointNow(const std::string& expectation) {
  return CreateDirectory() && WriteWorldHashCheckpoint(expectation, g_hash.steps, nullptr, nullptr, nullptr);
}

// Verdict compares hashes as text, so another spelling of the same value, such as uppercase
// digits, is turned away here.
bool LowerHex16(const std::string& text) {
  if (text.size() != 16) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Decimal digits only, 1 to 2^32 - 1.
bool Interval(const std::string& text, std::uint32_t& out) {
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is:
    // 4294967295 passes and 4294967296 stops here.
    if (value > 0xFFFFFFFFull) return false;
  }
  if (value == 0) return false;
  out = static_cast<std::uint32_t>(value);
  return true;
}

// Starts counting again from step 0 and takes a checkpoint for that step at once if the world is
// settled. Checkpoint numbers and the previous hash carry on.
void Every(std::uint32_t interval) {
  g_hash.interval = interval;
  g_hash.steps = 0;
  g_hash.deferred = false;
  g_hash.delay_steps = 0;
  if (WorldSettled()) {
    CheckpointNow("");
    return;
  }
  if (!CreateDirectory()) return;
  g_hash.deferred = true;
  g_hash.due_steps = 0;
  // Starts at 1 because the "deferred" line is logged right here; WorldHashStep logs it when its
  // count reaches 1 and so does not repeat it.
  g_hash.delay_steps = 1;
  log::Write("autotest: world-hash deferred due-steps=0 (state change in progress)");
}

}  // namespace

// On refusal only `reason` is set and `out` keeps its old contents.
bool HashWorld(WorldHash& out, const char*& reason, bool write_text) {
  const world::World* world = game::GetWorld();
  if (world == nullptr || game_access::GamePointer() == nullptr || game_access::CurrentState() != 0 ||
      game_access::GuiReloadPending()) {
    reason = "needs gameplay with a built GUI";
    return false;
  }
  if (world->message_handler != nullptr && !world->message_handler->ready.empty()) {
    reason = "messages in the working list are not part of the hash";
    return false;
  }
  // With text, the shared snapshot is enough, as the text is copied out. Without it, the hash
  // carries its own lent snapshot, so WorldHashText can still build the text after later hashes
  // were taken.
  std::shared_ptr<WorldSnapshot> lent = write_text ? nullptr : LentSnapshot();
  WorldSnapshot& snapshot = lent ? *lent : Snapshot();
  world_snapshot::CaptureWorldInto(snapshot, *world, GameRandTape().draws);
  std::uint64_t value = 0;
  if (write_text) {
    snapshot.TextAndHash(&out.text, &value);
  } else {
    out.text.clear();
    value = snapshot.Hash();
  }
  out.hash = WorldSnapshot::HashText(value);
  out.fields = snapshot.Entries().size();
  // With text this stores null, which also drops a snapshot that `out` still held from earlier
  // use.
  out.snapshot = std::move(lent);
  return true;
}

std::string WorldHashText(const WorldHash& hash) { return hash.snapshot ? hash.snapshot->Text() : hash.text; }

// Stricter than HashWorld about a state switch that is due, but it does not look at the message
// list, so HashWorld may still refuse a settled world.
bool WorldSettled() {
  return game::GetWorld() != nullptr && game_access::GamePointer() != nullptr && game_access::CurrentState() == 0 &&
         !game_access::GuiReloadPending() && !game_access::StateSwitchDue();
}

void InitWorldHash(const std::u16string& game_directory) {
  const std::optional<std::string> directory = os::GetEnv("VUX_WORLD_HASH_DIR");
  g_hash.directory =
      directory && !directory->empty() ? fs::path(*directory) : os::PathFromUtf16(game_directory + u"world-hashes");
}

// Only the directory survives. Numbering starts again at 0, so the next script's files replace
// those of the same number.
void ResetWorldHash() {
  const fs::path directory = std::move(g_hash.directory);
  g_hash = {};
  g_hash.directory = directory;
}

// True means the name was recognized, not that the command succeeded; failures show only in the
// log.
bool ExecuteWorldHashCommand(const std::string& name, const std::vector<std::string>& args) {
  if (name != "world-hash") return false;
  std::uint32_t interval = 0;
  if (args.empty()) {
    CheckpointNow("");
  } else if (args.size() == 1 && args[0] == "off") {
    g_hash.interval = 0;
    g_hash.deferred = false;
    g_hash.delay_steps = 0;
    log::Write("autotest: world-hash off");
  } else if (args.size() == 1 && (args[0] == "expect-same" || args[0] == "expect-different")) {
    CheckpointNow(args[0]);
  } else if (args.size() == 2 && args[0] == "expect") {
    if (!LowerHex16(args[1])) {
      log::Write("autotest: FAILED world-hash expect (needs 16 lowercase hex digits)");
    } else {
      CheckpointNow("=" + args[1]);
    }
  } else if (args.size() == 2 && args[0] == "every" && Interval(args[1], interval)) {
    Every(interval);
  } else {
    log::Write(
        "autotest: FAILED world-hash (expected every N > 0, off, expect-same, expect-different, expect "
        "<hash>, or no arguments)");
  }
  return true;
}

// The tick stands in for the step count in the log line. The capture also becomes the previous
// hash that a later "expect-same" is compared with.
std::optional<TickCheckpoint> CaptureTickCheckpoint(std::uint32_t tick) {
  if (!CreateDirectory()) return std::nullopt;
  TickCheckpoint checkpoint;
  std::string hash;
  if (!WriteWorldHashCheckpoint("", tick, &checkpoint.text, &checkpoint.number, &hash)) return std::nullopt;
  std::from_chars(hash.data(), hash.data() + hash.size(), checkpoint.hash, 16);
  return checkpoint;
}

WorldHashStats GetWorldHashStats() { return {g_hash.checkpoint, g_hash.resumed, g_hash.deferred}; }

// False only when a checkpoint that was tried could not be taken; being off, not due or deferred
// all return true.
bool WorldHashStep() {
  if (g_hash.interval == 0) return true;
  ++g_hash.steps;
  const bool due = g_hash.steps % g_hash.interval == 0;
  if (!due && !g_hash.deferred) return true;
  // A due step that arrives while one is pending is absorbed. With interval 10 and a world
  // unsettled from step 10 to 22, step 20 adds nothing; step 23 writes one checkpoint and logs
  // due-steps=10 delay-steps=13.
  if (due && !g_hash.deferred) {
    g_hash.deferred = true;
    g_hash.due_steps = g_hash.steps;
  }
  if (WorldSettled()) {
    if (g_hash.delay_steps > 0) {
      log::Write("autotest: world-hash resumed due-steps=%llu delay-steps=%u",
                 static_cast<unsigned long long>(g_hash.due_steps), g_hash.delay_steps);
      ++g_hash.resumed;
      g_hash.delay_steps = 0;
    }
    g_hash.deferred = false;
    return WriteWorldHashCheckpoint("", g_hash.steps, nullptr, nullptr, nullptr);
  }
  if (++g_hash.delay_steps == 1) {
    log::Write("autotest: world-hash deferred due-steps=%llu (state change in progress)",
               static_cast<unsigned long long>(g_hash.due_steps));
  }
  return true;
}

}  // namespace vux::test
