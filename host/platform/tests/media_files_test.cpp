/*
 * Checks that a missing media file stops a windowed run but not a headless one, using a trap that
 * turns the fatal error into an exception the test can catch.
 */
#include "ui/media_files.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "game/fatal_error.h"
#include "testsupport/temp_dir.h"

namespace {

std::string g_fatal;

void Throwing(const char* message) {
  // Kept before the throw, because the test compares the full text after the exception is gone.
  g_fatal = message;
  throw std::runtime_error(message);
}

TEST(MediaFiles, RequireWindowedFileStopsOnlyAWindowedRunWithoutTheFile) {
  vux::testsupport::TempDir dir;
  const std::string present = dir.Write("intro.mpg", "x").string();
  const std::string missing = (dir / "music.mp3").string();
  vux::game::SetFatalErrorTrap(Throwing);
  vux::game::SetFatalErrorHeadless(false);
  EXPECT_NO_THROW(vux::ui::media_files::RequireWindowedFile(present));
  g_fatal.clear();
  EXPECT_THROW(vux::ui::media_files::RequireWindowedFile(missing), std::runtime_error);
  EXPECT_EQ(g_fatal, missing + ": cannot open (No such file or directory)");
  vux::game::SetFatalErrorHeadless(true);
  EXPECT_NO_THROW(vux::ui::media_files::RequireWindowedFile(missing));
  vux::game::SetFatalErrorHeadless(false);
  // A trap left in place would also throw in later tests of this process.
  vux::game::SetFatalErrorTrap(nullptr);
}

}  // namespace
