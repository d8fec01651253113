/*
 * Exercises the three ways into the save loader: a file, a text and a document already parsed. A
 * save is parsed, checked against the schema, checked for meaning against the installed pack and
 * map size, and then turned into the engine form. The tests pin the message of each kind of
 * refusal and that a refused load leaves the caller's document as it was, while warnings do not
 * stop a load.
 */
#include "content/save_load.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "save_fixture.h"
#include "testsupport/temp_dir.h"

namespace vux::formats {
namespace {

using nlohmann::json;
using save_test::BasePackOrigin;
using save_test::MinimalSave;

TEST(SaveLoad, ValidSaveReachesTheEngineForm) {
  testsupport::TempDir dir;
  const auto file = dir.Write("save1.vux.save", MinimalSave(4).dump());
  // A leftover value shows that success replaces the output as a whole; the error text, in
  // contrast, is not touched on success.
  json engine = "stale";
  std::vector<std::string> warnings;
  std::string error = "untouched";
  ASSERT_TRUE(LoadVuxSaveFile(file, BasePackOrigin(), 0, engine, warnings, error)) << error;
  EXPECT_EQ(error, "untouched");
  EXPECT_TRUE(warnings.empty());
  // Cell runs became one word per cell; the schema's defaults were filled in.
  EXPECT_FALSE(engine["map"].contains("cell_state"));
  EXPECT_EQ(engine["map"]["flags"], json(std::vector<int>(16, 0)));
}

TEST(SaveLoad, RefusalsLeaveTheOutputAlone) {
  testsupport::TempDir dir;
  json wrong_version = MinimalSave(4);
  wrong_version["version"] = 3;
  json other_pack = MinimalSave(4);
  other_pack["header"]["packs"][0]["id"] = "other";
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    std::string error;  // after the file's path where it starts with ':'
  };
  // The broken text is 11 characters long, so its end is reported at column 12. The semantic
  // message gives the first problem and counts the rest.
  const Case cases[] = {
      {"missing file", "", ": cannot open (No such file or directory)"},
      {"not JSON", "{\"format\": ", ": invalid JSON (line 1, column 12: unexpected end of text)"},
      {"schema refusal", wrong_version.dump(), "vux.save schema: /version: expected 2, got 3"},
      {"semantic refusal", other_pack.dump(), "header.packs: the save needs pack other, which is not installed (and 1 more)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / (std::string(c.name) + ".vux.save");
    if (!c.bytes.empty()) dir.Write(file.filename(), c.bytes);
    json engine = "stale";
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_FALSE(LoadVuxSaveFile(file, BasePackOrigin(), 0, engine, warnings, error));
    // Failures to open or parse the file are prefixed with its path; schema and semantic refusals
    // are not.
    const bool names_file = c.error.starts_with(':');
    EXPECT_EQ(error, names_file ? file.string() + c.error : c.error);
    EXPECT_EQ(engine, "stale");
  }
}

TEST(SaveLoad, TextAndDocumentEntriesShareThePath) {
  json engine = "stale";
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_FALSE(LoadVuxSaveText("[1,", BasePackOrigin(), 0, engine, warnings, error));
  EXPECT_EQ(error, "invalid JSON");
  EXPECT_EQ(engine, "stale");

  // A map of 16383 heights on a 128 grid is refused; the document stays in the file's form.
  json document = MinimalSave();
  document["map"]["heights"].erase(0);
  // This entry converts the document in place, so the copy proves that the refusal comes before
  // any conversion.
  const json before = document;
  EXPECT_FALSE(LoadVuxSaveDocument(document, BasePackOrigin(), 128, warnings, error));
  EXPECT_EQ(error, "map.heights: 16383 entries for 128 x 128 cells");
  EXPECT_EQ(document, before);

  // Warnings are reported and the load goes on.
  document = MinimalSave(4);
  document["header"]["packs"][0]["content_version"] = "0.9.0";
  EXPECT_TRUE(LoadVuxSaveDocument(document, BasePackOrigin(), 0, warnings, error)) << error;
  // A pack version that differs from the installed one is a warning, whereas a missing pack id is
  // a refusal.
  EXPECT_EQ(warnings, std::vector<std::string>{"header.packs: saved with base 0.9.0, the installed pack is 1.2.0"});
  EXPECT_TRUE(document["map"].contains("flags"));
}

}  // namespace
}  // namespace vux::formats
