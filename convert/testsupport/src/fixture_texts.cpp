/*
 * Supplies the text and rule files of a fixture install. Text tables hold 16-bit units and guest
 * scripts hold bytes, both stored with every bit inverted, while the game parameters stay plain
 * text. AddTextAndRulesFixtures runs the three groups, which write to separate paths and so do not
 * depend on their order.
 */
#include "convert_testsupport/fixture_texts.h"

namespace vux::testsupport {

// Inverts each unit and stores it low byte first: 'A', 0x0041, becomes 0xFFBE and is written as BE
// FF.
std::vector<std::uint8_t> TextTableFile(std::u16string_view units) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    // The inversion happens in a wider integer, so the mask drops the high bits it sets.
    const unsigned stored = ~static_cast<unsigned>(unit) & 0xFFFFu;
    bytes.push_back(static_cast<std::uint8_t>(stored));
    bytes.push_back(static_cast<std::uint8_t>(stored >> 8));
  }
  return bytes;
}

// The bytewise counterpart of TextTableFile: 'A', 0x41, becomes 0xBE. Applying it twice gives the
// text back.
std::vector<std::uint8_t> ComplementedScript(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size());
  for (char c : text) bytes.push_back(static_cast<std::uint8_t>(~static_cast<unsigned char>(c)));
  return bytes;
}

// The given key names the first guest type and prefixes all its fields; the second is always LADY
// and has fewer fields. The text also covers two pairs on one line, a key with two values and a
// repeated SURNAME.
std::string GuestSetScript(std::string_view first_key) {
  const std::string k(first_key);
  return "// guest types\r\n"
         "\"GUEST_" + k + "\"\r\n"
         "\"" + k + "_NAME\" \"Surfer Dude\"\r\n"
         "\"" + k + "_GENDER\" \"M\"\r\n"
         "\"" + k + "_SPRITE\" \"Surfer_A\"\r\n"
         "\"" + k + "_MONEY\" \"12.5\"\r\n"
         "\"" + k + "_NIGHTS_MIN\" \"1\" \"" + k + "_NIGHTS_MAX\" \"7\"\r\n"
         "\"" + k + "_ALCOHOLPREF\" \"0.2\" \"0.8\"\r\n"
         "\"" + k + "_MAX_TOILET\" \"3\"\r\n"
         "\"GUEST_LADY\"\r\n"
         "\"LADY_GENDER\" \"F\" \"LADY_SPRITE\" \"lady\" \"LADY_DRUNK_TYPE\" \"HORNY\"\r\n"
         "\"MALENAME\" \"Bob\" \"FEMALENAME\" \"Ann\" \"SURNAME\" \"Smith\" \"SURNAME\" \"Jones\"\r\n";
}

namespace {

void AddTextTables(FixtureInstall& install) {
  // The first unit is a byte-order mark, never an opening quote.
  install.Set("Data/text_french.mvx",
              TextTableFile(u"\uFEFF\"TXT_HELLO\" \"Bonjour\"\r\n\"TXT_PRICE\" \"5 \u0080\"\r\n"));
  // Windows-1250: 0x9C is U+015B, 0xE6 is U+0107.
  install.Set("Data/text_polish.mvx",
              TextTableFile(u"\uFEFF\"TXT_HELLO\" \"Cze\u009C\u00E6\"\r\n\"TXT_PRICE\" \"5 z\u00B3\"\r\n"));
}

// The values cover a whole number, a fraction, quoted true and false, and a string.
void AddGameParameters(FixtureInstall& install) {
  install.Set("Data/Script/GameParameters.pis",
              "// Game tuning\r\n"
              "'iDAY_LENGTH_IN_SECONDS' 600\r\n"
              "'fGUEST_WALK_SPEED' 1.25\r\n"
              "'bSHOW_INTRO' \"true\"\r\n"
              "'bSOUND_ENABLED' \"false\"\r\n"
              "'sRESORT_NAME' \"Mirtavale\"\r\n");
}

// All fifteen scripts get the same contents; only their names differ.
void AddGuestSets(FixtureInstall& install) {
  static constexpr const char* kScripts[] = {"guests01", "guests02", "guests03", "guests04", "guests05",
                                             "guests06", "guests07", "guests08", "guests09", "guests10",
                                             "guests11", "guests12", "sandboxe_guests", "sandboxm_guests",
                                             "sandboxh_guests"};
  for (const char* script : kScripts) {
    install.Set(std::string("Data/Script/") + script + ".mvx", ComplementedScript(GuestSetScript("SURFER")));
  }
}

}  // namespace

void AddTextAndRulesFixtures(FixtureInstall& install) {
  AddTextTables(install);
  AddGameParameters(install);
  AddGuestSets(install);
}

}  // namespace vux::testsupport
