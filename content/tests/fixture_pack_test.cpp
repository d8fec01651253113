// The fixture pack itself: every document it writes is valid under its
// schema and the manifest lists every file with its digest.
#include "content_testsupport/fixture_pack.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/json_schema.h"
#include "base/sha256.h"
#include "content/embedded_schemas.h"
#include "testsupport/temp_dir.h"

namespace vux::testsupport {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

TEST(FixturePackTest, StandardPackIsValidAndListedInTheManifest) {
  TempDir tmp;
  FixturePack pack(tmp.path());
  WriteStandardPack(pack);

  json_schema::Registry registry;
  std::string error;
  ASSERT_TRUE(formats::LoadEmbeddedSchemas(registry, error)) << error;
  const ordered_json manifest = pack.ReadJson("pack.json");
  ASSERT_TRUE(formats::ValidateDocument(registry, "vux.pack", manifest, error)) << error;

  // Counted on disk for the comparison with the manifest size at the end. The loop proves that
  // each file has an entry; only the equal totals prove that no entry lacks its file.
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(pack.dir())) {
    if (!entry.is_regular_file()) continue;
    // The generic form has forward slashes on every platform, as the manifest keys do.
    const std::string relative = entry.path().lexically_relative(pack.dir()).generic_string();
    // The manifest cannot list itself, since writing its own digest into it would change that
    // digest.
    if (relative == "pack.json") continue;
    ++files;
    // This must stop the test when the key is absent, because the manifest is const and looking up
    // a missing key with [] is then undefined.
    ASSERT_TRUE(manifest["files"].contains(relative)) << relative;
    EXPECT_EQ(manifest["files"][relative]["sha256"], sha256::OfFile(entry.path()).value()) << relative;
    if (relative.ends_with(".json")) {
      const ordered_json document = pack.ReadJson(relative);
      // The document names its own schema through its format member.
      const std::string format = document.at("format");
      if (format == "vux.feedback_vocabulary") continue;  // read without a schema, by its own parser
      EXPECT_TRUE(formats::ValidateDocument(registry, format, document, error)) << relative << ": " << error;
    }
  }
  EXPECT_EQ(manifest["files"].size(), files);
  EXPECT_EQ(manifest["files"]["maps/isle_a/terrain.png"]["tier"], 1);
  EXPECT_EQ(manifest["files"]["maps/isle_a/color.png"]["tier"], 2);
  EXPECT_EQ(manifest["files"]["scenarios/s1/world.wsc"]["tier"], 1);
}

}  // namespace
}  // namespace vux::testsupport
