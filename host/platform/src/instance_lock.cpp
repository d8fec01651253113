#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/log.h"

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

std::string PrivateLockDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateDirectory(runtime)) return runtime;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    const std::string cache = std::string(home) + "/.cache";
    mkdir(cache.c_str(), 0700);  // may exist already with wider rights: fine, ours is below
    const std::string own = cache + "/zandrovia";
    if (MakePrivateDirectory(own)) return own;
  }
  std::error_code error;
  std::string temp = std::filesystem::temp_directory_path(error).string();
  if (error || temp.empty()) temp = "/tmp";
  const std::string own = temp + "/zandrovia-" + std::to_string(getuid());
  if (MakePrivateDirectory(own)) return own;
  return {};
}

}  // namespace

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

void SetInstanceLockDirectory(std::u16string_view game_directory) {
  const std::string directory = PrivateLockDirectory();
  g_path = directory.empty() ? std::string() : directory + "/" + InstanceLockName(game_directory);
  log::Write("instance lock: '%s'", g_path.c_str());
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
