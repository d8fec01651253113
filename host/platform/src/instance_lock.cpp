#include "platform/instance_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/log.h"
#include "base/os.h"

namespace vux::platform {
namespace {

std::string g_path;
int g_descriptor = -1;

// A directory that only this user can reach: not a link, owned by us, no
// write or search rights for group and others.
bool IsPrivateDirectory(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 0077) == 0;
}

bool MakePrivateDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsPrivateDirectory(path);
}

// The home of the user's account (not $HOME, which a caller may change),
// empty when there is none.
std::string AccountHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry {};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return {};
  }
  return found->pw_dir;
}

// The game directory as one text whatever its spelling: the canonical path
// (links, "." and ".." resolved, no doubled or trailing separator) when it
// exists, else the absolute one made plain.
std::u16string CanonicalDirectory(std::u16string_view game_directory) {
  const std::filesystem::path written = os::PathFromUtf16(game_directory);
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(written.empty() ? "." : written, error);
  if (error) {
    error.clear();
    canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(written, error), error);
    if (error) canonical = written.lexically_normal();
  }
  // No trailing separator: "/g/" and "/g" are one directory.
  if (!canonical.has_filename() && canonical.has_relative_path()) canonical = canonical.parent_path();
  return canonical.u16string();
}

}  // namespace

std::string InstanceLockFolder(const std::string& home) {
  // Every process of the user finds the same folder, whatever its
  // environment: the account's cache, else one fixed place in /tmp.
  if (!home.empty() && home[0] == '/') {
    const std::string cache = home + "/.cache";
    mkdir(cache.c_str(), 0700);  // may exist already with wider rights: fine, ours is below
    const std::string own = cache + "/zandrovia";
    if (MakePrivateDirectory(own)) return own;
  }
  const std::string own = "/tmp/zandrovia-" + std::to_string(getuid());
  if (MakePrivateDirectory(own)) return own;
  return {};
}

std::string InstanceLockName(std::u16string_view game_directory) {
  std::uint32_t hash = 2166136261u;
  for (char16_t unit : game_directory) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    if (unit == u'/') unit = u'\\';
    hash ^= unit;
    hash *= 16777619u;
  }
  char name[48];
  std::snprintf(name, sizeof name, "Zandrovia-%08x.lock", hash);
  return name;
}

void SetInstanceLockDirectory(std::u16string_view game_directory, const std::string& lock_folder) {
  g_path = lock_folder.empty() ? std::string()
                               : lock_folder + "/" + InstanceLockName(CanonicalDirectory(game_directory));
  log::Write("instance lock: '%s'", g_path.c_str());
}

void SetInstanceLockDirectory(std::u16string_view game_directory) {
  SetInstanceLockDirectory(game_directory, InstanceLockFolder(AccountHome()));
}

const std::string& InstanceLockPath() { return g_path; }

bool AcquireInstanceLock() {
  if (g_descriptor != -1) return true;
  if (g_path.empty()) return false;
  const int descriptor = open(g_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return false;
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    close(descriptor);
    return false;
  }
  g_descriptor = descriptor;
  return true;
}

void ReleaseInstanceLock() {
  if (g_descriptor == -1) return;
  // Closing drops the lock; the file stays so that no second process can
  // lock a fresh file while a third still holds the unlinked one.
  close(g_descriptor);
  g_descriptor = -1;
}

}  // namespace vux::platform
