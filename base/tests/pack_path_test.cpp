/*
 * Checks how VUX_PACK selects a pack and how the files of a pack are found. A valid id leads to a
 * directory below packs, and CheckSelected looks for its pack.json under the given root. A mod
 * directory beside packs forms a second layer, whose regular files take precedence over the pack's
 * and are merged into its listings. Selected and CheckSelected take no id, so the tests pass it
 * through the environment.
 */
#include "base/pack_path.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vux::testsupport::TempDir;

// Sets or clears VUX_PACK for one test and restores it afterwards.
class ScopedPack {
 public:
  // A null value clears the variable, which is not the same as setting it to "". The old value is
  // copied first, because setenv may invalidate the pointer getenv returned.
  explicit ScopedPack(const char* value) {
    if (const char* old = std::getenv("VUX_PACK")) saved_ = old;
    if (value) {
      ::setenv("VUX_PACK", value, 1);
    } else {
      ::unsetenv("VUX_PACK");
    }
  }
  ~ScopedPack() {
    if (saved_) {
      ::setenv("VUX_PACK", saved_->c_str(), 1);
    } else {
      ::unsetenv("VUX_PACK");
    }
  }

 private:
  // Empty if the variable was not set before; the destructor then clears it instead of setting it
  // to "".
  std::optional<std::string> saved_;
};

TEST(PackPath, SelectionAndItsCheck) {
  TempDir root;  // no packs at all: only an explicit selection looks at the disk
  struct Case {
    const char* env;  // null: unset
    const char* selected;
    bool ok;
    std::string message;
  };
  const std::string id_message = " is not a pack id (lowercase letters, digits, _ and -)";
  // Unset and empty both mean the base pack. A capital, a dot or a slash makes an id invalid and
  // the selection empty, whereas my_pack-2 is a valid id that is selected and fails only for lack
  // of its pack.json.
  const Case cases[] = {
      {nullptr, "packs/base", true, ""},
      {"", "packs/base", true, ""},
      {"Bad", "", false, "VUX_PACK \"Bad\"" + id_message},
      {"a.b", "", false, "VUX_PACK \"a.b\"" + id_message},
      {"a/b", "", false, "VUX_PACK \"a/b\"" + id_message},
      {"my_pack-2", "packs/my_pack-2", false, "no pack.json in " + (root / "packs" / "my_pack-2").string()},
  };
  for (const Case& c : cases) {
    ScopedPack pack(c.env);
    EXPECT_EQ(vux::pack_path::Selected(), fs::path(c.selected)) << (c.env ? c.env : "(unset)");
    // On success the message must be left as it was.
    std::string message = "untouched";
    EXPECT_EQ(vux::pack_path::CheckSelected(root.path(), message), c.ok) << (c.env ? c.env : "(unset)");
    EXPECT_EQ(message, c.ok ? "untouched" : c.message);
  }
}

TEST(PackPath, CheckWantsARegularPackJson) {
  TempDir root;
  ScopedPack pack("demo");
  std::string message;
  // A directory of that name would satisfy a mere test for existence.
  fs::create_directories(root / "packs" / "demo" / "pack.json");
  EXPECT_FALSE(vux::pack_path::CheckSelected(root.path(), message));
  EXPECT_EQ(message, "no pack.json in " + (root / "packs" / "demo").string());

  // Destroyed before pack, so it puts "demo" back first and pack then restores the value from
  // before the test.
  ScopedPack other("linked");
  root.Write("elsewhere.json", "{}");
  fs::create_directories(root / "packs" / "linked");
  fs::create_symlink(root / "elsewhere.json", root / "packs" / "linked" / "pack.json");
  EXPECT_TRUE(vux::pack_path::CheckSelected(root.path(), message));
}

TEST(PackPath, DirectoriesAndModLayer) {
  EXPECT_EQ(vux::pack_path::PackDirectory("base"), fs::path("packs/base"));
  EXPECT_EQ(vux::pack_path::PackDirectory(""), std::nullopt);
  EXPECT_EQ(vux::pack_path::PackDirectory("Base"), std::nullopt);
  EXPECT_EQ(vux::pack_path::PackDirectory(".."), std::nullopt);
  EXPECT_EQ(vux::pack_path::ModLayer("packs/base"), fs::path("mod"));
  // The trailing slash adds an empty last element. Going up twice with parent_path alone would
  // stop at packs and yield packs/mod.
  EXPECT_EQ(vux::pack_path::ModLayer("packs/base/"), fs::path("mod"));
  EXPECT_EQ(vux::pack_path::ModLayer("/games/z/packs/base"), fs::path("/games/z/mod"));
}

TEST(PackPath, ModLayerOverridesRegularFilesOnly) {
  TempDir root;
  const fs::path pack = root / "packs" / "base";
  root.Write("packs/base/maps/x.json", "pack");
  root.Write("mod/maps/x.json", "mod");
  root.Write("packs/base/maps/y.json", "pack");
  fs::create_directories(root / "mod" / "maps" / "y.json");  // a directory does not override
  EXPECT_EQ(vux::pack_path::Resolve(pack, "maps/x.json"), root / "mod" / "maps" / "x.json");
  EXPECT_EQ(vux::pack_path::Resolve(pack, "maps/y.json"), pack / "maps" / "y.json");
  // Present in neither layer, so the path in the pack is returned although no file is there.
  EXPECT_EQ(vux::pack_path::Resolve(pack, "maps/z.json"), pack / "maps" / "z.json");
  // ResolveIn is given a directory inside the pack and must carry the part below the pack, maps,
  // over to mod.
  EXPECT_EQ(vux::pack_path::ResolveIn(pack / "maps", "x.json"), root / "mod" / "maps" / "x.json");
  EXPECT_EQ(vux::pack_path::ResolveIn((pack / "maps").string() + "/", "x.json"), root / "mod" / "maps" / "x.json");
  EXPECT_EQ(vux::pack_path::ResolveIn(pack / "maps", "y.json"), pack / "maps" / "y.json");
}

TEST(PackPath, ListStemsMergesBothLayers) {
  TempDir root;
  const fs::path pack = root / "packs" / "base";
  root.Write("packs/base/scenarios/a.json", "");
  root.Write("packs/base/scenarios/b.json", "");
  root.Write("packs/base/scenarios/d.JSON", "");
  root.Write("packs/base/scenarios/e.txt", "");
  fs::create_directories(pack / "scenarios" / "f.json");
  root.Write("mod/scenarios/b.json", "");
  root.Write("mod/scenarios/c.json", "");
  // b is in both layers but listed once, and c comes from mod alone. The suffix is compared with
  // case, which leaves out d.JSON, and the directory f.json is no file.
  EXPECT_EQ(vux::pack_path::ListStems(pack, "scenarios", ".json"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(vux::pack_path::ListStems(pack, "missing", ".json").empty());
}

}  // namespace
