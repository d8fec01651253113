#include "content/save_contexts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vux::world_save {
namespace {

using nlohmann::json;

formats::SaveOrigin Origin(const char* language) {
  formats::SaveOrigin origin;
  origin.language = language;
  origin.states = {{3, "STATE_WALK"}};
  return origin;
}

const json kCatalog = {{"buildings", {"beach_bar", 7, "hut", "beach_bar"}}, {"events", "party"}};

TEST(SaveContexts, TextsFollowThePacksCodePage) {
  struct Case {
    const char* language;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"pl", "\x8C", "\xC5\x9A"},          // U+015A in Windows-1250
      {"PL", "\x8C", "\xC5\x92"},          // U+0152: only "pl" selects Windows-1250
      {"en", "\x81", "\xC2\x81"},          // undefined in Windows-1252: its own value
      {"pl", "Zo\xEB", "Zo\xC3\xAB"},      // ë is 0xEB in both pages
      {"en", std::string("a\0b", 3), std::string("a\0b", 3)},
      // Plain ASCII around a character of the page, the ASCII after it.
      {"pl", "scenery_palm_\x8C_tall", "scenery_palm_\xC5\x9A_tall"},
      {"en", "\xEB" "abc", "\xC3\xAB" "abc"},
      {"en", "tourist_m", "tourist_m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeJsonContext(Origin(c.language), kCatalog).decode_text(c.bytes), c.utf8) << c.language;
    std::string back;
    EXPECT_TRUE(MakeReadContext(Origin(c.language), kCatalog).encode_text(c.utf8, back));
    EXPECT_EQ(back, c.bytes) << c.language;
  }
}

TEST(SaveContexts, EncodingFailsAtTheFirstCharacterWithoutAByte) {
  const ReadContext context = MakeReadContext(Origin("en"), kCatalog);
  std::string out;
  EXPECT_TRUE(context.encode_text("", out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(context.encode_text("ab\xE4\xB8\x80" "c", out));  // U+4E00
  EXPECT_EQ(out, "ab");
  // U+015A is in Windows-1250 only.
  EXPECT_FALSE(context.encode_text("\xC5\x9A", out));
  EXPECT_TRUE(MakeReadContext(Origin("pl"), kCatalog).encode_text("\xC5\x9A", out));
  EXPECT_EQ(out, "\x8C");
}

TEST(SaveContexts, CatalogNamesAndIndexes) {
  const JsonContext write = MakeJsonContext(Origin("en"), kCatalog);
  const ReadContext read = MakeReadContext(Origin("en"), kCatalog);
  EXPECT_EQ(write.state_names.at(3), "STATE_WALK");
  formats::SaveOrigin odd = Origin("en");
  odd.states = {{0, "State0"}, {1, "STATE_"}, {2, "STATE_RUN2"}, {3, "STATE_x"}};
  EXPECT_EQ(MakeJsonContext(odd, kCatalog).state_names, (std::map<std::int32_t, std::string>{{2, "STATE_RUN2"}}));
  EXPECT_EQ(MakeReadContext(odd, kCatalog).state_names.size(), 4u);
  EXPECT_EQ(read.state_names.at(3), "STATE_WALK");
  EXPECT_EQ(write.building_name(0), "beach_bar");
  EXPECT_EQ(write.building_name(1), "");  // not a string
  EXPECT_EQ(write.building_name(2), "hut");
  EXPECT_EQ(write.building_name(-1), "");
  EXPECT_EQ(write.building_name(4), "");  // the array's length
  EXPECT_EQ(read.building_index("hut"), 2);
  EXPECT_EQ(read.building_index("beach_bar"), 0);  // the first one
  EXPECT_EQ(read.building_index("7"), -1);
  // No "beers" member, and an "events" member that is no array.
  EXPECT_EQ(write.beer_name(0), "");
  EXPECT_EQ(read.beer_index("lager"), -1);
  EXPECT_EQ(write.event_name(0), "");
  EXPECT_EQ(read.event_index("party"), -1);
  EXPECT_FALSE(write.is_being_built);
  EXPECT_FALSE(write.is_being_demolished);
}

}  // namespace
}  // namespace vux::world_save
