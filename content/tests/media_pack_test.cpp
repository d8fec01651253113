/*
 * Checks how music tracks and the intro video are looked up in a temporary pack with a mod layer
 * above it, and how an unreadable file is reported. The mod's file is chosen when it exists,
 * otherwise the path inside the pack is given even if nothing is there.
 */
#include "content/media_pack.h"

#include <gtest/gtest.h>

#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"

namespace vux::media_pack {
namespace {

namespace ts = vux::testsupport;

class MediaPack : public ::testing::Test {
 protected:
  ts::TempDir tmp_;
  ts::FixturePack pack_{tmp_.path()};
};

TEST_F(MediaPack, TrackDirectories) {
  pack_.Write("music/sun.mp3", "x");
  pack_.WriteMod("music/moon.mp3", "x");
  const std::string pack_music = (pack_ / "music").string() + "/";
  const std::string mod_music = (pack_.ModLayer() / "music").string() + "/";
  const struct {
    const char* directory;
    const char* track;
    std::string expected_directory;
  } cases[] = {
      {"packs/base/music/", "moon.mp3", mod_music},
      {"packs/base/music/", "sun.mp3", pack_music},
      {"packs/base/music/", "nowhere.mp3", pack_music},
      {"packs/base/music", "sun.mp3", "packs/base/music"},
      {"/home/me/Music/", "sun.mp3", "/home/me/Music/"},
  };
  // Of these folders, only the default one with its trailing slash is looked up in the layers; the
  // others come back as given. TrackPath adds no slash when joining, so the fourth row gives
  // packs/base/musicsun.mp3.
  for (const auto& c : cases) {
    EXPECT_EQ(TrackDirectory(pack_.dir(), c.directory, c.track), c.expected_directory) << c.directory << c.track;
    EXPECT_EQ(TrackPath(pack_.dir(), c.directory, c.track), c.expected_directory + c.track);
  }
}

TEST_F(MediaPack, TrackNamesStayInTheirDirectory) {
  pack_.WriteMod("secret.mp3", "x");
  for (const char* track : {"../secret.mp3", "..", "", "a\\b.mp3", "/etc/passwd"}) {
    // A refused name gives an empty path, while the folder falls back to the pack's own.
    EXPECT_EQ(TrackPath(pack_.dir(), kDefaultMusicDirectory, track), "") << track;
    EXPECT_EQ(TrackDirectory(pack_.dir(), kDefaultMusicDirectory, track), (pack_ / "music").string() + "/") << track;
  }
}

TEST_F(MediaPack, IntroAndReadability) {
  EXPECT_EQ(IntroPath(pack_.dir()), pack_ / "video/intro.mpg");
  std::string message;
  EXPECT_FALSE(CheckReadable(IntroPath(pack_.dir()).string(), message));
  EXPECT_EQ(message, (pack_ / "video/intro.mpg").string() + ": cannot open (No such file or directory)");
  pack_.WriteMod("video/intro.mpg", "mpeg");
  EXPECT_EQ(IntroPath(pack_.dir()), pack_.ModLayer() / "video/intro.mpg");
  message = "untouched";
  EXPECT_TRUE(CheckReadable(IntroPath(pack_.dir()).string(), message));
  EXPECT_EQ(message, "untouched");
}

}  // namespace
}  // namespace vux::media_pack
