/*
 * Checks the INI functions of base/ini.h on texts held in memory and on real files. Set and Find
 * run over tables of rows, each pairing an input with the exact text or value expected back.
 * ReadInt, ReadString and WriteString work on paths inside a TempDir that each test makes for
 * itself, so no test depends on the files of another. The failure tests look at the reported
 * reason and at what is left on disk afterwards. One of them sets a process-wide log tap, which
 * has to be removed again before the test ends.
 */
#include "base/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/log.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vux::testsupport::TempDir;

// The whole output is compared byte for byte, so a change to any neighbouring line fails the row.
// In the first row the name, its blank and the equals sign survive while the blank behind the sign
// goes: "MaxFps = 1" set to 0 becomes "MaxFps =0".
TEST(IniSet, EditsOnlyWhatItMust) {
  struct Case {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    const char* value;
    std::string want;
  };
  // A new key goes behind the unbroken run of entries that follows the header, so a blank line or
  // a comment ends the search for its place: with "a=1", "; note", "b=2" the new "c=3" lands
  // before the note. Added lines end in \r\n even where the text around them uses \n.
  const Case cases[] = {
      {"replaces behind the equals sign", "[Display]\r\nMaxFps = 1\r\n", "Display", "MaxFps", "0",
       "[Display]\r\nMaxFps =0\r\n"},
      {"empty text", "", "Display", "MaxFps", "60", "[Display]\r\nMaxFps=60\r\n"},
      {"last line gets a line end first", "[Display]\r\nMaxFps=1", "Display", "MaxFps", "2",
       "[Display]\r\nMaxFps=2\r\n"},
      {"case and blanks, comment replaced", "[display]\r\n  MAXFPS\t= 30 ; note\r\n", " Display ", "maxfps", "60",
       "[display]\r\n  MAXFPS\t=60\r\n"},
      {"trailing blanks stay", "[A]\nk = old  \n", "A", "k", "new", "[A]\nk =new  \n"},
      {"second header of the name is not searched", "[A]\r\nx=1\r\n\r\n[B]\r\n[a]\r\nk=5\r\n", "A", "k", "7",
       "[A]\r\nx=1\r\nk=7\r\n\r\n[B]\r\n[a]\r\nk=5\r\n"},
      {"inserted before a comment", "[S]\r\na=1\r\n; note\r\nb=2\r\n", "S", "c", "3",
       "[S]\r\na=1\r\nc=3\r\n; note\r\nb=2\r\n"},
      {"inserted behind a header with no entries", "[S]\r\n[T]\r\n", "S", "c", "3", "[S]\r\nc=3\r\n[T]\r\n"},
      {"new section appended without a blank line", "[A]\n", "B", "k", "v", "[A]\n[B]\r\nk=v\r\n"},
      {"lone carriage returns", "[S]\rk=1\r", "S", "k", "2", "[S]\rk=2\r\r\n"},
      {"empty old value", "[S]\r\nk=\r\n", "S", "k", "v", "[S]\r\nk=v\r\n"},
      {"entries before any section are never found", "k=1\r\n[S]\r\n", "S", "k", "2", "k=1\r\n[S]\r\nk=2\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(vux::ini::Set(c.text, c.section, c.key, c.value), c.want) << c.what;
}

// A pair of equal quotes around a value is removed, while a lone quote or two different ones stay
// part of it. A second section of the same name is not searched, so "j" under the repeated [A] is
// not found.
TEST(IniFind, ValuesAndQuotes) {
  struct Case {
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"[S]\nk = 'quoted value' \n", "S", "k", "quoted value"},
      {"[S]\nk='mixed\"\n", "S", "k", "'mixed\""},
      {"[S]\nk=\"\"\n", "S", "k", ""},
      {"[S]\nk='\n", "S", "k", "'"},
      {"[S]\nk=a=b\n", "S", "k", "a=b"},
      {"[S]\n;k=1\nk\n", "S", "k", std::nullopt},
      {"[S]\n[T]\nk=1\n", "S", "k", std::nullopt},
      {"[ Disp lay \nk=1\n", "disp LAY", "k", "1"},  // no ']': the name runs to the last non-blank
      {"[S] trailing\n\n  K =2", "s", "k", "2"},
      {"[A]\nk=1\n[A]\nj=2\n", "A", "j", std::nullopt},
      {"k=1\n", "", "k", std::nullopt},
  };
  // The comparison is between optionals, which keeps a present but empty value (k="" gives "")
  // apart from a key that is not there (nullopt).
  for (const Case& c : cases) EXPECT_EQ(vux::ini::Find(c.text, c.section, c.key), c.want) << c.text;
}

TEST(IniFiles, ReadIntAndReadString) {
  TempDir dir;
  const auto file = dir.Write("zandrovia.ini",
                              "[Display]\r\nHex=0x1F\r\nTail=-12abc\r\nPlus=+\r\nWord=word\r\nEmpty=\r\n"
                              "Wrap=4294967297\r\nNegHex=-0x10\r\nScale= 2 \r\nLong=abcdef\r\n");
  struct IntCase {
    const char* key;
    int want;
  };
  // Parsing stops at the first character that does not fit: "-12abc" gives -12, and "word" gives
  // 0. The default 99 is used for an absent key and for an empty value. 4294967297 is 2^32 + 1 and
  // keeps its low 32 bits, which are 1.
  const IntCase ints[] = {{"Hex", 31},  {"Tail", -12}, {"Plus", 0},    {"Word", 0},   {"Empty", 99},
                          {"Wrap", 1},  {"NegHex", -16}, {"Scale", 2}, {"Missing", 99}};
  for (const IntCase& c : ints) EXPECT_EQ(vux::ini::ReadInt(file, "Display", c.key, 99), c.want) << c.key;
  EXPECT_EQ(vux::ini::ReadInt(dir / "missing.ini", "Display", "Hex", 5), 5);

  EXPECT_EQ(vux::ini::ReadString(file, "Display", "Scale", "1", 64), "2");
  // The size counts one place for a terminator, so 3 leaves room for "ab" and 0 for nothing. The
  // default goes through the same trimming and cutting: "1 \t " becomes "1", and "fallback" with
  // size 5 becomes "fall".
  EXPECT_EQ(vux::ini::ReadString(file, "Display", "Long", "1", 3), "ab");
  EXPECT_EQ(vux::ini::ReadString(file, "Display", "Long", "1", 0), "");
  EXPECT_EQ(vux::ini::ReadString(file, "Display", "Missing", "1 \t ", 64), "1");
  EXPECT_EQ(vux::ini::ReadString(dir / "missing.ini", "Display", "Scale", "fallback", 5), "fall");
}

TEST(IniFiles, WriteStringCreatesAMissingFile) {
  TempDir dir;
  const auto file = dir / "zandrovia.ini";
  ASSERT_TRUE(vux::ini::WriteString(file, "Display", "MaxFps", "60"));
  EXPECT_EQ(vux::testsupport::ReadFile(file), "[Display]\r\nMaxFps=60\r\n");
  ASSERT_TRUE(vux::ini::WriteString(file, "Display", "Windowed", "1"));
  EXPECT_EQ(vux::testsupport::ReadFile(file), "[Display]\r\nMaxFps=60\r\nWindowed=1\r\n");
}

TEST(IniFiles, WriteStringReplacesTheFileAsAWhole) {
  TempDir dir;
  const auto file = dir.Write("Mirtavale.ini", "; options\r\n[Game]\r\nSpeed=1\r\n");
  // 0640 differs from the 0600 that mkstemp gives and from the 0644 usual under a umask of 022, so
  // finding it afterwards shows that the mode was carried over.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // A reader that has the old file open keeps seeing it whole: the new text
  // goes to a new file that is renamed over the old one, never written in place.
  std::ifstream old_reader(file, std::ios::binary);
  // The names differ in case from those in the file; the entry is still found, and the file keeps
  // its own spelling.
  ASSERT_TRUE(vux::ini::WriteString(file, "game", "speed", "2"));
  const std::string old_text((std::istreambuf_iterator<char>(old_reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(old_text, "; options\r\n[Game]\r\nSpeed=1\r\n");
  EXPECT_EQ(vux::testsupport::ReadFile(file), "; options\r\n[Game]\r\nSpeed=2\r\n");
  struct stat info;
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "permissions survive the replacement";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST(IniFiles, FailedWriteSaysWhy) {
  TempDir dir;
  fs::create_directories(dir / "folder.ini");
  std::string error;
  // The target is a directory, so the attempt ends at reading the old text, before anything is
  // written.
  EXPECT_FALSE(vux::ini::WriteString(dir / "folder.ini", "A", "k", "v", error));
  EXPECT_EQ(error, "cannot read " + (dir / "folder.ini").string());
  const fs::path missing = dir / "no" / "dir.ini";
  // A file that does not exist counts as empty text, so this call gets past reading and fails
  // where the temporary file would be created, because the parent folder is absent.
  EXPECT_FALSE(vux::ini::WriteString(missing, "A", "k", "v", error));
  EXPECT_EQ(error, "cannot write " + missing.string() + ": cannot create a temporary file: No such file or directory");

  // Without an error out-parameter the reason goes to the log.
  static std::string logged;
  // The lambda captures nothing, so the string it fills has to be static.
  vux::log::SetTap([](const char* message) { logged = message; });
  EXPECT_FALSE(vux::ini::WriteString(missing, "A", "k", "v"));
  vux::log::SetTap(nullptr);
  // The same path failed in the same way in the call above, so the logged line must equal the text
  // that call left in error.
  EXPECT_EQ(logged, error);
}

TEST(IniFiles, FailedWriteLeavesNothingBehind) {
  TempDir dir;
  EXPECT_FALSE(vux::ini::WriteString(dir / "no" / "such" / "dir.ini", "A", "k", "v"));
  // The inner folder makes the target non-empty, so its survival shows that the failed write did
  // not clear the target away.
  fs::create_directories(dir / "folder.ini" / "keep");
  EXPECT_FALSE(vux::ini::WriteString(dir / "folder.ini", "A", "k", "v"));
  EXPECT_TRUE(fs::is_directory(dir / "folder.ini" / "keep"));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  // The one entry is folder.ini: no temporary file stayed, and the first call did not create the
  // "no" folder on its way to failing.
  EXPECT_EQ(files, 1);
}

}  // namespace
