/*
 * Checks the JSON schemas built into the program, loading them from a directory instead, and
 * validating documents against them. Both loaders fill a registry, which finds schemas by id and
 * can report references without a target. ValidateDocument then picks a schema from that registry
 * by id, so loading has to come first. The failure tests fix the exact wording and layout of the
 * messages, so a change of text there needs a change here.
 */
#include "content/embedded_schemas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/json_schema.h"
#include "testsupport/temp_dir.h"

namespace vux::formats {
namespace {

using nlohmann::ordered_json;
using testsupport::TempDir;

// The strict comparison proves both that the full table is sorted by id and that no id occurs
// twice. The content table has its own order, which is not alphabetical, and is therefore compared
// entry by entry.
TEST(EmbeddedSchemas, TablesHoldEveryKindInTheirOrder) {
  ASSERT_EQ(kEmbeddedSchemas.size(), 34u);
  for (std::size_t i = 1; i < kEmbeddedSchemas.size(); ++i) {
    EXPECT_LT(kEmbeddedSchemas[i - 1].id, kEmbeddedSchemas[i].id);
  }
  const std::vector<std::string> content = {
      "vux.common", "vux.catalog_index", "vux.commodity_family", "vux.commodity", "vux.opening_hours",
      "vux.desire", "vux.desire_slot",   "vux.staff",            "vux.event",     "vux.beer",
      "vux.fine",   "vux.vehicle",       "vux.table",            "vux.scenery",   "vux.building",
      "vux.guest_set", "vux.map",        "vux.scenario",         "vux.campaign",  "vux.text",
      "vux.gui_layouts"};
  ASSERT_EQ(kContentSchemas.size(), content.size());
  for (std::size_t i = 0; i < content.size(); ++i) EXPECT_EQ(kContentSchemas[i].id, content[i]);
}

// Member order counts here, so the text is parsed as ordered_json; plain json would sort the keys
// and hide a misplaced one.
TEST(EmbeddedSchemas, EveryTextHasTheCommonShape) {
  for (const SchemaText& schema : kEmbeddedSchemas) {
    SCOPED_TRACE(std::string(schema.id));
    const ordered_json text = ordered_json::parse(schema.text);
    ASSERT_TRUE(text.is_object());
    auto member = text.begin();
    EXPECT_EQ(member.key(), "$schema");
    EXPECT_EQ(*member, "https://json-schema.org/draft/2020-12/schema");
    ++member;
    EXPECT_EQ(member.key(), "$id");
    EXPECT_EQ(*member, schema.id);
    // The common schema is exempt from the document rules below, which ask for an object with a
    // format and a version.
    if (schema.id == "vux.common") continue;
    EXPECT_EQ(text.at("type"), "object");
    EXPECT_EQ(text.at("additionalProperties"), false);
    const ordered_json& properties = text.at("properties");
    // At least two members must exist before the iterator to the second one is read further down.
    ASSERT_GE(properties.size(), 2u);
    EXPECT_EQ(properties.begin().key(), "format");
    // The format constant equals the schema id, so the format member of a document is enough to
    // find its schema.
    EXPECT_EQ(properties.at("format"), ordered_json({{"const", schema.id}}));
    EXPECT_EQ(std::next(properties.begin()).key(), "version");
    EXPECT_TRUE(properties.at("version").contains("const"));
    const ordered_json& required = text.at("required");
    EXPECT_NE(std::find(required.begin(), required.end(), "format"), required.end());
    EXPECT_NE(std::find(required.begin(), required.end(), "version"), required.end());
  }
}

TEST(EmbeddedSchemas, LoadIntoAnEmptyRegistryAndResolveEveryReference) {
  json_schema::Registry registry;
  std::string error;
  ASSERT_TRUE(LoadEmbeddedSchemas(registry, error)) << error;
  EXPECT_TRUE(registry.CheckRefs().empty());
  for (const SchemaText& schema : kEmbeddedSchemas) EXPECT_NE(registry.Find(schema.id), nullptr) << schema.id;
}

// The second load meets an id that is already registered and stops there. The table is sorted, so
// the id in the message is that of its first entry.
TEST(EmbeddedSchemas, LoadingTwiceFailsAtTheFirstText) {
  json_schema::Registry registry;
  std::string error;
  ASSERT_TRUE(LoadEmbeddedSchemas(registry, error)) << error;
  EXPECT_FALSE(LoadEmbeddedSchemas(registry, error));
  EXPECT_EQ(error, "vux.beer: duplicate \"$id\"");
}

TEST(SchemaDirectory, LoadsTheSameTextsFromFiles) {
  TempDir dir;
  // Dropping the first four characters turns "vux.pack" into "pack.schema.json". The ids inside
  // the texts stay whole, which is why the lookup below still uses the full name.
  for (const SchemaText& schema : kEmbeddedSchemas) {
    dir.Write(std::string(schema.id.substr(4)) + ".schema.json", schema.text);
  }
  // The name lacks the ".schema.json" ending, so the file must be passed over; if it were read,
  // the load would fail as invalid JSON.
  dir.Write("README.md", "not a schema");
  json_schema::Registry registry;
  std::string error;
  ASSERT_TRUE(LoadSchemaDirectory(dir.path(), registry, error)) << error;
  EXPECT_NE(registry.Find("vux.pack"), nullptr);
}

TEST(SchemaDirectory, Failures) {
  TempDir dir;
  json_schema::Registry registry;
  std::string error;

  // A file named only ".schema.json" is not a schema file.
  dir.Write("only/.schema.json", R"({"$id": "x"})");
  EXPECT_FALSE(LoadSchemaDirectory(dir / "only", registry, error));
  EXPECT_EQ(error, "no schemas in " + (dir / "only").string());

  std::filesystem::create_directories(dir / "empty");
  EXPECT_FALSE(LoadSchemaDirectory(dir / "empty", registry, error));
  EXPECT_EQ(error, "no schemas in " + (dir / "empty").string());

  // A directory that does not exist gives the same message as one without schemas, and no
  // exception.
  EXPECT_FALSE(LoadSchemaDirectory(dir / "missing", registry, error));
  EXPECT_EQ(error, "no schemas in " + (dir / "missing").string());

  const auto broken = dir.Write("syntax/a.schema.json", R"({"$id": "a",)");
  EXPECT_FALSE(LoadSchemaDirectory(dir / "syntax", registry, error));
  EXPECT_EQ(error, broken.string() + ": not valid JSON");

  const auto format = dir.Write("format/b.schema.json", R"({"$id": "b", "format": "uri"})");
  EXPECT_FALSE(LoadSchemaDirectory(dir / "format", registry, error));
  // A find from the end limited to position 0 is a test for a prefix. With the suffix test below
  // it fixes both ends of the message and leaves the middle open.
  EXPECT_EQ(error.rfind(format.string() + ": ", 0), 0u) << error;
  EXPECT_TRUE(error.ends_with(": keyword not supported by the validator")) << error;

  dir.Write("refs/c.schema.json", R"({"$id": "c", "$ref": "vux.common#/$defs/key"})");
  // The file parses, but this registry has no vux.common, so the reference in c has no target and
  // the load as a whole fails.
  json_schema::Registry fresh;
  EXPECT_FALSE(LoadSchemaDirectory(dir / "refs", fresh, error));
  EXPECT_EQ(error, "unresolved schema reference c: vux.common#/$defs/key");
}

// The search tries data/schemas under the start and then under each parent: from tree/a/b it goes
// to tree/a and then to tree, where it is found.
TEST(SchemaDirectory, FoundAtOrAboveTheStart) {
  TempDir dir;
  const auto tree = dir / "tree";
  dir.Write("tree/data/schemas/pack.schema.json", "{}");
  std::filesystem::create_directories(tree / "a" / "b");

  EXPECT_EQ(FindSchemaDirectory(tree / "a" / "b"), tree / "data" / "schemas");
  // Inside the schema directory itself: its own data/schemas does not exist,
  // so the walk goes up to the tree.
  EXPECT_EQ(FindSchemaDirectory(tree / "data" / "schemas"), tree / "data" / "schemas");
  EXPECT_EQ(FindSchemaDirectory(tree), tree / "data" / "schemas");
  // The search never goes down, so starting above the tree finds nothing. This holds only while no
  // parent of the temporary directory has a data/schemas of its own.
  EXPECT_EQ(FindSchemaDirectory(dir.path()), std::nullopt);
}

// Gives each test a registry with all built-in schemas and a small manifest that is valid under
// vux.pack. A test spoils its own copy of the manifest, so the errors it sees come from that
// change alone.
class ValidateDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadEmbeddedSchemas(registry_, error)) << error;
  }

  static ordered_json Manifest() {
    return ordered_json::parse(R"({
      "format": "vux.pack", "version": 2, "id": "base", "title": "Base", "content_version": "1.0.0",
      "provenance": "own", "files": {}
    })");
  }

  // A manifest with `n` files whose tier is not one of 0, 1, 2.
  static ordered_json ManifestWithBadTiers(int n) {
    // The digest has its full 64 characters so that the tier is the only fault in an entry, and n
    // files give exactly n errors.
    ordered_json doc = Manifest();
    for (int i = 0; i < n; ++i) {
      doc["files"][std::string("f").append(std::to_string(i))] = {{"sha256", std::string(64, '0')}, {"tier", 7}};
    }
    return doc;
  }

  json_schema::Registry registry_;
};

TEST_F(ValidateDocumentTest, ValidDocumentLeavesTheErrorAlone) {
  std::string error = "untouched";
  EXPECT_TRUE(ValidateDocument(registry_, "vux.pack", Manifest(), error));
  EXPECT_EQ(error, "untouched");
}

TEST_F(ValidateDocumentTest, WrongVersionGivesOneLine) {
  ordered_json doc = Manifest();
  doc["version"] = 3;
  std::string error;
  EXPECT_FALSE(ValidateDocument(registry_, "vux.pack", doc, error));
  EXPECT_EQ(error, "vux.pack schema:\n  /version: expected 2, got 3");
}

TEST_F(ValidateDocumentTest, TextThatIsNotUtf8FailsInsteadOfThrowing) {
  ordered_json doc = Manifest();
  // In UTF-8 the byte E9 starts a three-byte sequence, and here nothing follows it. The library
  // throws error 316 when it writes such a string, and the validator must turn that into a normal
  // failure.
  doc["title"] = "Caf\xE9";
  std::string error;
  EXPECT_FALSE(ValidateDocument(registry_, "vux.pack", doc, error));
  EXPECT_TRUE(error.starts_with("vux.pack schema:\n  [json.exception.type_error.316]")) << error;
}

TEST_F(ValidateDocumentTest, TenErrorsAreListedWholeAndMoreAreCounted) {
  std::string error;
  EXPECT_FALSE(ValidateDocument(registry_, "vux.pack", ManifestWithBadTiers(10), error));
  std::string expected = "vux.pack schema:";
  for (int i = 0; i < 10; ++i) {
    expected.append("\n  /files/f").append(std::to_string(i)).append("/tier: value 7 is not one of [0,1,2]");
  }
  EXPECT_EQ(error, expected);

  // By name, the first ten of twelve are f0, f1, f10, f11 and f2 to f7, which leaves f8 and f9 for
  // the count. Ten error lines and the count line make the 11 line breaks.
  EXPECT_FALSE(ValidateDocument(registry_, "vux.pack", ManifestWithBadTiers(12), error));
  // Members are checked in name order: f0, f1, f10, f11, f2, ...
  EXPECT_TRUE(error.starts_with("vux.pack schema:\n  /files/f0/tier: ")) << error;
  EXPECT_TRUE(error.ends_with("\n  /files/f7/tier: value 7 is not one of [0,1,2]\n  (2 more)")) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 11);
}

}  // namespace
}  // namespace vux::formats
