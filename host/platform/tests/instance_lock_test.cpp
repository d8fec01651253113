/*
 * Checks the lock that lets one game directory have one running instance. SetInstanceLockDirectory
 * turns the directory into a file name by hashing it and joins that to a lock folder;
 * AcquireInstanceLock then holds an flock on that file until ReleaseInstanceLock. The chosen path
 * and the held lock are process-wide, so the directory must be set before acquiring, and the
 * fixture releases after each of its tests. Most tests pass a folder inside a scratch home, to
 * stay out of the real account's cache.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/codepage.h"
#include "base/os.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vux::testsupport::TempDir;

// A scratch home whose lock folder the tests name; HOME and XDG_RUNTIME_DIR
// point elsewhere, to show that they are not what the lock goes by.
class InstanceLockTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "home");
    // This call also creates the folder below the scratch home; the tests read its mode and place
    // files in it without making it themselves.
    folder_ = vux::platform::InstanceLockFolder((dir_ / "home").string());
    SaveVariable("XDG_RUNTIME_DIR", saved_runtime_);
    SaveVariable("HOME", saved_home_);
    fs::create_directory(dir_ / "runtime");
    // Mode 0700 is what a proper runtime directory has, so a lock that did follow the variable
    // would find a usable folder there and be noticed.
    chmod((dir_ / "runtime").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    setenv("HOME", (dir_ / "runtime").c_str(), 1);
  }
  void TearDown() override {
    vux::platform::ReleaseInstanceLock();
    RestoreVariable("XDG_RUNTIME_DIR", saved_runtime_);
    RestoreVariable("HOME", saved_home_);
  }
  static void SaveVariable(const char* name, std::string& saved) {
    const char* value = std::getenv(name);
    // The one-character marker stands for an unset variable, so restoring can tell unset from set
    // but empty.
    saved = value ? value : "\x01";
  }
  static void RestoreVariable(const char* name, const std::string& saved) {
    if (saved == "\x01") unsetenv(name);
    else setenv(name, saved.c_str(), 1);
  }
  // Whether another open file description can take the lock now.
  static bool OthersCanLock(const std::string& path) {
    // An flock belongs to the open file description, so opening the file again conflicts even
    // within the process that holds the lock. The probe does not wait, and closing gives up
    // whatever it took. A missing file counts as not lockable.
    const int descriptor = open(path.c_str(), O_RDWR);
    if (descriptor < 0) return false;
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    close(descriptor);
    return locked;
  }

  TempDir dir_;
  std::string folder_;
  std::string saved_runtime_;
  std::string saved_home_;
};

TEST(InstanceLockName, IgnoresAsciiCaseAndSeparatorKind) {
  // Letter case and the kind of slash are evened out before hashing, so both spellings reach the
  // same file.
  EXPECT_EQ(vux::platform::InstanceLockName(u"/Games/Mirta/"), vux::platform::InstanceLockName(u"\\games\\MIRTA\\"));
  EXPECT_NE(vux::platform::InstanceLockName(u"/games/a/"), vux::platform::InstanceLockName(u"/games/b/"));
  // FNV-1a of the empty text is the offset basis.
  EXPECT_EQ(vux::platform::InstanceLockName(u""), "Zandrovia-811c9dc5.lock");
}

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilRelease) {
  vux::platform::SetInstanceLockDirectory(u"/games/one/", folder_);
  const std::string path = vux::platform::InstanceLockPath();
  EXPECT_EQ(fs::path(path).parent_path(), dir_ / "home" / ".cache" / "zandrovia");
  ASSERT_TRUE(vux::platform::AcquireInstanceLock());
  EXPECT_FALSE(OthersCanLock(path));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // Only the owning account may open the file, which keeps other accounts from holding its lock.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  vux::platform::ReleaseInstanceLock();
  // The file stays, so nobody can slip a fresh file in between.
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(OthersCanLock(path));
}

TEST_F(InstanceLockTest, PlantedLinkIsNotFollowed) {
  vux::platform::SetInstanceLockDirectory(u"/games/two/", folder_);
  const std::string path = vux::platform::InstanceLockPath();
  // The target does not exist. An open that followed the link would create it, so the test checks
  // both the refusal and that nothing appeared there.
  fs::create_symlink(dir_ / "elsewhere", path);
  EXPECT_FALSE(vux::platform::AcquireInstanceLock());
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

TEST_F(InstanceLockTest, TheFolderIsTheAccountsWhateverTheEnvironment) {
  struct stat info {};
  ASSERT_EQ(stat(folder_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Without a home, or with a cache folder open to others: one fixed place.
  const std::string fixed = "/tmp/zandrovia-" + std::to_string(getuid());
  EXPECT_EQ(vux::platform::InstanceLockFolder(""), fixed);
  // A folder that others can write to is given up for the fixed one, whose name carries the user
  // id so that accounts do not share it.
  chmod(folder_.c_str(), 0777);
  EXPECT_EQ(vux::platform::InstanceLockFolder((dir_ / "home").string()), fixed);
  // The game's own call goes by the account, not by HOME or XDG_RUNTIME_DIR.
  vux::platform::SetInstanceLockDirectory(u"/games/three/");
  // This overload uses the real account's folder, so the test only looks at the path and takes no
  // lock.
  const std::string path = vux::platform::InstanceLockPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.find((dir_ / "runtime").string()), std::string::npos) << path;
  // The directory was given with a trailing slash and the name is made without one; both must
  // agree.
  EXPECT_EQ(fs::path(path).filename(), vux::platform::InstanceLockName(u"/games/three"));
}

TEST_F(InstanceLockTest, EverySpellingOfOneDirectoryTakesOneLock) {
  const fs::path game = dir_ / "g";
  fs::create_directories(game / "sub");
  fs::create_directory(dir_ / "h");
  fs::create_directory_symlink(game, dir_ / "link");
  // The target is relative to the link's own folder, so it leads through g/sub and back up to g.
  fs::create_directory_symlink("g/sub/..", dir_ / "twisted");
  // The relative spellings below only make sense from inside the scratch directory.
  vux::os::CurrentDirectoryScope inside(dir_.path());
  ASSERT_TRUE(inside.entered());
  // The name of the scratch directory itself lets one spelling climb out of it and come back in.
  const std::string parent = dir_.path().filename().string();
  // Only works out the path for a spelling; nothing is locked by it.
  const auto lock_of = [this](const std::string& spelling) {
    vux::platform::SetInstanceLockDirectory(vux::code_page::Utf8ToUtf16(spelling), folder_);
    return vux::platform::InstanceLockPath();
  };
  const std::string first = lock_of(game.string());
  for (const std::string& spelling :
       {std::string("g"), std::string("./g"), std::string("g/"), std::string("g//"), std::string("g/../g"),
        std::string("g/./"), std::string("link"), std::string("link/"), std::string("twisted"),
        "../" + parent + "/g", game.string() + "/sub/.."}) {
    EXPECT_EQ(lock_of(spelling), first) << spelling;
  }
  // A different directory must give a different path, otherwise the comparisons above would prove
  // nothing.
  EXPECT_NE(lock_of("h"), first);
  // Held through one spelling, the lock is the other spellings' lock.
  lock_of("link/");
  ASSERT_TRUE(vux::platform::AcquireInstanceLock());
  EXPECT_FALSE(OthersCanLock(first));
}

}  // namespace
