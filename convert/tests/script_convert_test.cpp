/*
 * Checks how the scripts of an installation become pack files. Most tests build a source in
 * memory, run ConvertScripts into a sink and compare the written text, the count and the error. A
 * run converts the object scripts, then the scenario scripts, and then reads the executable for
 * the state and message vocabularies; the counts expected on failure rely on that order. Further
 * tests cover the byte decoding alone, the fixed feedback vocabulary, and reading a finished pack
 * with the game's own reader.
 */
#include "convert/script_convert.h"

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "content/script_pack.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_exe.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using nlohmann::json;
using testsupport::ComplementText;
using testsupport::FixtureExecutable;
using testsupport::TempDir;

// Gives an absent file a text of its own, so that it cannot pass for an empty one and a failed
// comparison shows what happened.
std::string Text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<absent>");
}

// An installation with the executable, one object script and one scenario.
MemorySource Installation() {
  // The failure cases count on exactly these two scripts: a count of 1 means that the object
  // script was written, 2 that the scenario script was written as well.
  MemorySource source;
  source.Add("Mirtavale.exe", FixtureExecutable());
  source.Add("Data/Script/Object/GuestLogic.MVX", ComplementText("STATE Idle\r\n  ON Hello\r\n"));
  source.Add("Data/Scenario/Scenario1/Scenario1.mvx", ComplementText("START\r\n"));
  return source;
}

TEST(ScriptConvert, DecodeScript) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool ok;
    std::string result;  // the text, or the message
  };
  // Each stored byte is the bitwise complement of its character: 0x9E gives 0x61, the letter a,
  // and 0xFF gives 0. A byte below 0x80, such as 0x41, would give 0xBE and is refused with its
  // zero-based position. The text with the NUL needs an explicit length, or it would end at the
  // NUL.
  const std::vector<Case> cases = {
      {ComplementText("a\r\nb"), true, "a\r\nb"},
      {{0xFF, 0x9E}, true, std::string("\0a", 2)},
      {{}, false, "script is empty"},
      {{0x41, 0x9E}, false, "byte 0 is not ASCII"},
      {{0x9E, 0x9E, 0x9E, 0x7F}, false, "byte 3 is not ASCII"},
  };
  for (const Case& c : cases) {
    // Decoding must replace the old content, not append to it.
    std::string text = "stale";
    std::string error;
    EXPECT_EQ(DecodeScript(c.bytes, text, error), c.ok) << c.result;
    EXPECT_EQ(c.ok ? text : error, c.result);
  }
}

TEST(ScriptConvert, WritesScriptsAndVocabularies) {
  MemorySource source = Installation();
  // Just the last extension is replaced, so the inner dot stays in a.b.obs.
  source.Add("Data/Script/Object/a.b.mvx", ComplementText("x"));
  // None of these three makes a script: the first has no stem, the second no extension, and the
  // third is a text file inside a folder whose name ends like a script.
  source.Add("Data/Script/Object/.mvx", ComplementText("ignored"));
  source.Add("Data/Script/Object/NoExtension", ComplementText("ignored"));
  source.Add("Data/Script/Object/dir.mvx/inner.txt", ComplementText("ignored"));
  // The folder gives the scenario its id. The script in it may have another name, and its
  // extension may be in any case.
  source.Add("Data/Scenario/SandScenario2/Any.MvX", ComplementText("SANDBOX\n"));
  source.Add("Data/Scenario/readme.txt", ComplementText("plain files beside the folders are ignored"));
  MemorySink sink;
  int count = -1;
  std::string error;
  ASSERT_TRUE(ConvertScripts(source, sink, count, error)) << error;
  EXPECT_EQ(count, 4);
  // The output name is lowered. One header line with the script kind comes before the decoded
  // text, whose line ends stay as they were.
  EXPECT_EQ(Text(sink.Read("scripts/object/guestlogic.obs")), "#vux-script 1 object\nSTATE Idle\r\n  ON Hello\r\n");
  EXPECT_EQ(Text(sink.Read("scripts/object/a.b.obs")), "#vux-script 1 object\nx");
  EXPECT_EQ(Text(sink.Read("scenarios/s1/world.wsc")), "#vux-script 1 world\nSTART\r\n");
  EXPECT_EQ(Text(sink.Read("scenarios/sandbox2/world.wsc")), "#vux-script 1 world\nSANDBOX\n");
  // The 4 counted scripts and 3 vocabularies, which the count leaves out.
  EXPECT_EQ(sink.Files().size(), 7u);

  // The start and the end are compared as text, because parsing would hide the order of the
  // members, the indentation and the closing newline.
  const std::string object_text = Text(sink.Read("scripts/object_vocabulary.json"));
  EXPECT_TRUE(object_text.starts_with("{\n \"format\": \"vux.object_script_vocabulary\",\n \"version\": 1,\n \"states\": [\n  {\n   \"id\": 0,"))
      << object_text.substr(0, 120);
  EXPECT_TRUE(object_text.ends_with("]\n}\n"));
  const json object = json::parse(object_text);
  const json world = json::parse(Text(sink.Read("scripts/world_vocabulary.json")));
  EXPECT_EQ(object["states"].size(), 135u);
  EXPECT_EQ(object["messages"].size(), 108u);
  EXPECT_EQ(world["format"], "vux.world_script_vocabulary");
  // Both script kinds share one message list.
  EXPECT_EQ(world["messages"], object["messages"]);
  EXPECT_EQ(Text(sink.Read("scripts/feedback_vocabulary.json")), FeedbackVocabularyJson());
}

TEST(ScriptConvert, TheGameReadsTheWrittenScripts) {
  TempDir pack;
  std::unique_ptr<PackSink> sink = OpenDirectorySink(pack.path());
  int count = 0;
  std::string error;
  ASSERT_TRUE(ConvertScripts(Installation(), *sink, count, error)) << error;
  std::string text;
  // The game asks by the old path, with the .lgc extension and either kind of slash. The reader
  // has to find the pack file from that and drop the header line, so the text expected below is
  // the script alone.
  ASSERT_TRUE(script_pack::ReadPackScript(pack.path(), "data\\Script\\Object\\GuestLogic.lgc", script_pack::kObject,
                                          text, error))
      << error;
  EXPECT_EQ(text, "STATE Idle\r\n  ON Hello\r\n");
  ASSERT_TRUE(script_pack::ReadPackScript(pack.path(), "data/Scenario/Scenario1/Scenario1.lgc", script_pack::kWorld,
                                          text, error))
      << error;
  EXPECT_EQ(text, "START\r\n");
}

TEST(ScriptConvert, Failures) {
  struct Case {
    const char* name;
    std::function<void(MemorySource&)> change;
    std::string message;
    int count;  // scripts written before the failure
  };
  // The counts show how far a run got. Clashing or unusable names are found before any script of
  // that group is written: 0 for object scripts, 1 for scenarios, since the object script is
  // already out. A bad byte shows up when its own script is decoded, so Zed.mvx fails after
  // GuestLogic.MVX was written.
  const std::vector<Case> cases = {
      {"object scripts differing in case",
       [](MemorySource& s) { s.Add("Data/Script/Object/guestlogic.mvx", ComplementText("other")); },
       "GuestLogic.MVX and guestlogic.mvx both convert to scripts/object/guestlogic.obs", 0},
      {"scenario folders differing in case",
       [](MemorySource& s) { s.Add("Data/Scenario/SCENARIO1/x.mvx", ComplementText("other")); },
       "SCENARIO1/x.mvx and Scenario1/Scenario1.mvx both convert to scenarios/s1/world.wsc", 1},
      {"a name that makes no pack path",
       [](MemorySource& s) { s.Add("Data/Script/Object/Guest Logic.mvx", ComplementText("x")); },
       "Guest Logic.mvx: does not make a pack path (scripts/object/guest logic.obs)", 0},
      {"a bad byte",
       [](MemorySource& s) { s.Add("Data/Script/Object/Zed.mvx", std::vector<std::uint8_t>{0x9E, 0x9E, 0x20}); },
       "Zed.mvx: byte 2 is not ASCII", 1},
      {"an empty script", [](MemorySource& s) { s.Add("Data/Script/Object/Zed.mvx", {}); }, "Zed.mvx: script is empty", 1},
      {"no scenario id",
       [](MemorySource& s) { s.Add("Data/Scenario/Extra/Extra.mvx", ComplementText("x")); },
       "scenario folder Extra has no id (expected Scenario<n> or SandScenario<n>)", 1},
      {"two scenario scripts",
       [](MemorySource& s) { s.Add("Data/Scenario/Scenario1/Other.mvx", ComplementText("x")); },
       "Scenario1: expected one .mvx script, found 2", 1},
      {"no scenario script",
       [](MemorySource& s) { s.Add("Data/Scenario/Scenario2/Scenario2.pis", ComplementText("x")); },
       "Scenario2: expected one .mvx script, found 0", 1},
      {"no object scripts",
       [](MemorySource& s) {
         // Starts from an empty source because this case needs files to be absent, and Add can
         // merely put more in. The assignment replaces the whole installation.
         MemorySource fresh;
         fresh.Add("Data/Script/Object/readme.txt", {});
         fresh.Add("Data/Scenario/Scenario1/Scenario1.mvx", ComplementText("x"));
         s = fresh;
       },
       "no object scripts in Data/Script/Object", 0},
      {"no scenario folder",
       [](MemorySource& s) {
         // One of the two folders is enough to trigger this message, and the object script that is
         // there is not written.
         MemorySource fresh;
         fresh.Add("Data/Script/Object/a.mvx", ComplementText("x"));
         s = fresh;
       },
       "no Data/Script/Object or Data/Scenario in the installation", 0},
      {"no executable",
       [](MemorySource& s) {
         // Both scripts are converted before the executable is looked up, hence the count of 2.
         MemorySource fresh;
         fresh.Add("Data/Script/Object/a.mvx", ComplementText("x"));
         fresh.Add("Data/Scenario/Scenario1/Scenario1.mvx", ComplementText("x"));
         s = fresh;
       },
       "Mirtavale.exe not found in ", 2},
      {"an executable without the tables",
       [](MemorySource& s) { s.Add("Mirtavale.exe", testsupport::BuildPeFixture({})); },
       "no state and message tables ({id, name} records, the messages numbered by index)", 2},
      {"not an executable", [](MemorySource& s) { s.Add("Mirtavale.exe", {}); }, "not an MZ executable", 2},
  };
  for (const Case& c : cases) {
    MemorySource source = Installation();
    c.change(source);
    MemorySink sink;
    int count = -1;
    std::string error;
    EXPECT_FALSE(ConvertScripts(source, sink, count, error)) << c.name;
    EXPECT_EQ(error, c.message) << c.name;
    EXPECT_EQ(count, c.count) << c.name;
    // The vocabularies come after the last check, so a failed run must not leave this one behind.
    EXPECT_FALSE(sink.Read("scripts/object_vocabulary.json")) << c.name;
  }
}

TEST(ScriptConvert, AnUnreadableExecutableIsNotParsedAsEmpty) {
  TempDir dir;
  testsupport::FixtureInstall install;
  install.Set("Data/Script/Object/a.mvx", ComplementText("x"));
  install.Set("Data/Scenario/Scenario1/Scenario1.mvx", ComplementText("x"));
  // A file below this name turns MIRTAVALE.EXE into a folder on disk. The lookup finds the name,
  // but reading it fails. Treating that as empty content would give the misleading "not an MZ
  // executable".
  install.Set("MIRTAVALE.EXE/not-a-file", "");
  install.Write(dir.path());
  std::unique_ptr<ByteSource> source = OpenDirectorySource(dir.path());
  MemorySink sink;
  int count = 0;
  std::string error;
  EXPECT_FALSE(ConvertScripts(*source, sink, count, error));
  EXPECT_EQ(error, "cannot read " + source->Describe("MIRTAVALE.EXE") + " (not a regular file)");
}

TEST(ScriptConvert, FeedbackVocabulary) {
  const std::string text = FeedbackVocabularyJson();
  // Two calls must give the same text, byte for byte.
  EXPECT_EQ(text, FeedbackVocabularyJson());
  EXPECT_TRUE(text.ends_with("}\n"));
  EXPECT_NE(text.find("\n \"commodity_keys\": [\n  \"FEEDBACK_ACCOMMODATION\",\n"), std::string::npos);
  const json document = json::parse(text);
  EXPECT_EQ(document["commodity_keys"].size(), 26u);
  EXPECT_EQ(document["commodity_keys"][25], "FEEDBACK_SCARED");
  EXPECT_EQ(document["message_types"].size(), 13u);
  // This type has "silences" where the one below has a number. The order of the members does not
  // matter in these comparisons, because plain json sorts its keys.
  EXPECT_EQ(document["message_types"][1], json({{"silences", "object"}, {"word", "MESS_TYPE_OBJECT"}}));
  // The type number is not the index: the entry at 12 has type 13.
  EXPECT_EQ(document["message_types"][12], json({{"type", 13}, {"word", "MESS_TYPE_SECURITYGUARD"}}));
  EXPECT_EQ(document["missing_staff"][3],
            json({{"class", "SecurityGuard"}, {"key", "FEEDBACK_NO_SECURITY"}, {"type", "MESS_TYPE_SECURITYGUARD"}}));
  EXPECT_EQ(document["professions"][5], json({{"hire_type", 5}, {"name", "SecurityGuard"}}));
}

}  // namespace
}  // namespace vux::convert
