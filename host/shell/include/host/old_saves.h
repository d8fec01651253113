#pragma once
// Conversion of Mirtavale's old save slots at start-up: each old slot without
// a converted counterpart is handed to the converter program, the result is
// installed under the new name and the old file moves into "legacy/".
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vux::launcher {

struct OldSaveResult {
  std::vector<std::string> converted;  // old file names that were converted
  std::vector<std::string> failed;     // old file names left in place
};

// The save directory inside the game directory: an existing directory whose
// name is "savegames" in any ASCII case (the byte-wise smallest wins), else
// "savegames", the spelling the game writes.
std::filesystem::path SaveDirectory(const std::filesystem::path& game_directory);

// Moves an old slot's file into "legacy/" of `save_directory` (made when
// missing) under its own name, else "<stem>.<n>.dat", n = 2, 3, ...; false
// when that fails, the file then staying where it was.
bool MoveToLegacy(const std::filesystem::path& save_directory, const std::filesystem::path& old_file);

// Converts the old slots of `save_directory` (regular files named
// "save<digits>.dat" in any ASCII case), lowest slot number first, skipping
// those whose "save<digits>.vux.save" exists (any ASCII case). For each slot
// the converter runs as `<converter> save <old> <pack> <partial>` (absolute
// paths, the game's environment and streams), at most `timeout_ms`, polled
// every 20 ms and killed at the limit. Left-over "save*.partial" files are
// deleted first.
//
// A slot counts as converted only when the converter exited with 0, its
// partial output was renamed to "save<digits>.vux.save" and the old file was
// renamed into "legacy/" (as its own name, else "save<digits>.<n>.dat", n = 2,
// 3, ...). When any step fails, the steps already done are undone: the old
// file stays where it was, and neither a converted file nor partial output is
// left. Reports "<old> -> <new>, the old file in legacy/<name>" or
// "<old>: not converted, left in place: <why>", why being one of
// "cannot start converter", "converter wait failed", "converter timed out",
// "converter exit code <n>" (a signal counts as 1), "converter produced no
// partial file", "cannot create the legacy directory", "cannot install the
// converted save", "cannot move the old file to legacy/".
// A directory that is missing gives an empty result; one that cannot be
// listed throws std::filesystem::filesystem_error.
OldSaveResult ConvertOldSaves(const std::filesystem::path& save_directory,
                              const std::filesystem::path& pack_directory,
                              const std::filesystem::path& converter,
                              const std::function<void(const std::string&)>& report, int timeout_ms);

}  // namespace vux::launcher
