#pragma once
// World hashes: the canonical snapshot of the whole world with the random
// generator's draw counter as its last entry, hashed to 16 hexadecimal
// digits and written as numbered checkpoint files ("checkpoint-<n>.tsv" in
// "VUX_WORLD_HASH_DIR", else the game directory's "world-hashes"). Scripts
// take them with "world-hash"; record and replay, bots and the headless runs
// call HashWorld and CaptureTickCheckpoint. One snapshot is kept and reused
// from hash to hash; a hash taken without its text keeps its own snapshot,
// drawn from a few that are reused as their hashes are dropped. Main thread
// only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vux { class WorldSnapshot; }

namespace vux::test {

// The schema of the snapshot that HashWorld hashes (recorded in replays).
inline constexpr std::int32_t kWorldHashSchema = 3;

struct WorldHash {
  std::string hash;  // 16 lower-case hexadecimal digits
  std::string text;  // the "VUX-world-v3" snapshot text, unless `snapshot` is set
  std::size_t fields = 0;
  // Set instead of `text` by a hash taken without its text: the snapshot
  // hashed, which gives the text when it is needed after all.
  std::shared_ptr<const WorldSnapshot> snapshot;
};
// The hash's snapshot text, written now when it was hashed without it.
std::string WorldHashText(const WorldHash& hash);

// False with `reason` "needs gameplay with a built GUI" outside settled
// gameplay, or "messages in the working list are not part of the hash"
// while messages are being delivered. Without `write_text` the hash (the same
// value) is taken without writing the text, which WorldHashText gives later.
bool HashWorld(WorldHash& out, const char*& reason, bool write_text = true);
// A world and the game exist, the game is in the in-world state, and no GUI
// reload, state switch or save load is pending.
bool WorldSettled();
void InitWorldHash(const std::u16string& game_directory);
void ResetWorldHash();
// "world-hash [off | expect-same | expect-different | expect <hash> | every N]".
bool ExecuteWorldHashCommand(const std::string& name, const std::vector<std::string>& args);

struct TickCheckpoint {
  std::uint64_t hash = 0;
  std::string text;
  std::uint32_t number = 0;  // of the checkpoint file just written
};
std::optional<TickCheckpoint> CaptureTickCheckpoint(std::uint32_t tick);

struct WorldHashStats {
  std::uint32_t checkpoints = 0;
  std::uint32_t resumed = 0;
  bool deferred = false;
};
WorldHashStats GetWorldHashStats();
// After every stepped frame; false ends the step early.
bool WorldHashStep();

}  // namespace vux::test
