#pragma once
// The campaign progress: one word per campaign scenario (1 locked,
// 2 available, 4 always available, 8 completed), its rebuild from the
// campaign's rules, the "progress.json" and older "sp.bin" forms, and the
// scenario keys of the scenario list. Pure functions; the game API does the
// file I/O.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vux::scenario_load { struct Campaign; }

namespace vux::game::scenario_progress {

inline constexpr int kWords = 12;
using Words = std::array<std::int32_t, kWords>;

inline constexpr std::int32_t kLocked = 1;
inline constexpr std::int32_t kAvailable = 2;
inline constexpr std::int32_t kAlwaysAvailable = 4;
inline constexpr std::int32_t kCompleted = 8;

// Word `index`; 0 outside 0..11 (indices come from scripts and layouts).
std::int32_t Word(const Words& words, std::int64_t index);
// Sets word `index`; nothing outside 0..11.
void SetWord(Words& words, std::int64_t index, std::int32_t value);

// All locked, then the initially available ones 2, then the always available
// ones 4 (indices outside the table are skipped).
Words FromRules(const scenario_load::Campaign& campaign);

// The words of a "progress.json" document: accepted only for an object with
// "format" "vux.progress", "version" the integer 1 and "scenarios" an array of
// exactly 12 integers 0..15. False (words unchanged) for anything else.
bool ParseProgressJson(std::string_view bytes, Words& words);
// The words of an "sp.bin": exactly 48 bytes, 12 little-endian words each at
// most 15. False (words unchanged) otherwise.
bool ParseSpBin(std::string_view bytes, Words& words);
// The "progress.json" text: two-space indent, one array element per line,
// members "format", "scenarios", "version", and a final line feed.
std::string ProgressJson(const Words& words);

// The selection after loading: 0 in sandbox mode, else
// min(entries - 1, 1 + index of the last completed campaign scenario, or 0).
std::int32_t SelectionAfterLoad(const Words& words, std::size_t campaign_entries, bool sandbox);

// Marks `selected` completed and opens the next one when it is neither always
// available nor completed. Outside 0..11 nothing is written.
void Complete(Words& words, std::int32_t selected, std::size_t campaign_entries);

// The main-menu chord: everything unlocked (completed in sandbox mode).
Words UnlockAll(std::size_t campaign_entries, bool sandbox);

// "Scenario<i>" for each campaign entry and "SandScenario<j>" for each
// sandbox entry, sorted by bytes, widened to UTF-16.
std::vector<std::u16string> ScenarioKeys(std::size_t campaign_entries, std::size_t sandbox_entries);

}  // namespace vux::game::scenario_progress
