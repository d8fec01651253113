#include "content/text_table.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content_testsupport/fixture_catalog.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace vux::testsupport;
using vux::text::Entry;
using vux::text_load::LanguageSelection;

std::vector<Entry> Entries(std::initializer_list<std::pair<const char*, const char16_t*>> pairs) {
  std::vector<Entry> out;
  for (const auto& [k, v] : pairs) out.push_back({k, v});
  return out;
}

class TextLanguages : public ::testing::Test {
 protected:
  TempDir tmp_;
  FixturePack pack_{tmp_.path()};
};

TEST_F(TextLanguages, MissingLanguageFallsBackOnceWithANotice) {
  WriteTextTables(pack_);  // en, fr
  LanguageSelection selection;
  unsigned language = 3;  // de
  std::string notice, error;
  ASSERT_TRUE(selection.Select(pack_.dir(), language, notice, error, "fr"));
  EXPECT_EQ(language, 1u);
  EXPECT_EQ(notice, "The selected language (de) was not imported from your copy of Mirta Vale. Using fr instead.");
  EXPECT_TRUE(error.empty());

  language = 3;
  ASSERT_TRUE(selection.Select(pack_.dir(), language, notice, error, "fr"));
  EXPECT_EQ(language, 1u);
  EXPECT_TRUE(notice.empty());  // one notice per selection object
}

TEST_F(TextLanguages, CandidateOrder) {
  struct Case {
    std::vector<const char*> tables;
    unsigned wanted;
    const char* pack_language;
    unsigned chosen;
    bool notice;
  };
  const Case cases[] = {
      {{"de", "fr"}, 3, "", 3, false},      // the wanted table exists
      {{"it", "pl"}, 0, "pl", 5, true},     // the pack's own language first
      {{"it", "pl"}, 0, "", 2, true},       // else en, fr, it, de, es, pl
      {{"it", "pl"}, 0, "pol", 2, true},    // three letters: the default order
      {{"it", "pl"}, 0, "xx", 2, true},     // not one of the six
      {{"es"}, 9, "", 4, true},             // an index beyond the six means en
  };
  for (const Case& c : cases) {
    TempDir tmp;
    FixturePack pack(tmp.path());
    for (const char* code : c.tables) WriteTextTable(pack, code, {{"K", "v"}});
    LanguageSelection selection;
    unsigned language = c.wanted;
    std::string notice, error;
    ASSERT_TRUE(selection.Select(pack.dir(), language, notice, error, c.pack_language));
    EXPECT_EQ(language, c.chosen) << c.pack_language;
    EXPECT_EQ(!notice.empty(), c.notice);
  }
}

TEST_F(TextLanguages, NoTableAnywhereFailsAndModLayerCounts) {
  LanguageSelection selection;
  unsigned language = 1;
  std::string notice, error;
  ASSERT_FALSE(selection.Select(pack_.dir(), language, notice, error, "fr"));
  EXPECT_EQ(error, "No imported language tables in " + pack_.dir().string() + ". Import the game data again");
  EXPECT_EQ(language, 1u);

  pack_.WriteMod("text/es.json", TextDocument("es", {{"K", "v"}}).dump());
  ASSERT_TRUE(selection.Select(pack_.dir(), language, notice, error, ""));
  EXPECT_EQ(language, 4u);
}

// The member is taken as written whenever it is a string; the selection only
// compares it with the six codes, so no other text can steer it.
TEST_F(TextLanguages, PackLanguageIsTheManifestsStringMember) {
  EXPECT_EQ(vux::text_load::PackLanguage(pack_.dir()), "");
  WriteTextTables(pack_);  // en, fr
  struct Case {
    const char* manifest;
    const char* language;
    unsigned chosen;  // by a selection that wants "de"
  };
  const Case cases[] = {
      {R"({"language": "fr"})", "fr", 1},
      {R"({"language": "pt-BR"})", "pt-BR", 0},
      {R"({"language": "FR"})", "FR", 0},
      {R"({"language": "../../../etc/passwd"})", "../../../etc/passwd", 0},
      {R"({"language": 3})", "", 0},
      {R"(["fr"])", "", 0},
      {R"({"language": )", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    pack_.Write("pack.json", c.manifest);
    const std::string language = vux::text_load::PackLanguage(pack_.dir());
    EXPECT_EQ(language, c.language);
    LanguageSelection selection;
    unsigned chosen = 3;
    std::string notice, error;
    ASSERT_TRUE(selection.Select(pack_.dir(), chosen, notice, error, language)) << error;
    EXPECT_EQ(chosen, c.chosen);
  }
}

TEST_F(TextLanguages, LoadPackReadsEntriesInTheLanguagesCodePage) {
  WriteTextTable(pack_, "pl", {{"L", "\xC5\x82"}, {"E", "\xE2\x82\xAC"}, {"Dup", "one"}, {"DUP", "two"}});
  WriteTextTable(pack_, "fr", {{"L", "\xC5\x82"}, {"E", "\xC3\xA9"}});
  std::vector<Entry> pl, fr;
  std::string error;
  ASSERT_TRUE(vux::text_load::LoadPack(pack_.dir(), "pl", pl, error)) << error;
  ASSERT_TRUE(vux::text_load::LoadPack(pack_.dir(), "fr", fr, error)) << error;
  ASSERT_EQ(pl.size(), 4u);
  EXPECT_EQ(pl[0].value, std::u16string(1, char16_t{0xB3}));  // l with stroke in Windows-1250
  EXPECT_EQ(pl[1].value, std::u16string(1, char16_t{0x80}));  // euro sign
  EXPECT_EQ(fr[0].value, std::u16string(1, char16_t{0x142}));  // no Windows-1252 byte: unchanged
  EXPECT_EQ(fr[1].value, std::u16string(1, char16_t{0xE9}));
  EXPECT_EQ(vux::text_load::PackPath("pl"), "text/pl.json");

  std::vector<Entry> none = pl;
  ASSERT_TRUE(vux::text_load::LoadPack(pack_.dir(), "de", none, error));
  EXPECT_TRUE(none.empty());  // a missing table is no error
}

TEST_F(TextLanguages, LoadPackFailures) {
  const std::string path = (pack_.dir() / "text/en.json").string();
  struct Case {
    const char* name;
    std::string document;
    std::string message;
  };
  const Case cases[] = {
      {"non-ASCII key", TextDocument("en", {{"OK", "v"}, {"CL\xC3\xA9", "v"}}).dump(),
       path + ": key CL\xC3\xA9 is not ASCII"},
      {"not JSON", "{", path + ": invalid JSON (line 1, column 2: unexpected end of text)"},
      {"three-element entry", R"({"format":"vux.text","version":1,"language":"en","entries":[["a","b","c"]]})",
       path + ": /entries/0: more than 2 items"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pack_.Write("text/en.json", c.document);
    std::vector<Entry> entries = Entries({{"old", u"x"}});
    std::string error;
    ASSERT_FALSE(vux::text_load::LoadPack(pack_.dir(), "en", entries, error));
    EXPECT_EQ(error, c.message);
    EXPECT_TRUE(entries.empty());
  }
}

// The name becomes part of a file path: only language tags get that far.
TEST_F(TextLanguages, LoadPackRefusesNamesThatAreNotLanguageTags) {
  pack_.Write("secret.json", TextDocument("en", {{"K", "secret"}}).dump());
  for (const char* name : {"../secret", "", "en/../../secret", "EN", "e", "en-", "english"}) {
    std::vector<Entry> entries;
    std::string error;
    EXPECT_FALSE(vux::text_load::LoadPack(pack_.dir(), name, entries, error)) << name;
    EXPECT_NE(error.find("is not a language tag"), std::string::npos) << error;
    EXPECT_TRUE(entries.empty());
  }
  EXPECT_TRUE(vux::text_load::IsLanguageTag("zh-Hant-TW"));
  EXPECT_FALSE(vux::text_load::IsLanguageTag("zh-Hantlong99"));
}

TEST(TextTable, LookupIgnoresCaseAndFallsBack) {
  const auto primary = Entries({{"TITLE", u"Title"}, {"Dup", u"first"}, {"dup", u"second"}});
  const auto fallback = Entries({{"title", u"fallback title"}, {"EXTRA", u"extra"}});
  const vux::text::Table table = vux::text::MakeTable("text/en.json", vux::text::kGameSlotCount, primary, fallback);
  EXPECT_EQ(table.entries.size(), 4u);  // "title" differs only in case: not added
  EXPECT_EQ(table.count, 4);
  EXPECT_EQ(table.name, "text/en.json");
  EXPECT_EQ(std::u16string(table.Lookup("title", u"-")), u"Title");
  EXPECT_EQ(std::u16string(table.Lookup("DUP", u"-")), u"first");
  EXPECT_EQ(std::u16string(table.Lookup("extra", u"-")), u"extra");
  const char16_t* fb = u"fallback";
  EXPECT_EQ(table.Lookup("missing", fb), fb);
  EXPECT_EQ(table.Lookup(nullptr, fb), fb);
  EXPECT_EQ(table.FindKey("dUp"), 1);
  EXPECT_EQ(table.FindKey("none"), -1);

  const vux::text::Table empty = vux::text::MakeTable("x", 0, primary, fallback);
  EXPECT_TRUE(empty.entries.empty());
  EXPECT_EQ(empty.Lookup("TITLE", fb), fb);
}

TEST(TextTable, HashAndProbing) {
  EXPECT_EQ(vux::text::HashKey(""), 0u);
  EXPECT_EQ(vux::text::HashKey("ab"), 97u * 5 + 98);
  EXPECT_EQ(vux::text::HashKey("\xE9"), static_cast<std::uint32_t>(-23));  // bytes are signed

  // Three slots, four entries: every slot taken, the fourth entry has none but is kept.
  const auto entries = Entries({{"a", u"1"}, {"b", u"2"}, {"c", u"3"}, {"d", u"4"}});
  const vux::text::Parsed parsed = vux::text::FromEntries(entries, 3, 100);
  EXPECT_EQ(parsed.entries.size(), 4u);
  EXPECT_EQ(parsed.count, 3);
  const vux::text::Table table = vux::text::MakeTable("t", 3, entries, {});
  for (const char* key : {"a", "B", "c"}) EXPECT_NE(table.Lookup(key, nullptr), nullptr) << key;
  EXPECT_EQ(table.Lookup("d", nullptr), nullptr);

  // The cap: primary entries first, then fallbacks, none beyond it.
  std::vector<Entry> many;
  for (int i = 0; i < 4600; ++i) many.push_back({std::to_string(i) + "K", u"v"});
  const vux::text::Table big = vux::text::MakeTable("t", vux::text::kGameSlotCount, many, Entries({{"Z", u"z"}}));
  EXPECT_EQ(big.entries.size(), vux::text::kMaxEntries);
  EXPECT_EQ(big.Lookup("Z", nullptr), nullptr);
}

// The folded-key index only ends misses early and narrows FindKey's walk:
// every answer equals the plain walk's, for keys in any case, a key twice in
// two cases (the first entry wins), near-misses, keys without a slot (more
// entries than slots) and the bytes above 127 that ASCII folding leaves alone.
TEST(TextTable, FoldedIndexAnswersAsTheSlotWalk) {
  std::vector<Entry> primary;
  for (int i = 0; i < 40; ++i) primary.push_back({"KEY_" + std::to_string(i), u"v"});
  primary.push_back({"Caf\xC9", u"accent"});
  primary.push_back({"mixedCase", u"m"});
  primary.push_back({"MIXEDCASE", u"second"});
  for (const unsigned slots : {7u, 64u, vux::text::kGameSlotCount}) {
    const vux::text::Table indexed = vux::text::MakeTable("t", slots, primary, Entries({{"Smith", u"s"}}));
    ASSERT_TRUE(indexed.folded_index);
    vux::text::Table walked = indexed;
    walked.folded_index = false;
    walked.folded_keys.clear();
    walked.folded_entries.clear();
    for (const char* key : {"KEY_0", "key_39", "Key_40", "KEY_", "caf\xC9", "CAF\xE9", "MIXEDCASE", "smith", "Jones",
                            "", "KEY_00", "mixedcase "}) {
      const char16_t* a = indexed.Lookup(key, nullptr);
      const char16_t* b = walked.Lookup(key, nullptr);
      ASSERT_EQ(a == nullptr, b == nullptr) << key << " slots " << slots;
      if (a) {
        EXPECT_EQ(std::u16string(a), std::u16string(b)) << key << " slots " << slots;
      }
      EXPECT_EQ(indexed.FindKey(key), walked.FindKey(key)) << key << " slots " << slots;
    }
  }
  EXPECT_EQ(vux::text::FoldedKeyHash("AbC"), vux::text::FoldedKeyHash("aBc"));
  EXPECT_NE(vux::text::FoldedKeyHash("\xC9"), vux::text::FoldedKeyHash("\xE9"));
}

TEST(TextTable, ParseQuotedPairs) {
  using namespace std::string_literals;
  const std::u16string text = u"\xFEFF\"KEY\" = \"Value\"\n\"k2\" \"a\0b\"junk\"\xE9t\xE9\" \"x\"  \"dangling"s;
  const vux::text::Parsed parsed = vux::text::Parse(text.c_str(), static_cast<int>(text.size()), 17, 100);
  ASSERT_EQ(parsed.entries.size(), 3u);
  EXPECT_EQ(parsed.entries[0].key, "KEY");
  EXPECT_EQ(parsed.entries[0].value, u"Value");
  EXPECT_EQ(parsed.entries[1].value, u"a");  // ends at the NUL
  EXPECT_EQ(parsed.entries[2].key, "\xE9t\xE9");
  EXPECT_EQ(parsed.entries[2].value, u"x");
  EXPECT_EQ(parsed.count, 3);

  EXPECT_EQ(vux::text::Parse(text.c_str(), static_cast<int>(text.size()), 17, 1).entries.size(), 1u);
  EXPECT_TRUE(vux::text::Parse(u"\"", 1, 17, 100).entries.empty());
  EXPECT_TRUE(vux::text::Parse(text.c_str(), -5, 17, 100).entries.empty());
  EXPECT_EQ(vux::text::Narrow(u"ab\0cd", 5), "ab");
  EXPECT_EQ(vux::text::Narrow(u"\x20AC!", 2), "\x80!");
}

}  // namespace
