#include "platform/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vux::testsupport::TempDir;

// Points XDG_RUNTIME_DIR and HOME into a scratch directory for one test.
class InstanceLockTest : public testing::Test {
 protected:
  void SetUp() override {
    runtime_ = dir_ / "runtime";
    fs::create_directory(runtime_);
    chmod(runtime_.c_str(), 0700);
    SaveVariable("XDG_RUNTIME_DIR", saved_runtime_);
    SaveVariable("HOME", saved_home_);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("HOME", (dir_ / "home").c_str(), 1);
    fs::create_directory(dir_ / "home");
  }
  void TearDown() override {
    vux::platform::ReleaseInstanceLock();
    RestoreVariable("XDG_RUNTIME_DIR", saved_runtime_);
    RestoreVariable("HOME", saved_home_);
  }
  static void SaveVariable(const char* name, std::string& saved) {
    const char* value = std::getenv(name);
    saved = value ? value : "\x01";
  }
  static void RestoreVariable(const char* name, const std::string& saved) {
    if (saved == "\x01") unsetenv(name);
    else setenv(name, saved.c_str(), 1);
  }
  // Whether another open file description can take the lock now.
  static bool OthersCanLock(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDWR);
    if (descriptor < 0) return false;
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    close(descriptor);
    return locked;
  }

  TempDir dir_;
  fs::path runtime_;
  std::string saved_runtime_;
  std::string saved_home_;
};

TEST(InstanceLockName, IgnoresAsciiCaseAndSeparatorKind) {
  EXPECT_EQ(vux::platform::InstanceLockName(u"/Games/Mirta/"), vux::platform::InstanceLockName(u"\\games\\MIRTA\\"));
  EXPECT_NE(vux::platform::InstanceLockName(u"/games/a/"), vux::platform::InstanceLockName(u"/games/b/"));
  // FNV-1a of the empty text is the offset basis.
  EXPECT_EQ(vux::platform::InstanceLockName(u""), "Zandrovia-811c9dc5.lock");
}

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilRelease) {
  vux::platform::SetInstanceLockDirectory(u"/games/one/");
  const std::string path = vux::platform::InstanceLockPath();
  EXPECT_EQ(fs::path(path).parent_path(), runtime_);
  ASSERT_TRUE(vux::platform::AcquireInstanceLock());
  EXPECT_FALSE(OthersCanLock(path));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  vux::platform::ReleaseInstanceLock();
  // The file stays, so nobody can slip a fresh file in between.
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(OthersCanLock(path));
}

TEST_F(InstanceLockTest, PlantedLinkIsNotFollowed) {
  vux::platform::SetInstanceLockDirectory(u"/games/two/");
  const std::string path = vux::platform::InstanceLockPath();
  fs::create_symlink(dir_ / "elsewhere", path);
  EXPECT_FALSE(vux::platform::AcquireInstanceLock());
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

TEST_F(InstanceLockTest, SharedRuntimeDirectoryIsNotUsed) {
  chmod(runtime_.c_str(), 0777);
  vux::platform::SetInstanceLockDirectory(u"/games/three/");
  const fs::path own = dir_ / "home" / ".cache" / "zandrovia";
  EXPECT_EQ(fs::path(vux::platform::InstanceLockPath()).parent_path(), own);
  struct stat info {};
  ASSERT_EQ(stat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(vux::platform::AcquireInstanceLock());
}

}  // namespace
