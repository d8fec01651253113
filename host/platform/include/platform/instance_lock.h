#pragma once
// The single-instance lock: one advisory lock file per game directory, so a
// second copy of the game on the same directory refuses to start.
//
// The file "Zandrovia-<hash>.lock" (hash: 32-bit FNV-1a over the canonical
// game directory's UTF-16 units with 'A'-'Z' lowered and '/' taken as '\', so
// that every spelling of one directory, through links, "." or "..", gets one
// lock) lives in a directory every process of the user finds, whatever its
// environment, and only this user can write: <home>/.cache/zandrovia with the
// home of the user's account (not $HOME), else /tmp/zandrovia-<uid>, each made
// with mode 0700 and refused when it is a link, not owned by the user or open
// to others. The file is opened without following links, with mode 0600, and
// is never deleted, so no other user can plant or pre-create it and no unlink
// race can let two instances hold it.
#include <string>
#include <string_view>

namespace vux::platform {

// The lock file's name for a game directory.
std::string InstanceLockName(std::u16string_view game_directory);
// The private folder of the lock files for an account's home (above).
// Empty when none can be made.
std::string InstanceLockFolder(const std::string& home);
// Names the lock file and logs "instance lock: '<path>'". When no private
// directory can be found the path stays empty and the lock is never taken.
void SetInstanceLockDirectory(std::u16string_view game_directory);
// The same with the lock files' folder given (empty: no lock).
void SetInstanceLockDirectory(std::u16string_view game_directory, const std::string& lock_folder);
// The path set above; empty before.
const std::string& InstanceLockPath();
// True when this process now holds the lock (or already held it).
bool AcquireInstanceLock();
// Drops the lock when held; the file stays.
void ReleaseInstanceLock();

}  // namespace vux::platform
