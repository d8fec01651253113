// "image-load", "mp3-scan" and "id3-read" on small fixture files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "automation/families.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

namespace {

namespace ts = vux::testsupport;

// An uncompressed 24-bit TGA of 2 x 2 pixels.
std::vector<std::uint8_t> Tga2x2() {
  std::vector<std::uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  // Four pixels of three bytes each; the highest value is 11 * 20 = 220, which still fits a byte.
  for (int i = 0; i < 12; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 20));
  return bytes;
}

// Some bytes, then an ID3v1 tag with the title and artist given.
std::string Tagged(const std::string& title, const std::string& artist) {
  std::string tag = "TAG";
  // Each field is padded with zeros, or cut, to exactly 30 bytes. With "TAG" and the 35 bytes
  // added below, that makes 3 + 90 + 35 = 128, the fixed size of an ID3v1 tag, which has to be the
  // last thing in the file.
  for (const std::string& field : {title, artist, std::string("album")}) tag += (field + std::string(30, '\0')).substr(0, 30);
  tag += std::string(4 + 30 + 1, '\0');
  return std::string(300, 'x') + tag;
}

// Runs each test inside its own temporary directory, so that the commands can be given short
// relative paths.
class MediaChecksTest : public ::testing::Test {
 protected:
  MediaChecksTest() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  // The current directory belongs to the whole process. It is put back here, before the members
  // are destroyed, so that `dir_` is no longer the current directory when it goes.
  ~MediaChecksTest() override { std::filesystem::current_path(previous_); }

  // Runs the command through the two families in the dispatcher's order and
  // answers the one line it logged ("" when unrecognised).
  std::string Run(const std::string& name, const std::vector<std::string>& args) {
    log_.Clear();
    // The image family is asked only when the MP3 family declines. A wrong number of arguments
    // counts as not recognised, hence the "" in the tests.
    if (!vux::test::ExecuteMp3ScanCommand(name, args) && !vux::test::ExecuteImageLoadCommand(name, args)) return "";
    EXPECT_FALSE(log_.lines().empty());
    return log_.lines().empty() ? "" : log_.lines().back();
  }

  ts::TempDir dir_;
  std::filesystem::path previous_;
  ts::LogCapture log_;
};

TEST_F(MediaChecksTest, ImageLoadChoosesTheLoaderByTheLowerCasedExtension) {
  dir_.Write("pics/a.tga", Tga2x2());
  dir_.Write("pics/b.TGA", Tga2x2());
  dir_.Write("pics/c.tif", Tga2x2());
  const std::string tga = Run("image-load", {"pics/a.tga"});
  EXPECT_EQ(tga.find("autotest: image-load pics/a.tga loaded=1 width=2 height=2 bpp="), 0u) << tga;
  const std::string upper = Run("image-load", {"pics/b.TGA"});
  // Only the part after the path is compared, since the two names differ.
  EXPECT_EQ(upper.substr(upper.find(" loaded")), tga.substr(tga.find(" loaded")));
  // A TGA named .tif goes to the TIFF loader, which cannot read it.
  EXPECT_EQ(Run("image-load", {"pics/c.tif"}).find("loaded=0 width=0 height=0 bpp=0 palette=0"),
            std::string("autotest: image-load pics/c.tif ").size());
  EXPECT_NE(Run("image-load", {"pics/none.tiff"}).find("loaded=0"), std::string::npos);

  struct Refused {
    const char* path;
    const char* extension;
  };
  // The extension runs from the dot to the end of the whole path, so a dot in a directory name
  // yields ".d/file".
  for (const Refused& r : {Refused{"a.png", ".png"}, Refused{"noext", ""}, Refused{"dir.d/file", ".d/file"}})
    EXPECT_EQ(Run("image-load", {r.path}),
              std::string("autotest: FAILED image-load: unsupported extension '") + r.extension + "'");
  EXPECT_EQ(Run("image-load", {}), "");
  EXPECT_EQ(Run("image-load", {"a.tga", "b"}), "");
}

TEST_F(MediaChecksTest, Id3ReadReportsLengthsAndSums) {
  dir_.Write("music/plain.mp3", std::string(400, 'x'));
  dir_.Write("music/tagged.mp3", Tagged("", "Ab"));
  EXPECT_EQ(Run("id3-read", {"music\\", "plain.mp3"}),
            "autotest: id3-read music\\ tag=0 artist-len=-1 title-len=-1 artist-sum=0 title-sum=0");
  // An empty title has length 0, whereas a file without a tag reports -1. The sum adds up the
  // character codes: 'A' is 65 and 'b' is 98, together 163.
  EXPECT_EQ(Run("id3-read", {"music\\", "tagged.mp3"}),
            "autotest: id3-read music\\ tag=1 artist-len=2 title-len=0 artist-sum=163 title-sum=0");
}

TEST_F(MediaChecksTest, Mp3ScanNeedsTwoArgumentsAndReportsWhatItFound) {
  dir_.Write("music/plain.mp3", std::string(400, 'x'));
  EXPECT_EQ(Run("mp3-scan", {"music"}), "");
  EXPECT_EQ(Run("id3-read", {"music"}), "");
  // A file without any MP3 frame is still a handled command: it reports zero frames and valid=0
  // instead of a FAILED line.
  const std::string line = Run("mp3-scan", {"music", "plain.mp3"});
  EXPECT_EQ(line.find("autotest: mp3-scan music frames=0 "), 0u) << line;
  EXPECT_NE(line.find(" valid=0"), std::string::npos) << line;
}

}  // namespace
