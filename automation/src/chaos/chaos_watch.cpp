// The chaos watch: records every command of the run and measures that a
// rejected command left the world as it was.
#include <chrono>

#include "automation/chaos_watch.h"
#include "automation/headless.h"
#include "commands/command_text.h"
#include "commands/recording.h"
#include "commands/section_digest.h"

namespace vux::test {
namespace {

// Shared by all watches and by the checkpoints, so the totals in the end line include the hashes
// of the reload check.
HashStatistics g_hash_statistics;

std::optional<WorldHash> Timed(bool write_text) {
  const auto start = std::chrono::steady_clock::now();
  WorldHash hash;
  const char* reason = "";
  const bool hashed = HashWorld(hash, reason, write_text);
  // Failed attempts are counted and timed too.
  ++g_hash_statistics.hashes;
  g_hash_statistics.ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!hashed) return std::nullopt;
  return hash;
}

}  // namespace

std::optional<WorldHash> TimedHashWorld() { return Timed(true); }
std::optional<WorldHash> TimedHashWorldWithoutText() { return Timed(false); }

HashStatistics GetHashStatistics() { return g_hash_statistics; }

ChaosWatch::ChaosWatch(command::Recorder* recorder, std::uint32_t budget, Hasher hasher)
    : recorder_(recorder), budget_(budget), hasher_(std::move(hasher)) {}

// True while some command from `index` on may still have its rejection measured.
bool ChaosWatch::MayMeasureFrom(std::size_t index) const {
  for (std::size_t i = index; i < names_.size(); ++i) {
    const auto found = measured_.find(names_[i]);
    // A name not yet in the map has used none of its budget. When every remaining name has spent
    // its budget, the hash is skipped.
    if (found == measured_.end() || found->second < budget_) return true;
  }
  return false;
}

void ChaosWatch::OnBeforeApply(std::uint32_t /*tick*/, std::vector<command::Command>& commands) {
  names_.clear();
  for (const command::Command& command : commands) names_.emplace_back(command::Name(command));
  index_ = 0;
  before_.reset();
  // One hash before the first command serves the whole batch until a command is applied.
  if (MayMeasureFrom(0)) before_ = hasher_();
}

void ChaosWatch::OnApplied(std::uint32_t tick, const command::Command& command, bool applied) {
  // Rejected commands are recorded as well, so a replay submits the same sequence as the run.
  if (recorder_ != nullptr) recorder_->Record(tick, command);
  if (index_ < names_.size()) ++index_;
  if (applied) {
    // An applied command makes the old hash stale. A new one is taken only if a later command of
    // this tick could still be measured.
    before_.reset();
    if (MayMeasureFrom(index_)) before_ = hasher_();
    return;
  }
  MeasureRejected(tick, command);
}

void ChaosWatch::MeasureRejected(std::uint32_t tick, const command::Command& command) {
  // Inserts a zero the first time a name is seen and otherwise keeps its count; the budget is per
  // command name, not for the whole run.
  std::uint32_t& count = measured_.try_emplace(std::string(command::Name(command)), 0).first->second;
  if (!before_ || count >= budget_) return;
  std::optional<WorldHash> after = hasher_();
  if (!after) return;
  ++count;
  ++examined_;
  if (after->hash != before_->hash) {
    ++changed_;
    const std::string sections =
        SectionNames(DiffSections(DigestSections(WorldHashText(*before_)), DigestSections(WorldHashText(*after))));
    SimLog("FAILED @%u rejected command changed the world: %s (sections=%s)", tick, command::Format(command).c_str(),
           sections.c_str());
  }
  // Serves as the starting point for the next command. It saves a hash, and a change made by this
  // rejection is not blamed on the next one.
  before_ = std::move(after);
}

}  // namespace vux::test
