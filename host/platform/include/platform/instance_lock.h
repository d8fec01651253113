#pragma once
// The single-instance lock: one advisory lock file per game directory, so a
// second copy of the game on the same directory refuses to start.
//
// The file "Zandrovia-<hash>.lock" (hash: 32-bit FNV-1a over the directory's
// UTF-16 units with 'A'-'Z' lowered and '/' taken as '\') lives in a
// directory only this user can write: $XDG_RUNTIME_DIR when it is an absolute
// directory owned by the user, else $HOME/.cache/zandrovia, else
// <temp>/zandrovia-<uid>, each made with mode 0700 and refused when it is a
// link, not owned by the user or open to others. The file is opened without
// following links, with mode 0600, and is never deleted, so no other user can
// plant or pre-create it and no unlink race can let two instances hold it.
#include <string>
#include <string_view>

namespace vux::platform {

// The lock file's name for a game directory.
std::string InstanceLockName(std::u16string_view game_directory);
// Names the lock file and logs "instance lock: '<path>'". When no private
// directory can be found the path stays empty and the lock is never taken.
void SetInstanceLockDirectory(std::u16string_view game_directory);
// The path set above; empty before.
const std::string& InstanceLockPath();
// True when this process now holds the lock (or already held it).
bool AcquireInstanceLock();
// Drops the lock when held; the file stays.
void ReleaseInstanceLock();

}  // namespace vux::platform
