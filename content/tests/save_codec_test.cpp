/*
 * Takes save documents through reading the pack's identity, writing, filling in defaults and
 * converting between the file's form and the engine's. Most tests build a document from a fixture,
 * change one thing and compare files, messages or JSON. Writing is held to three rules: the text
 * is byte for byte what the JSON library gives, the verdict is that of the schema, and a failed
 * write leaves the old file and no temporary one. The overloads that take the document over or get
 * records one by one are compared with the plain one.
 */
#include "content/save_codec.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

#include "base/sha256.h"
#include "content/save_check.h"
#include "content/save_forms.h"
#include "content_testsupport/fixture_save.h"
#include "save_conversions.h"
#include "save_fixture.h"
#include "content_testsupport/fixture_pack.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/temp_dir.h"

namespace vux::formats {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using namespace save_test;
using testsupport::FixturePack;
using testsupport::ReadFile;
using testsupport::TempDir;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs the test body inside a directory, so that messages show relative paths.
class InDirectory {
 public:
  // The working directory belongs to the whole process, so the old one is saved before the change
  // and restored in the destructor. Declare this after the TempDir it enters: it is then destroyed
  // first and leaves the directory before the TempDir goes.
  explicit InDirectory(const fs::path& directory) : previous_(fs::current_path()) { fs::current_path(directory); }
  ~InDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

ordered_json TextTable(ordered_json entries) {
  return {{"format", "vux.text"}, {"version", 1}, {"language", "en"}, {"entries", std::move(entries)}};
}

// ---- The pack origin ----------------------------------------------------------

struct OriginCase {
  const char* name;
  std::function<void(const FixturePack&)> edit;  // after the standard files, before nothing else
  std::string error;                             // empty: success
};

TEST(SaveOriginTest, Failures) {
  const std::vector<OriginCase> cases = {
      {"no pack.json", [](const FixturePack& p) { p.Remove("pack.json"); },
       "cannot read packs/base/pack.json (run vux-convert pack first)"},
      {"pack.json not an object", [](const FixturePack& p) { p.Write("pack.json", "[1, 2]"); },
       "cannot read packs/base/pack.json (run vux-convert pack first)"},
      {"pack.json not JSON", [](const FixturePack& p) { p.Write("pack.json", "{\"id\": "); },
       "cannot read packs/base/pack.json (run vux-convert pack first)"},
      {"language not a text", [](const FixturePack& p) { p.EditJson("pack.json", [](ordered_json& m) { m["language"] = 5; }); },
       "packs/base/pack.json: no id, content_version or language"},
      {"no content version",
       [](const FixturePack& p) { p.EditJson("pack.json", [](ordered_json& m) { m.erase("content_version"); }); },
       "packs/base/pack.json: no id, content_version or language"},
      {"a language that leaves the pack's text folder",
       [](const FixturePack& p) { p.EditJson("pack.json", [](ordered_json& m) { m["language"] = "../../en"; }); },
       "packs/base/pack.json: language \"../../en\" is not a language tag"},
      {"entries not a list",
       [](const FixturePack& p) { p.WriteJson("text/en.json", TextTable(ordered_json::object())); },
       "cannot read packs/base/text/en.json (the text table of the pack's language)"},
      {"no text table", [](const FixturePack& p) { p.Remove("text/en.json"); },
       "cannot read packs/base/text/en.json (the text table of the pack's language)"},
  };
  for (const OriginCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    FixturePack pack(root.path());
    pack.WriteJson("text/en.json", TextTable(ordered_json::array()));
    pack.WriteManifest();
    // Runs after the standard files are written, so the edit is the one thing wrong with the pack.
    c.edit(pack);
    // The pack is read by a relative path below; it resolves against root, and the messages then
    // hold packs/base without the temporary folder.
    InDirectory here(root.path());
    SaveOrigin origin;
    std::string error;
    EXPECT_FALSE(ReadSavePackOrigin("packs/base", origin, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(SaveOriginTest, ReadsIdentityTextsAndStates) {
  TempDir root;
  FixturePack pack(root.path());
  // Two entries are named A, and the first, x, is kept. Rows that are not a pair of strings are
  // skipped: a single element, a number as the key, or a bare text. They also keep the library
  // from taking the braces for an object, which it does when every element is a pair starting with
  // a string.
  pack.WriteJson("text/en.json", TextTable({{"A", "x"}, {"A", "y"}, {"B"}, {1, "z"}, "C", {"D", "é"}}));
  pack.WriteManifest();

  SaveOrigin origin;
  // Set beforehand by the caller and not among what the reader fills in, so it has to survive.
  origin.file = "save3.dat";
  std::string error;
  ASSERT_TRUE(ReadSavePackOrigin(pack.dir(), origin, error)) << error;
  EXPECT_EQ(origin.file, "save3.dat");
  EXPECT_EQ(origin.id, "base");
  EXPECT_EQ(origin.content_version, "1.0.0");
  EXPECT_EQ(origin.language, "en");
  EXPECT_EQ(origin.pack_hash, sha256::OfFile(pack / "pack.json").value());
  EXPECT_EQ(origin.texts, (std::map<std::string, std::string>{{"A", "x"}, {"D", "é"}}));
  EXPECT_THAT(origin.states, IsEmpty());  // no vocabulary is no error

  // The mod layer's text table and vocabulary win; malformed states are skipped.
  pack.WriteMod("text/en.json", TextTable(ordered_json::array({ordered_json::array({"M", "mod"})})).dump());
  // The first entry for an id wins, so 3 stays STATE_IDLE. An id that is missing or no number
  // becomes -1, where STATE_BAD_ID comes before STATE_NO_ID. A missing name becomes an empty text,
  // and 4294967301 = 2^32 + 5 is cut to 32 bits and gives 5.
  pack.WriteMod("scripts/object_vocabulary.json",
                R"({"states": [{"id": 3, "name": "STATE_IDLE"}, 7, {"id": 3, "name": "STATE_LATER"},
                               {"id": "x", "name": "STATE_BAD_ID"}, {"name": "STATE_NO_ID"}, {"id": 4},
                               {"id": 4294967301, "name": "STATE_WIDE"}]})");
  // Left over from an earlier use of the same origin; the expected map lacks it, so a read
  // replaces the states and does not add to them.
  origin.states[99] = "STATE_STALE";
  ASSERT_TRUE(ReadSavePackOrigin(pack.dir(), origin, error)) << error;
  EXPECT_EQ(origin.texts, (std::map<std::string, std::string>{{"M", "mod"}}));
  EXPECT_EQ(origin.states, (std::map<std::int32_t, std::string>{{-1, "STATE_BAD_ID"}, {3, "STATE_IDLE"}, {4, ""}, {5, "STATE_WIDE"}}));
}

// ---- Floats -------------------------------------------------------------------

TEST(SaveFloatTest, BothFormsReadBack) {
  const struct {
    json value;
    std::optional<std::uint32_t> bits;
  } cases[] = {
      {1, 0x3F800000u},
      {0.1, 0x3DCCCCCDu},
      {-0.0, 0x80000000u},
      {"f32:7fc00000", 0x7FC00000u},
      {"f32:7FC00000", 0x7FC00000u},
      {"f32:7fc0000", std::nullopt},
      {"F32:7fc00000", std::nullopt},
      {true, std::nullopt},
      {nullptr, std::nullopt},
      // Text the strict form refuses, which a strtoul-style reading took or threw on.
      {"f32:zzzzzzzz", std::nullopt},
      {"f32:-0000001", std::nullopt},
      {"f32: 7fc0000", std::nullopt},
      {"f32:0x7fc000", std::nullopt},
      {"f32:+7fc0000", std::nullopt},
  };
  // Numbers give the bits of the nearest float; text must be f32: in lower case and exactly eight
  // hex digits of either case. Signs, spaces, 0x and seven digits are refused, as are booleans and
  // null.
  for (const auto& c : cases) {
    EXPECT_EQ(SaveFloatBits(c.value), c.bits) << c.value.dump();
  }
  // Infinity and NaN have no JSON number, so they are written as their bits. A finite float takes
  // a short decimal that reads back to it, 0.1 for 0x3DCCCCCD.
  EXPECT_EQ(SaveFloat(0x7F800000u), ordered_json("f32:7f800000"));
  EXPECT_EQ(SaveFloat(0xFFC00001u), ordered_json("f32:ffc00001"));
  EXPECT_EQ(SaveFloat(0x3DCCCCCDu).dump(), "0.1");
  // The extremes go through text and back: the largest float of either sign, the smallest one
  // above zero, and negative zero, whose sign bit a plain 0 would lose.
  for (std::uint32_t bits : {0x7F7FFFFFu, 0xFF7FFFFFu, 0x00000001u, 0x80000000u, 0x3DCCCCCDu}) {
    EXPECT_EQ(SaveFloatBits(json::parse(SaveFloat(bits).dump())), bits) << std::hex << bits;
  }
}

TEST(SaveFloatTest, LargestFloatsPassTheSchema) {
  // The shortest text of FLT_MAX, 3.4028235e+38, reads as a double just above FLT_MAX.
  json doc = MinimalSave();
  doc["header"]["day_time"] = json::parse(SaveFloat(0x7F7FFFFFu).dump());
  doc["header"]["cash"] = json::parse(SaveFloat(0xFF7FFFFFu).dump());
  EXPECT_THAT(EmbeddedSchemas().Validate("vux.save", doc), IsEmpty());
  doc["header"]["cash"] = 3.5e38;
  EXPECT_THAT(EmbeddedSchemas().Validate("vux.save", doc), ::testing::Not(IsEmpty()));
}

// ---- Writing ------------------------------------------------------------------

// A small valid save in the writer's member order.
ordered_json WritableSave() {
  // json keeps its members sorted by name, so the top level is copied member by member into an
  // ordered_json in the order the writer uses. Going through text converts between the two types.
  // A 4 x 4 map keeps the files short.
  const json plain = MinimalSave(4);
  ordered_json doc;
  for (const char* member : {"format", "version", "header", "world", "map", "objects", "managers"}) {
    doc[member] = ordered_json::parse(plain[member].dump());
  }
  doc["header"]["title_text"] = "Plage d'été";
  return doc;
}

// The names in a directory, sorted: a write must leave no temporary file behind.
std::vector<std::string> NamesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SaveWriteTest, WritesIndentedTextEndingWithALineFeed) {
  TempDir dir;
  // Neither folder exists yet; the writer has to create both.
  const fs::path file = dir / "savegames" / "deep" / "save1.vux.save";
  ordered_json doc = WritableSave();
  std::string error;
  ASSERT_TRUE(WriteVuxSaveDocument(doc, file, EmbeddedSchemas(), error)) << error;
  const std::string text = ReadFile(file);
  // One space of indent for each level. The first two members take exactly 40 characters.
  EXPECT_EQ(text.substr(0, 40), "{\n \"format\": \"vux.save\",\n \"version\": 2,\n");
  EXPECT_THAT(text, HasSubstr("\n \"header\": {\n  \"converted_from\": null,\n  \"packs\": [\n   {\n    \"content"));
  EXPECT_THAT(text, HasSubstr("\"title_text\": \"Plage d'été\""));
  EXPECT_TRUE(text.ends_with("}\n"));
  EXPECT_FALSE(text.ends_with("}\n\n"));
  EXPECT_EQ(json::parse(text), json::parse(doc.dump()));
  EXPECT_EQ(NamesIn(file.parent_path()), std::vector<std::string>{"save1.vux.save"});
}

// Numbers and empty lists are written in the library's own forms too: a float
// keeps its ".0", -0.0 its sign, large ones their exponent.
TEST(SaveWriteTest, NumbersAreTheLibrarysText) {
  struct Case {
    const char* name;
    const char* pointer;
    ordered_json value;
  };
  const Case cases[] = {
      {"float with a fraction", "/world/game_time", 0.1},
      {"float without one", "/world/game_time", 3.0},
      {"negative zero", "/world/game_time", -0.0},
      {"zero", "/world/game_time", 0.0},
      {"whole number", "/world/game_time", 1000000.0},
      {"negative whole number", "/world/game_time", -8388607.0},
      {"whole number past the short form", "/world/game_time", 8388608.0},
      {"large whole number", "/world/game_time", 123456792.0},
      {"large float", "/world/game_time", 1e21},
      {"smallest float", "/world/game_time", 5e-324},
      {"largest float", "/world/game_time", 3.4028234663852886e38},
      {"large integer", "/world/game_day", std::int64_t{2147483647}},
      {"empty list", "/map/areas_open", ordered_json::array()},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ordered_json doc = WritableSave();
    // The pointer names the member to replace, for example /world/game_time, so that one value
    // differs from a valid save.
    doc[ordered_json::json_pointer(c.pointer)] = c.value;
    const fs::path file = dir / "save1.vux.save";
    std::string error;
    ASSERT_TRUE(WriteVuxSaveDocument(doc, file, EmbeddedSchemas(), error)) << error;
    // The expected text comes from the library itself, so the test holds whatever form it picks
    // for 1e21 or 5e-324; the file adds a line feed.
    EXPECT_EQ(ReadFile(file), doc.dump(1, ' ', false, ordered_json::error_handler_t::strict) + "\n");
  }
}

// The text is the JSON library's own indented text of the document, byte for
// byte, and a string that is not UTF-8 is refused with the library's words.
TEST(SaveWriteTest, WritesTheLibrarysTextByteForByte) {
  TempDir dir;
  const fs::path file = dir / "save1.vux.save";
  ordered_json doc = WritableSave();
  // Mixes characters with a short escape, a control character without one, and UTF-8 sequences of
  // two, three and four bytes.
  doc["header"]["title_text"] = std::string("tab\t quote\" back\\ bell\x07 del\x7f \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  std::string error;
  ASSERT_TRUE(WriteVuxSaveDocument(doc, file, EmbeddedSchemas(), error)) << error;
  EXPECT_EQ(ReadFile(file), doc.dump(1) + "\n");

  // A sequence cut short, a surrogate half, and a code point above U+10FFFF. The last literal is
  // split because b would otherwise be read as a further hex digit of the escape before it.
  for (const char* bad : {"\xC3", "a\xED\xA0\x80", "\xF4\x90\x80\x80" "b"}) {
    doc["header"]["title_text"] = bad;
    std::string expected;
    try {
      doc.dump(1);
    } catch (const nlohmann::json::exception& e) {
      expected = std::string("vux.save schema:\n  ") + e.what();
    }
    // Guards the comparison: if the library accepted the text, expected would be empty and prove
    // nothing.
    ASSERT_FALSE(expected.empty()) << bad;
    EXPECT_FALSE(WriteVuxSaveDocument(doc, file, EmbeddedSchemas(), error));
    EXPECT_EQ(error, expected);
  }
}

TEST(SaveWriteTest, RefusedDocumentsWriteNothing) {
  TempDir dir;
  const fs::path file = dir / "save1.vux.save";
  // Not a save at all, so a write that touched the file would show in the comparisons below.
  testsupport::WriteFile(file, "previous save");
  ordered_json doc = WritableSave();
  doc["version"] = 3;
  std::string error;
  EXPECT_FALSE(WriteVuxSaveDocument(doc, file, EmbeddedSchemas(), error));
  EXPECT_EQ(error, "vux.save schema:\n  /version: expected 2, got 3");

  doc = WritableSave();
  doc["header"]["title_text"] = std::string("\xff\xfe", 2);  // not UTF-8: cannot be written as JSON
  EXPECT_FALSE(WriteVuxSaveDocument(doc, file, EmbeddedSchemas(), error));
  EXPECT_EQ(ReadFile(file), "previous save");

  // A directory in the file's place: refused, not thrown.
  fs::create_directory(dir / "taken");
  EXPECT_FALSE(WriteVuxSaveDocument(WritableSave(), dir / "taken", EmbeddedSchemas(), error));
  // The text goes to a temporary file that is renamed last, so this fails at the final step; the
  // listing below shows that the temporary file was removed too.
  EXPECT_EQ(error, "cannot write " + (dir / "taken").string() + ": cannot rename the temporary file: Is a directory");
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"save1.vux.save", "taken"}));
  // A file where the parent directory should be: refused, not thrown.
  EXPECT_FALSE(WriteVuxSaveDocument(WritableSave(), file / "save1.vux.save", EmbeddedSchemas(), error));
  // The parent is a regular file here, so the write stops at creating the folder.
  EXPECT_EQ(error, "cannot write " + (file / "save1.vux.save").string() + ": cannot create the folder " +
                       file.string() + ": Not a directory");
  EXPECT_EQ(ReadFile(file), "previous save");
}

// A document the caller gives up is written with the same bytes and verdicts,
// and a text that cannot be written wins over a schema error either way.
TEST(SaveWriteTest, AGivenUpDocumentIsWrittenAlike) {
  const struct {
    const char* name;
    std::function<void(ordered_json&)> edit;
  } kCases[] = {
      {"valid", [](ordered_json&) {}},
      {"schema error", [](ordered_json& d) { d["version"] = 3; }},
      {"not UTF-8", [](ordered_json& d) { d["header"]["title_text"] = std::string("\xff", 1); }},
      {"both", [](ordered_json& d) {
         d["version"] = 3;
         d["header"]["title_text"] = std::string("\xff", 1);
       }},
  };
  TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ordered_json doc = WritableSave();
    c.edit(doc);
    const ordered_json copy = doc;
    const fs::path kept_file = dir / (std::string(c.name) + ".kept");
    const fs::path given_file = dir / (std::string(c.name) + ".given");
    std::string kept_error;
    std::string given_error;
    const bool kept = WriteVuxSaveDocument(doc, kept_file, EmbeddedSchemas(), kept_error);
    // std::move chooses the overload that may take the document over. Its contents are released on
    // success, so doc is null afterwards; on a refusal it is left whole and the caller can still
    // use it. Reading doc after the move below relies on that.
    const bool given = WriteVuxSaveDocument(std::move(doc), given_file, EmbeddedSchemas(), given_error);
    EXPECT_EQ(given, kept);
    EXPECT_EQ(given_error, kept_error);
    if (kept) {
      EXPECT_EQ(ReadFile(given_file), ReadFile(kept_file));
      EXPECT_TRUE(doc.is_null());  // given up and released
    } else {
      EXPECT_FALSE(fs::exists(given_file));
      EXPECT_EQ(doc, copy);  // refused: untouched
    }
  }
  ordered_json both = WritableSave();
  // Row 3 has both a wrong version and a broken string. type_error 316 is the library's error for
  // invalid UTF-8, so the message must begin with that and not with the version.
  kCases[3].edit(both);
  std::string error;
  ASSERT_FALSE(WriteVuxSaveDocument(both, dir / "both", EmbeddedSchemas(), error));
  EXPECT_TRUE(error.starts_with("vux.save schema:\n  [json.exception.type_error.316]")) << error;
}

// What our own text does not write (a binary value, nesting past 256 levels)
// is checked as the library's text reads back, and refused without a file.
TEST(SaveWriteTest, ValuesWithoutOurTextAreCheckedFromTheLibrarysText) {
  ordered_json deep = ordered_json::array();
  // Each round wraps the array in another one, which takes the nesting past the 256 levels.
  for (int i = 0; i < 300; ++i) deep = ordered_json::array({std::move(deep)});
  const struct {
    const char* name;
    ordered_json value;
  } kCases[] = {
      {"binary", ordered_json::binary({1, 2, 3})},
      {"300 levels", deep},
  };
  TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ordered_json doc = WritableSave();
    doc["world"]["extra"] = c.value;
    std::string expected;
    // The expected error is made by writing the document with the library, parsing that text and
    // checking the result, the path the writer has to agree with.
    ASSERT_FALSE(ValidateDocument(EmbeddedSchemas(), "vux.save", json::parse(doc.dump(1)), expected));
    std::string error;
    EXPECT_FALSE(WriteVuxSaveDocument(doc, dir / "kept", EmbeddedSchemas(), error));
    EXPECT_EQ(error, expected);
    EXPECT_FALSE(WriteVuxSaveDocument(std::move(doc), dir / "given", EmbeddedSchemas(), error));
    EXPECT_EQ(error, expected);
    // Both overloads were refused, and neither the file nor a temporary one nor a folder may
    // remain.
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// The writer checks the document as its text reads back: numbers change kind
// on the way (an integer without sign reads back unsigned, a float that is
// not finite is written as null), and the verdict and errors must be those of
// checking the text itself.
TEST(SaveWriteTest, ChecksTheDocumentAsItsTextReadsBack) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::function<void(ordered_json&)> edit;
  } kCases[] = {
      {"unchanged", [](ordered_json&) {}},
      {"signed integer", [](ordered_json& d) { d["version"] = std::int64_t{2}; }},
      {"unsigned integer", [](ordered_json& d) { d["version"] = std::uint64_t{2}; }},
      {"float for an integer", [](ordered_json& d) { d["version"] = 2.0; }},
      {"negative day", [](ordered_json& d) { d["world"]["game_day"] = -1; }},
      {"huge day", [](ordered_json& d) { d["world"]["game_day"] = std::numeric_limits<std::uint64_t>::max(); }},
      {"negative zero", [](ordered_json& d) { d["world"]["game_time"] = -0.0; }},
      {"NaN", [](ordered_json& d) { d["world"]["game_time"] = std::nan(""); }},
      {"infinity", [&](ordered_json& d) { d["world"]["game_time"] = -inf; }},
      {"text for a number", [](ordered_json& d) { d["world"]["game_time"] = "1.5"; }},
      {"unknown member", [](ordered_json& d) { d["world"]["zzz"] = ordered_json::array({1, -2, 3.5, nullptr}); }},
  };
  TempDir dir;
  for (const auto& c : kCases) {
    ordered_json doc = WritableSave();
    c.edit(doc);
    std::string checked, written;
    // The reference is a check of the document in memory. The writer's verdict and message must be
    // equal to it even where a number changes kind, such as the signed 2 that reads back unsigned.
    const bool valid = ValidateDocument(EmbeddedSchemas(), "vux.save", doc, checked);
    EXPECT_EQ(WriteVuxSaveDocument(doc, dir / "save.vux.save", EmbeddedSchemas(), written), valid) << c.name;
    EXPECT_EQ(written, checked) << c.name;
  }
}

using testsupport::FileSizeLimit;

TEST(SaveWriteTest, AWriteThatFailsHalfwayKeepsThePreviousSave) {
  TempDir dir;
  const fs::path file = dir / "save2.vux.save";
  ordered_json old_doc = WritableSave();
  std::string error;
  ASSERT_TRUE(WriteVuxSaveDocument(old_doc, file, EmbeddedSchemas(), error)) << error;
  const std::string previous = ReadFile(file);

  // A much larger save: the disk "fills up" after 8 KiB of it.
  ordered_json doc = ordered_json::parse(MinimalSave().dump());
  // 200 buildings on top of a 128 x 128 map with one height for each cell make far more than 8192
  // bytes.
  for (int i = 0; i < 200; ++i) doc["objects"].push_back(ordered_json::parse(Object(i, "building").dump()));
  {
    // The limit lives for this block alone, so the file can be read back and written again
    // afterwards.
    FileSizeLimit limit(8192);
    EXPECT_FALSE(WriteVuxSaveDocument(doc, file, EmbeddedSchemas(), error));
  }
  EXPECT_EQ(error, "cannot write " + file.string() + ": write failed: File too large");
  EXPECT_EQ(ReadFile(file), previous);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"save2.vux.save"});

  // The text reaches the file while the document is checked, but a refused
  // document is still reported as refused, not as a failed write.
  ordered_json invalid = doc;
  invalid["version"] = 3;
  {
    FileSizeLimit limit(8192);
    EXPECT_FALSE(WriteVuxSaveDocument(invalid, file, EmbeddedSchemas(), error));
  }
  // The write hits the limit here as well, but the schema's verdict is the one reported.
  EXPECT_EQ(error, "vux.save schema:\n  /version: expected 2, got 3");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"save2.vux.save"});

  // Without the limit the same save replaces the old one.
  ASSERT_TRUE(WriteVuxSaveDocument(doc, file, EmbeddedSchemas(), error)) << error;
  EXPECT_EQ(json::parse(ReadFile(file))["objects"].size(), 200u);
}

// Records handed over one at a time from a list of engine-form records; the
// record at `fail_at` cannot be made.
class ListedRecords final : public RecordSource {
 public:
  explicit ListedRecords(ordered_json records, std::size_t fail_at = SIZE_MAX)
      : records_(std::move(records)), fail_at_(fail_at) {}
  void Restart() override { at_ = 0; }
  bool Next(ordered_json& record, std::string& error) override {
    // false means either the end or a failure, and an empty error tells them apart, so an old
    // message must be cleared first.
    error.clear();
    // Tested before the end of the list, so fail_at equal to the size would fail after the last
    // record.
    if (at_ == fail_at_) {
      error = "object " + std::to_string(at_) + ": cannot be made";
      return false;
    }
    if (at_ >= records_.size()) return false;
    // Copies the record, so a second pass after Restart gets the same ones.
    record = records_[at_++];
    return true;
  }

 private:
  ordered_json records_;
  std::size_t fail_at_;
  std::size_t at_ = 0;
};

// A save whose records come one at a time is the save of the document holding
// them: the same bytes, or the same refusal with its lines in the same order
// (the records' between the members before "objects" and those after it).
TEST(SaveWriteTest, RecordsMadeOneAtATimeAreWrittenAsTheWholeDocument) {
  const struct {
    const char* name;
    std::function<void(ordered_json&)> edit;  // on the engine form
  } kCases[] = {
      {"valid", [](ordered_json&) {}},
      {"no records", [](ordered_json& d) { d["objects"] = ordered_json::array(); }},
      {"a record refused", [](ordered_json& d) { d["objects"][3]["kind"] = "ghost"; }},
      {"lines before, among and after the records",
       [](ordered_json& d) {
         d["header"]["sandbox"] = "no";
         d["objects"][5]["id"] = "five";
         d["objects"][19]["pos"] = 7;
         d["version"] = 3;
         d["world"]["game_day"] = "one";
       }},
      {"more lines than are shown",
       [](ordered_json& d) {
         for (ordered_json& o : d["objects"]) o["id"] = "x";
       }},
      {"a record that is not UTF-8", [](ordered_json& d) { d["objects"][2]["type"] = std::string("\xff", 1); }},
  };
  TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ordered_json whole = testsupport::FullSaveDocument();
    c.edit(whole);
    ordered_json rest = whole;
    // Takes the records out and leaves an empty list to mark their place. They are taken before
    // SlotsToRecords, so they stay in the engine's form, while whole is converted entirely; equal
    // files therefore mean that the writer converts each record itself.
    ListedRecords records(std::exchange(rest["objects"], ordered_json::array()));
    SlotsToRecords(whole);
    SlotsToRecords(rest);
    // The second folder does not exist, so the writer also has to create it. records is used again
    // in that round with its position wherever the first write left it, so the writer has to call
    // Restart.
    for (const fs::path& folder : {dir.path(), dir / "new" / c.name}) {
      const fs::path whole_file = folder / (std::string(c.name) + ".whole");
      const fs::path streamed_file = folder / (std::string(c.name) + ".streamed");
      std::string whole_error;
      std::string streamed_error;
      const bool whole_written = WriteVuxSaveDocument(whole, whole_file, EmbeddedSchemas(), whole_error);
      ordered_json given = rest;
      const bool streamed_written =
          WriteVuxSaveDocument(std::move(given), records, streamed_file, EmbeddedSchemas(), streamed_error);
      EXPECT_EQ(streamed_written, whole_written);
      EXPECT_EQ(streamed_error, whole_error);
      if (whole_written) {
        EXPECT_EQ(ReadFile(streamed_file), ReadFile(whole_file));
      } else {
        EXPECT_FALSE(fs::exists(streamed_file));
      }
    }
  }
  // The lines of the records fall where the check of the whole puts them.
  ordered_json doc = testsupport::FullSaveDocument();
  // Row 3 has errors on both sides of the records. They are listed by member name, header,
  // objects, version, world, with record 5 before record 19.
  kCases[3].edit(doc);
  SlotsToRecords(doc);
  std::string error;
  EXPECT_FALSE(WriteVuxSaveDocument(doc, dir / "x", EmbeddedSchemas(), error));
  EXPECT_THAT(error, ::testing::MatchesRegex("vux.save schema:\n  /header/sandbox: .*\n  /objects/5/id: .*\n"
                                             "  /objects/19/pos: .*\n  /version: .*\n  /world/game_day: .*"));
}

// A record that cannot be made refuses the save with its own error, and the
// previous save stays as it was, with no temporary file left.
TEST(SaveWriteTest, ARecordThatCannotBeMadeKeepsThePreviousSave) {
  TempDir dir;
  const fs::path file = dir / "save3.vux.save";
  testsupport::WriteFile(file, "previous save");
  ordered_json rest = testsupport::FullSaveDocument();
  // Failing at the first record and after 7 or 19 have been handed out covers a write that has
  // barely begun and one that is well under way.
  for (const std::size_t fail_at : {std::size_t{0}, std::size_t{7}, std::size_t{19}}) {
    SCOPED_TRACE(fail_at);
    // rest keeps its objects, so each round takes its own set of records from a copy.
    ordered_json given = rest;
    ListedRecords records(std::exchange(given["objects"], ordered_json::array()), fail_at);
    SlotsToRecords(given);
    std::string error;
    EXPECT_FALSE(WriteVuxSaveDocument(std::move(given), records, file, EmbeddedSchemas(), error));
    EXPECT_EQ(error, "object " + std::to_string(fail_at) + ": cannot be made");
    EXPECT_EQ(ReadFile(file), "previous save");
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"save3.vux.save"});
  }
}

// ---- Defaults -----------------------------------------------------------------

bool IsZeroOfItsKind(const json& value) {
  // The library compares integers and floats by value, so json(0) also matches 0.0. Null matches
  // nothing here and so counts as a default worth listing.
  return value == json(0) || (value.is_boolean() && !value.get<bool>()) || value == json("") ||
         value == json::array() || value == json::object();
}

// Every "default" below `node`, as "<definition>.<member>.<member>[]..." -> value.
void CollectDefaults(const json& node, const std::string& where, std::map<std::string, json>& out, int& count) {
  if (node.is_array()) {
    for (const json& item : node) CollectDefaults(item, where, out, count);
    return;
  }
  if (!node.is_object()) return;
  if (const auto it = node.find("default"); it != node.end()) {
    // Each default is counted, but only those that are not a plain zero are kept; a path met twice
    // keeps its first value.
    ++count;
    if (!IsZeroOfItsKind(*it)) out.emplace(where, *it);
  }
  for (const auto& [key, value] : node.items()) {
    // The contents of these are values, not schemas: a key named default inside them is data and
    // must not be counted.
    if (key == "default" || key == "enum" || key == "const") continue;
    // Under properties the keys are member names, so they lengthen the path, and items adds [];
    // other keywords leave it as it is. An event inside a slot becomes
    // building_state.events.slots[].event.
    if (key == "properties") {
      for (const auto& [name, property] : value.items()) CollectDefaults(property, where + "." + name, out, count);
    } else if (key == "items") {
      CollectDefaults(value, where + "[]", out, count);
    } else {
      CollectDefaults(value, where, out, count);
    }
  }
}

TEST(SaveDefaultsTest, SchemaDefinitionsAndDefaults) {
  const json& schema = *EmbeddedSchemas().Find("vux.save");
  // The counts here and below are pinned, so adding a definition or a default to the schema fails
  // until they are updated.
  EXPECT_EQ(schema["$defs"].size(), 42u);

  std::map<std::string, json> exceptions;
  int total = 0;
  std::set<std::string> holders;
  for (const auto& [name, definition] : schema["$defs"].items()) {
    const int before = total;
    CollectDefaults(definition, name, exceptions, total);
    if (total > before) holders.insert(name);
  }
  int outside = 0;
  // Everything outside $defs is counted apart and must hold no default at all.
  for (const auto& [key, value] : schema.items()) {
    if (key != "$defs") CollectDefaults(value, key, exceptions, outside);
  }
  EXPECT_EQ(total, 600);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(holders, (std::set<std::string>{
                         "object", "sprite_state", "base_state", "static_state", "moving_state", "scenery_state",
                         "staff_state", "service_state", "lifeguard_state", "mechanic_state", "rep_state",
                         "builder_state", "cleaner_state", "security_state", "shark_state", "attached_sprite",
                         "vehicle_state", "table_state", "guest_state", "building_state", "performer_state"}));

  const json point = {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}};
  const json slot = {{"event", nullptr}, {"actor_count", 0}, {"actors", json::array()}, {"guest_count", 0},
                     {"guests", json::array()}, {"start", 0.0}, {"duration", 0.0}, {"price", 0.0}};
  // Lists what is not zero, false or empty. -1 stands for no object, where 0 would not do because
  // it is a valid id.
  const std::map<std::string, json> expected = {
      {"moving_state.destination_object", -1}, {"moving_state.leaving_building", -1},
      {"moving_state.follow_object", -1}, {"staff_state.goto_object", -1},
      {"lifeguard_state.influence_area", -1}, {"building_state.influence_area", -1},
      {"lifeguard_state.has_beach_area", true},
      {"security_state.offender", -1}, {"security_state.fight_with", -1}, {"shark_state.victim", -1},
      {"table_state.chairs[].occupier", -1}, {"table_state.waiter_serving", -1},
      {"guest_state.fight_person", -1}, {"guest_state.activity_person", -1}, {"guest_state.staying_at", -1},
      {"guest_state.current", -1}, {"building_state.events.owner", -1}, {"building_state.queue.owner", -1},
      {"guest_state.best_type", nullptr}, {"guest_state.worst_type", nullptr},
      {"guest_state.current_type", nullptr}, {"building_state.beer", nullptr},
      {"building_state.events.slots[].event", nullptr},
      {"object.pos", {0.0, 0.0, 0.0}}, {"moving_state.path.type", "pavement"},
      {"shark_state.swim_rect", {0, 0, 0, 0}}, {"vehicle_state.way_points", json(std::vector<json>(64, point))},
      {"vehicle_state.vehicle_type", "jetski"}, {"guest_state.rides.last", {0, 0, 0, 0, 0}},
      {"guest_state.walk_points", {point, point, point}}, {"guest_state.last_ids", {0, 0}},
      {"guest_state.last_activity", {0, 0}}, {"building_state.open_status", "open"},
      {"building_state.repair_state", "sound"}, {"building_state.events.slots", {slot, slot, slot}},
  };
  EXPECT_EQ(exceptions, expected);
}

// The minimal save has no objects, so the one added is at index 0 after filling.
json Filled(json object) {
  json doc = MinimalSave();
  doc["objects"].push_back(std::move(object));
  FillSaveDefaults(doc, EmbeddedSchemas());
  return doc["objects"][0];
}

TEST(SaveDefaultsTest, StaffGainsItsLayersAndDefaults) {
  json waiter = Object(7, "staff", "x");
  waiter["class"] = "waiter";
  const json o = Filled(waiter);
  // The layers come from the kind and class together: a waiter has moving, staff and service but
  // no layer named after itself, and no static one.
  for (const char* layer : {"moving", "staff", "service", "base", "sprite"}) EXPECT_TRUE(o[layer].is_object()) << layer;
  EXPECT_FALSE(o.contains("waiter"));
  EXPECT_FALSE(o.contains("static"));
  EXPECT_EQ(o["pos"], json({0.0, 0.0, 0.0}));
  EXPECT_EQ(o["sprite"]["dir"], 0);
  EXPECT_EQ(o["sprite"]["keyline"], false);
  EXPECT_EQ(o["base"]["state"], 0);
  EXPECT_EQ(o["moving"]["follow_object"], -1);
  EXPECT_EQ(o["moving"]["position"], json({{"x", 0.0}, {"y", 0.0}}));
  EXPECT_FALSE(o["moving"].contains("path"));  // a mover without a route stays without one
  EXPECT_EQ(o["staff"]["goto_object"], -1);
  EXPECT_EQ(o["staff"]["thoughts"], json::array());
  // A filled object can still lack members, as here and for class_count; code that reads it must
  // not count on them.
  EXPECT_FALSE(o["staff"].contains("target_happiness"));
  EXPECT_EQ(o["service"]["action_state"], 0);
  EXPECT_FALSE(o.contains("class_count"));
}

TEST(SaveDefaultsTest, BuildingsKeepTheirRotationAndOwnTheirQueue) {
  json building = Object(12, "building", "bar");
  building["dir"] = "e";
  building["sprite"] = json::object();
  building["building"] = {{"queue", {{"owner", -1}}}};
  json o = Filled(building);
  // The waiter above gets sprite dir 0. A building with a dir of its own must not, as the fill
  // would then add a second rotation that says 0.
  EXPECT_FALSE(o["sprite"].contains("dir"));
  // -1 is the schema's default for an owner and is replaced by the building's own id, 12.
  EXPECT_EQ(o["building"]["queue"]["owner"], 12);
  EXPECT_EQ(o["building"]["queue"]["serve_point"], json({{"x", 0.0}, {"y", 0.0}}));
  EXPECT_FALSE(o["building"]["queue"].contains("tail"));
  EXPECT_FALSE(o["building"].contains("events"));
  EXPECT_EQ(o["building"]["open_status"], "open");
  EXPECT_EQ(o["building"]["beer"], nullptr);
  EXPECT_TRUE(o["static"].is_object());

  // Owner 11 is wrong but was given, so it is kept, and the save check can report it. The empty
  // events gets 12, not -1, along with its three slots.
  building["building"] = {{"queue", {{"owner", 11}}}, {"events", json::object()}};
  o = Filled(building);
  EXPECT_EQ(o["building"]["queue"]["owner"], 11);
  EXPECT_EQ(o["building"]["events"]["owner"], 12);
  ASSERT_EQ(o["building"]["events"]["slots"].size(), 3u);
  EXPECT_EQ(o["building"]["events"]["slots"][2]["event"], nullptr);
}

TEST(SaveDefaultsTest, ArraysOfRecordsGetTheirMembers) {
  json table = Object(3, "table");
  // Defaults go into each record of a list: the empty chair gets -1, the other keeps 4. A list
  // that is absent, such as plates, is not created.
  table["table"] = {{"chairs", {json::object(), {{"occupier", 4}}}}};
  json o = Filled(table);
  EXPECT_EQ(o["table"]["chairs"][0]["occupier"], -1);
  EXPECT_EQ(o["table"]["chairs"][1]["occupier"], 4);
  EXPECT_FALSE(o["table"]["chairs"][0].contains("sprite"));
  EXPECT_FALSE(o["table"].contains("plates"));

  o = Filled(Object(4, "vehicle"));
  // The object had no vehicle member at all; the layer is created with its 64 way points.
  EXPECT_EQ(o["vehicle"]["way_points"].size(), 64u);
  EXPECT_EQ(o["vehicle"]["vehicle_type"], "jetski");
  EXPECT_FALSE(o["vehicle"].contains("sprites"));

  o = Filled(Object(5, "animal"));
  EXPECT_EQ(o["shark"]["swim_rect"], json({0, 0, 0, 0}));
  EXPECT_EQ(o["moving"]["destination_object"], -1);

  o = Filled(Object(6, "guest"));
  EXPECT_EQ(o["guest"]["rides"]["last"], json({0, 0, 0, 0, 0}));
  EXPECT_EQ(o["guest"]["best_type"], nullptr);
  EXPECT_EQ(o["guest"]["opinion"], json::object());
  EXPECT_FALSE(o["guest"].contains("attached"));
  EXPECT_FALSE(o["guest"].contains("mood_icon_time"));
}

TEST(SaveDefaultsTest, FilledDocumentsStayValid) {
  json doc = MinimalSave();
  for (const auto& [kind, klass] : std::vector<std::pair<std::string, std::string>>{
           {"building", ""}, {"guest", ""}, {"scenery", ""}, {"vehicle", ""}, {"table", ""}, {"animal", ""},
           {"staff", "service"}, {"staff", "waiter"}, {"staff", "lifeguard"}, {"staff", "mechanic"},
           {"staff", "rep"}, {"staff", "builder"}, {"staff", "cleaner"}, {"staff", "security"},
           {"performer", "cabaret"}, {"performer", "singer"}, {"performer", "weightlifter"}}) {
    // The id is the index in the list, so the building is 0, the guest 1 and the vehicle 3; the
    // checks at the end rely on that.
    json o = Object(static_cast<std::int64_t>(doc["objects"].size()), kind);
    if (!klass.empty()) o["class"] = klass;
    // Optional parts are put in empty, because filling leaves several of them out when they are
    // absent and their defaults would go untested.
    if (kind == "building") o["building"] = {{"events", json::object()}, {"queue", json::object()}};
    if (kind == "guest") o["guest"] = {{"attached", json::object()}};
    if (kind == "table") o["table"] = {{"plates", {json::object()}}, {"chairs", {json::object()}}};
    if (kind == "vehicle") o["moving"] = {{"path", {{"steps", {json::object()}}}}};
    doc["objects"].push_back(std::move(o));
  }
  // Valid before filling, so an error afterwards comes from the defaults.
  ASSERT_THAT(EmbeddedSchemas().Validate("vux.save", doc), IsEmpty());
  FillSaveDefaults(doc, EmbeddedSchemas());
  EXPECT_THAT(EmbeddedSchemas().Validate("vux.save", doc), IsEmpty());
  EXPECT_EQ(doc["objects"][0]["building"]["queue"]["owner"], 0);
  EXPECT_EQ(doc["objects"][1]["guest"]["attached"]["dir"], 0);
  EXPECT_EQ(doc["objects"][3]["moving"]["path"]["type"], "pavement");
  EXPECT_EQ(doc["objects"][3]["moving"]["path"]["steps"][0], json({{"x", 0}, {"y", 0}}));
}

TEST(SaveDefaultsTest, OddDocumentsAreLeftAlone) {
  // A registry without the vux.save schema has no defaults to give, so the document stays equal.
  json_schema::Registry empty;
  json doc = MinimalSave();
  doc["objects"].push_back(Object(1, "guest"));
  const json before = doc;
  FillSaveDefaults(doc, empty);
  EXPECT_EQ(doc, before);
  // The last text has a building without an id, so there is none to put in place of the owner -1.
  for (const char* text : {"null", "[]", R"({"objects": 4})", R"({"objects": [1, {"kind": 3, "sprite": 5}]})",
                           R"({"objects": [{"kind": "building", "building": {"queue": {"owner": -1}}}]})"}) {
    json odd = json::parse(text);
    EXPECT_NO_THROW(FillSaveDefaults(odd, EmbeddedSchemas())) << text;
  }
}

// Only the parts of a schema that lead to a default are walked; a default
// reached only through a reference cycle must still be given, at every depth.
TEST(SaveDefaultsTest, DefaultsBehindReferenceCyclesAreGiven) {
  json_schema::Registry registry;
  std::string error;
  // a and b refer to each other, and size in b is the one default. The path to it from object runs
  // through that cycle, while leaf leads to none.
  ASSERT_TRUE(registry.Add(json::parse(R"({"$id": "vux.save", "$defs": {
      "object": {"properties": {"tree": {"$ref": "#/$defs/a"}, "plain": {"$ref": "#/$defs/leaf"}}},
      "a": {"properties": {"b": {"$ref": "#/$defs/b"}, "list": {"items": {"$ref": "#/$defs/b"}}}},
      "b": {"properties": {"a": {"$ref": "#/$defs/a"}, "size": {"default": 7}}},
      "leaf": {"properties": {"x": {"type": "integer"}}}}})"),
                           error))
      << error;
  json doc = json::parse(R"({"objects": [{"kind": "scenery", "plain": {"y": 1},
      "tree": {"b": {"a": {"b": {"size": 2}}}, "list": [{}, {"a": {"b": {}}}, 5]}}]})");
  FillSaveDefaults(doc, registry);
  const json& tree = doc["objects"][0]["tree"];
  // b gets 7 where size is missing and keeps the 2 that was given further down. In the list, an
  // absent a is not created, and the 5 is left as it is.
  EXPECT_EQ(tree["b"]["size"], 7);
  EXPECT_EQ(tree["b"]["a"]["b"]["size"], 2);
  EXPECT_EQ(tree["list"], json::parse(R"([{"size": 7}, {"a": {"b": {"size": 7}}, "size": 7}, 5])"));
  EXPECT_EQ(doc["objects"][0]["plain"], json({{"y", 1}}));
}

// A load gives each object record its defaults and the engine's form in one
// pass; the document must come out as the two passes in turn leave it.
TEST(SaveDefaultsTest, OneRecordAtATimeGivesWhatTheTwoPassesGive) {
  ordered_json full = testsupport::FullSaveDocument();
  // The builder gives the engine's form, so this turns it into the form of a file, which is where
  // a load begins.
  SlotsToRecords(full);
  json all_kinds = MinimalSave();
  for (const char* kind : {"building", "guest", "vehicle", "table", "staff", "performer", "animal"}) {
    json o = Object(static_cast<std::int64_t>(all_kinds["objects"].size()), kind);
    // The building's events start with owner -1 and no slots, so both have to come from the
    // defaults.
    if (std::string(kind) == "building") o["building"] = {{"events", {{"owner", -1}}}, {"queue", json::object()}};
    if (std::string(kind) == "staff") o["class"] = "waiter";
    all_kinds["objects"].push_back(std::move(o));
  }
  json_schema::Registry empty;
  const struct {
    const char* name;
    json document;
    const json_schema::Registry& registry;
  } cases[] = {
      {"the fullest save", json(full), EmbeddedSchemas()},
      {"records lacking members", all_kinds, EmbeddedSchemas()},
      {"no schema", all_kinds, empty},
      {"no object list", json::parse(R"({"view": {"position": {"x": 1}}, "managers": {"feedback": {"suppressed": [3]}}})"),
       EmbeddedSchemas()},
      {"odd records", json::parse(R"({"objects": [1, {"kind": 3}, {"kind": "guest", "guest": {"thoughts": [4]}}]})"),
       EmbeddedSchemas()},
  };
  for (const auto& c : cases) {
    json two_passes = c.document;
    FillSaveDefaults(two_passes, c.registry);
    // Comes after the defaults, so the conversion also sees the members that were just added; the
    // single pass is measured against this order.
    RecordsToSlots(two_passes);
    json one_pass = c.document;
    detail::FillDefaultsAndSlots(one_pass, c.registry);
    EXPECT_EQ(one_pass, two_passes) << c.name;
    // Without this, two functions that did nothing would also agree.
    EXPECT_NE(one_pass, c.document) << c.name << ": nothing converted";
  }
}

}  // namespace
}  // namespace vux::formats
