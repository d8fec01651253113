/*
 * Checks how text tables become JSON text documents and how a language is picked for an
 * installation. The first tests call ParseTextTable on bytes built in memory. TextConvert then
 * runs one table through ConvertText with a writer that keeps the output in the fixture, and
 * TextInstall takes a whole installation from a folder on disk through ConvertTexts into a pack
 * folder that LoadPack reads back. The TextLanguage tests cover the settings file, the fallback
 * between present tables and abbreviated language names, using sources held in memory where they
 * need files.
 */
#include "convert/text_tables.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/text_table.h"
#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_texts.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using testsupport::TextTableFile;

// Holds what the tests compare of a TextEntry. The defaulted operator== is what lets EXPECT_EQ
// compare whole vectors, so order and duplicates count too.
struct Pair {
  std::string key;
  std::u16string value;
  bool operator==(const Pair&) const = default;
};

std::vector<Pair> Pairs(const std::vector<TextEntry>& entries) {
  std::vector<Pair> out;
  for (const TextEntry& e : entries) out.push_back({e.key, e.value});
  return out;
}

// Quoted strings alternate between key and value, and whatever stands between them is skipped. The
// unit at index 0 cannot open a string: in ""key""val" the second quote opens "key". That is why
// the other tables here start with a filler such as "_".
TEST(TextTableParse, SplitsQuotedStringsIntoPairs) {
  struct Case {
    const char* name;
    std::u16string units;
    std::vector<Pair> want;
  } cases[] = {
      {"first unit never opens", u"\"\"key\"\"val\"", {{"key", u"val"}}},
      {"second unit opens", u"x\"key\"\"val\"", {{"key", u"val"}}},
      {"text outside quotes ignored", u"\uFEFF junk \"a\" = \"1\"\r\n; \"b\" \"2\"", {{"a", u"1"}, {"b", u"2"}}},
      {"NUL ends the content", std::u16string(u"_\"ke\0y\" \"va\0lue\"", 16), {{"ke", u"va"}}},
      {"unclosed value runs to the end", u"_\"k\" \"open", {{"k", u"open"}}},
      {"key without value dropped", u"_\"k\" \"v\" \"dangling\"", {{"k", u"v"}}},
      {"units above 255 kept", u"_\"k\" \"\u0152\u20AC\"", {{"k", u"\u0152\u20AC"}}},
      {"no quotes", u"just text", {}},
  };
  for (const Case& c : cases) {
    // The stale entry must be gone afterwards, which shows that parsing replaces the vector's
    // contents instead of appending to them.
    std::vector<TextEntry> entries = {{"stale", u"x"}};
    std::string error;
    ASSERT_TRUE(ParseTextTable(TextTableFile(c.units), entries, error)) << c.name << ": " << error;
    EXPECT_EQ(Pairs(entries), c.want) << c.name;
  }
}

// In the last case the strings pair up as k with U+00E9 and U+0100 with v. The first value passes
// and the second key is refused, so the check covers keys beyond the first.
TEST(TextTableParse, RefusesBadTables) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* error;
  } cases[] = {
      {{}, "text table is empty or has an odd size"},
      {{0xDD, 0xFF, 0xDD}, "text table is empty or has an odd size"},
      {TextTableFile(u"_\"k\u00E9\" \"v\""), "text key is not ASCII"},
      // A value may hold any unit; only keys are checked.
      {TextTableFile(u"_\"k\" \"\u00E9\" \"\u0100\" \"v\""), "text key is not ASCII"},
  };
  for (const Case& c : cases) {
    std::vector<TextEntry> entries;
    std::string error;
    EXPECT_FALSE(ParseTextTable(c.bytes, entries, error));
    EXPECT_EQ(error, c.error);
  }
}

// Pairs past the limit are dropped without an error. Keys count from k0, so the 4500th and last
// one kept is k4499.
TEST(TextTableParse, ReadsAtMost4500Pairs) {
  std::u16string units = u"_";
  for (int i = 0; i < 5000; ++i) {
    const std::string text = "\"k" + std::to_string(i) + "\" \"v\"";
    units.append(text.begin(), text.end());
  }
  std::vector<TextEntry> entries;
  std::string error;
  ASSERT_TRUE(ParseTextTable(TextTableFile(units), entries, error)) << error;
  ASSERT_EQ(entries.size(), 4500u);
  EXPECT_EQ(entries.back().key, "k4499");
}

// Runs ConvertText without touching the disk: the writer passed to it stores the path and bytes in
// the members, where tests can inspect them after Convert returns.
class TextConvert : public ::testing::Test {
 protected:
  // Converts one table; the document written, or null on failure.
  nlohmann::json Convert(const std::string& language, std::u16string_view units) {
    // Cleared before each run so that an empty path afterwards proves the writer was not called.
    // written_ and error_ are not reset here and may still hold an earlier run's text.
    written_path_.clear();
    const PackWriter write = [this](const std::string& path, std::span<const std::uint8_t> bytes, std::string&) {
      written_path_ = path;
      written_.assign(bytes.begin(), bytes.end());
      return true;
    };
    if (!ConvertText(language, TextTableFile(units), testsupport::EmbeddedSchemas(), write, error_)) return nullptr;
    return nlohmann::json::parse(written_);
  }
  // An entry is a [key, value] array, hence index 1. Check that the document is not null first,
  // because operator[] on a const json does not check for a missing key.
  std::string Value(const nlohmann::json& document, std::size_t i) { return document["entries"][i][1]; }

  std::string written_path_;
  std::string written_;
  std::string error_;
};

// For "fr" and "pl" a unit such as 0x8C is a code-page byte, so the same unit gives U+0152 in
// French and U+015A in Polish. "en" values are taken as UTF-16, where D83D DE00 joins into the
// single character U+1F600.
TEST_F(TextConvert, DecodesValuesThroughTheLanguagesCodePage) {
  struct Case {
    const char* language;
    std::u16string value;
    std::string want;
  } cases[] = {
      {"fr", u"\u0080", "\u20AC"},        // the Windows-1252 euro sign
      {"fr", u"\u0081", "\u0081"},        // undefined in Windows-1252: kept
      {"fr", u"\u008C\u00E9", "\u0152\u00E9"},
      {"pl", u"\u008C", "\u015A"},        // Windows-1250
      {"pl", u"\u00B3", "\u0142"},
      {"en", u"\u20AC\xD83D\xDE00", "\u20AC\U0001F600"},  // UTF-16 units stay
  };
  for (const Case& c : cases) {
    const nlohmann::json document = Convert(c.language, u"_\"K\" \"" + c.value + u"\"");
    ASSERT_FALSE(document.is_null()) << error_;
    EXPECT_EQ(written_path_, std::string("text/") + c.language + ".json");
    EXPECT_EQ(Value(document, 0), c.want) << c.language;
  }
}

TEST_F(TextConvert, WritesTheDocumentInTableOrderWithDuplicates) {
  const nlohmann::json document = Convert("de", u"_\"B\" \"2\" \"A\" \"1\" \"B\" \"3\"");
  ASSERT_FALSE(document.is_null()) << error_;
  // Compares the raw text, not the parsed document, since parsing into nlohmann::json sorts object
  // keys and loses the layout. Key order, two-space indent and the final newline are therefore all
  // part of what is checked.
  EXPECT_EQ(written_, R"({
  "format": "vux.text",
  "version": 1,
  "language": "de",
  "entries": [
    [
      "B",
      "2"
    ],
    [
      "A",
      "1"
    ],
    [
      "B",
      "3"
    ]
  ]
}
)");
}

// In HIGH_HIGH the second D83D pairs with DE00, but the first is followed by another high
// surrogate and so stays unpaired. The last two tables parse without error into zero pairs; it is
// the conversion that refuses them.
TEST_F(TextConvert, RefusesUnpairedSurrogatesAndEmptyTables) {
  struct Case {
    std::u16string units;
    const char* error;
  } cases[] = {
      {u"_\"LONE_LOW\" \"a\xDE00\"", "text value of LONE_LOW has an unpaired surrogate"},
      {u"_\"HIGH_END\" \"a\xD83D\"", "text value of HIGH_END has an unpaired surrogate"},
      {u"_\"HIGH_HIGH\" \"\xD83D\xD83D\xDE00\"", "text value of HIGH_HIGH has an unpaired surrogate"},
      {u"_", "text table has no pairs"},
      {u"_\"only a key\"", "text table has no pairs"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Convert("en", c.units).is_null());
    EXPECT_EQ(error_, c.error);
    EXPECT_TRUE(written_path_.empty());
  }
}

TEST_F(TextConvert, RefusesALanguageTheSchemaDoesNot) {
  EXPECT_TRUE(Convert("EN", u"_\"K\" \"v\"").is_null());
  EXPECT_NE(error_.find("vux.text schema:"), std::string::npos) << error_;
}

class TextInstall : public ::testing::Test {
 protected:
  bool ConvertAll() {
    // Without this, a table dropped from install_ between two calls in one test would still lie in
    // the folder and be converted again. The pack folder is not emptied, so documents from an
    // earlier call remain.
    std::filesystem::remove_all(install_dir_ / "Data");
    install_.Write(install_dir_.path());
    source_ = OpenDirectorySource(install_dir_.path());
    sink_ = OpenDirectorySink(pack_.path());
    return ConvertTexts(*source_, *sink_, testsupport::EmbeddedSchemas(), count_, error_);
  }
  // Reads through the loader, not the JSON, so tests see the values as the game gets them. A
  // failed load is reported but still returns, so callers assert the size before indexing.
  std::vector<text::Entry> Load(const char* language) {
    std::vector<text::Entry> entries;
    std::string error;
    EXPECT_TRUE(text_load::LoadPack(pack_.path(), language, entries, error)) << error;
    return entries;
  }

  // Both folders are declared before source_ and sink_, so they outlive them: members are
  // destroyed in reverse order.
  testsupport::TempDir install_dir_;
  testsupport::TempDir pack_;
  testsupport::FixtureInstall install_;
  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<PackSink> sink_;
  // Starts at -1 so that an expected count of 0 shows the conversion really set it.
  int count_ = -1;
  std::string error_;
};

TEST_F(TextInstall, ConvertsEveryTableTheGameReadsBack) {
  install_ = testsupport::DefaultFixtureInstall();
  ASSERT_TRUE(ConvertAll()) << error_;
  EXPECT_EQ(count_, 2);
  const std::vector<text::Entry> french = Load("fr");
  ASSERT_EQ(french.size(), 2u);
  EXPECT_EQ(french[1].key, "TXT_PRICE");
  EXPECT_EQ(french[1].value, u"5 \u0080");  // the engine keeps code-page bytes
  const std::vector<text::Entry> polish = Load("pl");
  ASSERT_EQ(polish.size(), 2u);
  // The document holds Unicode text as plain UTF-8, while the loader hands back code-page units,
  // so this looks at the file itself.
  EXPECT_NE(testsupport::ReadFile(pack_ / "text/pl.json").find("Cze\u015B\u0107"), std::string::npos);
}

TEST_F(TextInstall, FindsTablesWithoutCase) {
  install_.Set("DATA/TEXT_UK.MVX", TextTableFile(u"_\"K\" \"v\""));
  ASSERT_TRUE(ConvertAll()) << error_;
  EXPECT_EQ(count_, 1);
  EXPECT_EQ(Load("en").size(), 1u);
}

// Tables are converted one after another until one fails. English comes before French although its
// file name sorts later, so the first run stops with nothing counted; in the second, French is
// done before Polish fails.
TEST_F(TextInstall, NamesTheTableInItsErrors) {
  install_.Set("Data/text_uk.mvx", TextTableFile(u"_\"GREETING\" \"\xDE00\""));
  install_.Set("Data/text_french.mvx", TextTableFile(u"_\"K\" \"v\""));
  EXPECT_FALSE(ConvertAll());
  EXPECT_EQ(error_, "text_uk.mvx: text value of GREETING has an unpaired surrogate");
  EXPECT_EQ(count_, 0);

  install_.files.clear();
  install_.Set("Data/text_french.mvx", TextTableFile(u"_\"K\" \"v\""));
  install_.Set("Data/text_polish.mvx", TextTableFile(u"_"));
  EXPECT_FALSE(ConvertAll());
  EXPECT_EQ(error_, "text_polish.mvx: text table has no pairs");
  EXPECT_EQ(count_, 1);  // the French document stays written
  EXPECT_TRUE(std::filesystem::exists(pack_ / "text/fr.json"));
}

TEST_F(TextInstall, FailsWithoutAnyTable) {
  install_.Set("Data/readme.txt", "no tables");
  EXPECT_FALSE(ConvertAll());
  EXPECT_EQ(error_, "no text tables found in installation Data/");
}

// The value must be plain digits naming a known language: a sign, a trailing space, 6 or an
// overlong number all give an empty result. Section and key names are matched with case, and the
// key counts only inside [Language], so one before the header or after the next header is ignored.
TEST(TextLanguage, InstalledLanguageFromTheSettingsFile) {
  struct Case {
    const char* ini;
    const char* want;
  } cases[] = {
      {"[Language]\nLanguage=2\n", "it"},
      {"[Video]\r\nWidth=800\r\n[Language]\r\nLanguage=5\r\n", "pl"},
      {"[Language]\nLanguage=0", "en"},
      {"[Language]\nOther=1\nLanguage=3\nLanguage=1\n", "de"},  // the first line decides
      {"[Language]\nLanguage=2 \n", ""},
      {"[Language]\nLanguage=+2\n", ""},
      {"[Language]\nLanguage=6\n", ""},
      {"[Language]\nLanguage=-1\n", ""},
      {"[Language]\nLanguage=\n", ""},
      {"[Language]\nLanguage=99999999999999999999\n", ""},
      {"Language=2\n[Language]\n", ""},
      {"[language]\nLanguage=2\n", ""},
      {"[Language]\nlanguage=2\n", ""},
      {"[Language]\n[Other]\nLanguage=2\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    MemorySource source;
    // The length comes from string_view so that the literal's closing NUL does not become part of
    // the file.
    source.Add("Mirtavale.ini", std::vector<std::uint8_t>(c.ini, c.ini + std::string_view(c.ini).size()));
    EXPECT_EQ(InstalledLanguage(source), c.want) << c.ini;
  }
  EXPECT_EQ(InstalledLanguage(MemorySource()), "");
}

TEST(TextLanguage, SettingsFileIsFoundWithoutCase) {
  MemorySource source;
  const std::string_view ini = "[Language]\r\nLanguage=1\r\n";
  source.Add("MIRTAVALE.INI", std::vector<std::uint8_t>(ini.begin(), ini.end()));
  EXPECT_EQ(InstalledLanguage(source), "fr");
}

// The settings file's language wins if its table is present, then the language passed in, then
// another table that is there. With neither German nor French present, Italian is chosen although
// Polish is listed first, so the order of adding files does not decide.
TEST(TextLanguage, ChoosesAPresentTable) {
  const auto source_with = [](std::string_view ini, std::vector<const char*> tables) {
    auto source = std::make_unique<MemorySource>();
    source->Add("Mirtavale.ini", std::vector<std::uint8_t>(ini.begin(), ini.end()));
    // Two bytes make a single unit, too short to hold a pair, so the choice rests on the file
    // being there and not on whether it would convert.
    for (const char* table : tables) source->Add(std::string("Data/") + table, {0xDD, 0xFF});
    return source;
  };
  const std::string german = "[Language]\nLanguage=3\n";
  EXPECT_EQ(ChooseLanguage(*source_with(german, {"text_german.mvx", "text_french.mvx"}), "fr"), "de");
  EXPECT_EQ(ChooseLanguage(*source_with(german, {"text_french.mvx", "text_italian.mvx"}), "fr"), "fr");
  EXPECT_EQ(ChooseLanguage(*source_with(german, {"text_polish.mvx", "text_italian.mvx"}), "fr"), "it");
  EXPECT_EQ(ChooseLanguage(*source_with("", {"text_spanish.mvx"}), ""), "es");
  EXPECT_EQ(ChooseLanguage(*source_with(german, {}), "fr"), "");

  const auto source = source_with("", {"text_uk.mvx"});
  // Takes language codes, not file name parts: text_uk.mvx answers to "en", while "uk" and the
  // upper-case "EN" find nothing.
  EXPECT_TRUE(HasTextTable(*source, "en"));
  EXPECT_FALSE(HasTextTable(*source, "EN"));
  EXPECT_FALSE(HasTextTable(*source, "uk"));
  EXPECT_FALSE(HasTextTable(*source, "fr"));
}

// Case is ignored and a shortened name is enough, as "pol" and "Ital" show, but the two-letter
// "it" is too short and "polishx" runs past the name. "english" has no match either.
TEST(TextLanguage, AbbreviationsNameLanguages) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"Ital", "it"}, {"pol", "pl"}, {"POLISH", "pl"}, {"fre", "fr"}, {"GERMAN", "de"}, {"spa", "es"},
      {"it", ""},     {"uk", ""},    {"english", ""},  {"polishx", ""}, {"", ""},       {"xyz", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageOfAbbreviation(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace vux::convert
