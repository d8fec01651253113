/*
 * Exercises the parser that turns the text of BuildingList.mvx into twelve lists of records, and
 * the reader that fetches this text from an installation. Parse and ParseError fold the parser's
 * bool and its message into one string that is empty on success, so accepted and refused texts are
 * checked alike. Short quoted snippets, often placed behind the shared preamble kBase, aim at one
 * rule at a time and expect the exact message. The last test supplies the file through a
 * MemorySource, which brings in the file search, the size cap and the decoding before the parser
 * runs.
 */
#include "convert/building_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/byte_source.h"
#include "convert_testsupport/fixture_building_list.h"
#include "convert_testsupport/fixture_exe.h"

namespace {

using namespace vux::convert;
using namespace vux::testsupport;

// Returns the parser's message, or an empty string on success, so one comparison covers both
// outcomes. The list belongs to the caller, who can inspect it afterwards and hand it in again for
// the next text.
std::string Parse(std::string_view text, BuildingList& list) {
  std::string error;
  return ParseBuildingList(text, list, error) ? std::string() : error;
}

// For cases where just the message counts; the list is thrown away. A text that unexpectedly
// parses yields an empty string, which no prefixed message can equal.
std::string ParseError(std::string_view text) {
  BuildingList list;
  return Parse(text, list);
}

// References between records are expected as zero-based positions in the other list:
// commodities[2].family is 1, so it means the second family and not a key or a name.
TEST(BuildingList, FixtureParsesIntoEveryList) {
  BuildingList l;
  ASSERT_EQ(Parse(BuildingListFixtureText(), l), "");
  // Compared with kFixtureListCounts by position, so the order of these twelve sizes has to stay
  // that of the counts.
  const std::size_t sizes[12] = {l.families.size(), l.commodities.size(), l.opening_hours.size(), l.desires.size(),
                                 l.staff.size(),    l.events.size(),      l.beers.size(),         l.fines.size(),
                                 l.vehicles.size(), l.tables.size(),      l.scenery.size(),       l.buildings.size()};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(sizes[i], static_cast<std::size_t>(kFixtureListCounts[i])) << i;

  // The expected name holds single bytes E9 and E8, so the parser has to hand text through as it
  // stands, without converting it to UTF-8.
  EXPECT_EQ(l.commodities[2].name, "Caf\xE9 cr\xE8me");
  EXPECT_EQ(l.commodities[2].family, 1);
  EXPECT_FLOAT_EQ(l.opening_hours[0].close, 20.5f);
  EXPECT_EQ(l.desires[1].families, (std::vector<std::int32_t>{1, 1}));
  EXPECT_TRUE(l.staff[1].female);
  EXPECT_FALSE(l.staff[0].female);
  EXPECT_EQ(l.staff[1].hours[1], 22);
  EXPECT_EQ(l.beers[0].effect, kEffectVandal);
  EXPECT_EQ(l.vehicles[0].staff, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(l.vehicles[0].move_type, kMovePoints);
  EXPECT_FLOAT_EQ(l.vehicles[0].creation_point.y, -2.25f);
  EXPECT_EQ(l.scenery[0].build_on, 3u);
  EXPECT_TRUE(l.scenery[1].water);
  EXPECT_EQ(l.scenery[1].build_on, 128u);

  const TableRecord& t = l.tables[0];
  // An ASSERT and not an EXPECT, because the next lines index both chairs and would read past the
  // vector if one were absent.
  ASSERT_EQ(t.chairs.size(), 2u);
  EXPECT_EQ(t.chairs[0].dir, kDirE);
  EXPECT_EQ(t.chairs[1].dir, kDirNW);
  EXPECT_EQ(t.chairs[1].walk_points, (std::vector<std::int32_t>{0, 1}));
  ASSERT_TRUE(t.chairs[0].serve_point.has_value());
  EXPECT_FALSE(t.chairs[1].serve_point.has_value());
  EXPECT_EQ(t.sat_down_anims.size(), 2u);
  EXPECT_TRUE(l.tables[1].chairs.empty());

  const BuildingRecord& b = l.buildings[0];
  EXPECT_EQ(b.key, "HOTEL");
  // The BUILDON lines of one record gather in a mask instead of replacing each other: LAND and
  // BEACH together give 3. WATER sets two bits by itself, 8 + 4 = 12.
  EXPECT_EQ(b.build_on, 3u);  // LAND then BEACH
  EXPECT_EQ(l.buildings[1].build_on, 12u);  // WATER
  // The value wraps to 70000 - 65536 = 4464 and the parse goes on, unlike a number outside the
  // 32-bit range, which is refused in the message table.
  EXPECT_EQ(b.entrance_offset.y, static_cast<std::int16_t>(70000 - 65536));  // int16 values are cut
  EXPECT_EQ(b.events, (std::vector<std::int32_t>{0, 0, 1}));
  ASSERT_EQ(b.vehicle_places.size(), 2u);
  EXPECT_EQ(b.vehicle_places[1].dir, 2);  // the staged direction is kept
  EXPECT_EQ(b.vehicle_places[1].x, 2);
  EXPECT_EQ(b.walk_points.size(), 1u);  // fewer than declared is fine
  EXPECT_EQ(b.baseplates, (std::vector<std::int32_t>{1, 2}));
  ASSERT_EQ(b.commodities.size(), 2u);
  EXPECT_EQ(b.commodities[1].commodity, 1);
  EXPECT_FLOAT_EQ(b.commodities[0].cost, 0.8f);
  EXPECT_EQ(b.anims[0].points[3].y, 8);
  EXPECT_TRUE(b.anims[0].flag);
  EXPECT_TRUE(b.has_construction);
  EXPECT_FLOAT_EQ(b.failure_average_time, 1000.0f);
  EXPECT_EQ(l.buildings[9].key, "SECURITY_POST");
  EXPECT_EQ(l.buildings[9].width, 5);
  EXPECT_EQ(l.buildings[33].key, "JETTY_2");
  EXPECT_EQ(l.buildings[33].opening_hours, 1);
}

// Only what stands between a pair of quotes is a token. Commas, semicolons, comment lines and line
// breaks between tokens have no meaning, while a line break inside the quotes belongs to the
// value.
TEST(BuildingList, TokensIgnoreEverythingOutsideQuotes) {
  BuildingList l;
  EXPECT_EQ(Parse("", l), "");
  EXPECT_EQ(Parse("no quotes at all, \r\n just text", l), "");
  EXPECT_EQ(Parse("// families\r\n\"COMFAM_A\", ; \"Line\r\nbreak\"", l), "");
  ASSERT_EQ(l.families.size(), 1u);
  EXPECT_EQ(l.families[0].name, "Line\r\nbreak");
  EXPECT_EQ(Parse("\"COMFAM_A\" \"\" \"BUILD_X\" \"X_NAME\" \"\"", l), "");
  EXPECT_EQ(l.families[0].name, "");
  // The record is emptied before anything is parsed.
  EXPECT_EQ(Parse("\"COMFAM_A\" \"x\" \"", l), "BuildingList.mvx: odd number of quotes");
  EXPECT_TRUE(l.families.empty());
}

// Leading blanks and a sign are accepted, digits are read up to the first other character, and a
// value without digits counts as 0. Leading zeros do not overflow, since the range is judged by
// the value and not by its length.
TEST(BuildingList, NumbersFollowTheLeadingInteger) {
  struct Case {
    const char* value;
    // The smallest value is spelled -2147483647 - 1 in the table because the literal 2147483648
    // does not fit in a 32-bit int before the minus is applied.
    std::int32_t cost;
  } cases[] = {{"12abc", 12}, {"abc", 0}, {"  -7", -7}, {"+3", 3}, {"", 0}, {"2147483647", 2147483647},
               {"-2147483648", -2147483647 - 1}, {"0000000000000000012", 12}};
  for (const Case& c : cases) {
    BuildingList l;
    ASSERT_EQ(Parse(std::string("\"BUILD_B\" \"B_COST2BUILD\" \"") + c.value + "\"", l), "") << c.value;
    EXPECT_EQ(l.buildings[0].cost, c.cost) << c.value;
  }
  BuildingList l;
  // Fractions follow the same rule, so 0.1x reads as 0.1. A flag is also set by a number other
  // than 1: COLLIDE with 2 gives true.
  ASSERT_EQ(Parse("\"SCENERY_S\" \"S_RATING\" \"0.1x\" \"S_COLLIDE\" \"2\"", l), "");
  // Compared without a tolerance: the parsed number has to be exactly the float that the literal
  // 0.1f gives.
  EXPECT_EQ(l.scenery[0].rating, 0.1f);
  EXPECT_TRUE(l.scenery[0].collide);
}

// Preambles the message cases build on.
constexpr const char* kBase =
    "\"COMFAM_F\" \"Food\" \"COM_C\" \"Chips\" \"F\" \"HOURS_H\" \"1\" \"2\" \"DESIRE_D\" \"Hunger\" "
    "\"STAFF_S\" \"Cook\" \"M\" \"1\" \"s\" \"s\" \"s\" \"1\" \"1\" \"1\" \"1\" \"1\" \"2\" "
    "\"VEHICLE_V\" \"TABLE_T\" \"EVENT_E\" \"BEER_R\" \"FINE_N\" \"SCENERY_P\" \"BUILD_B\" ";

// Builds texts that stand at a limit or one past it, such as ten B_STAFF lines that fit before an
// eleventh that does not. An n of 0 gives an empty string.
std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// Texts that start with kBase have one record of each kind to refer to, and the record's key is
// the prefix of its fields: B_ addresses the building, T_ the table, V_ the vehicle. X stands for
// a key that no record has.
TEST(BuildingList, MessagesOfEveryCheck) {
  // A std::string, because the table joins it to literals with +, which two character pointers do
  // not support.
  const std::string base = kBase;
  // Some rules can be judged only from several lines of a record together. T_CAPACITY 2 with a
  // single chair position gives "chair counts disagree", and T_CHAIR_NUM_WALKPNT 2 with one
  // T_CHAIR_WALKPNT gives "chair walk list incomplete"; both name the record's key and not a line.
  struct Case {
    // In the coordinate lists the Y line completes an entry. After T_NUM_CHAIRPOS_PTS 1 a lone
    // T_CHAIRPOS_Y already fills the list, so the T_CHAIRPOS_X behind it is the line that gets
    // refused. That is why the capacity cases repeat the Y line and end on another field.
    std::string text;
    // Written without the file name, which the loop puts in front. After the dash comes the
    // keyword, the record's key or the offending value, depending on the check.
    std::string message;
  };
  // Several rows pin the order of checks. The eleventh B_STAFF is refused for capacity although
  // its name is unknown as well, and the third V_STAFF for its number although X does not exist.
  // BAR_WHATEVER at the end of the text is reported as a line that ends early, before its field
  // name is judged.
  const std::vector<Case> cases = {
      {"\"COMFAM_A\" \"a\" \"", "odd number of quotes"},
      {"\"NOUNDERSCORE\"", "keyword without '_' - NOUNDERSCORE"},
      {"\"\"", "keyword without '_' - "},
      {"\"BUILD_SECURITY_HUT\" \"SECURITY_HUT\" \"1\"", "keyword without '_' - SECURITY_HUT"},
      {"\"MALENAME_1\" \"Bob\"", "guest data is not part of the catalog - MALENAME_1"},
      {"\"BAR_NAME\" \"x\" \"BUILD_BAR\"", "unrecognized keyword prefix - BAR_NAME"},
      {"\"build_BAR\"", "unrecognized keyword prefix - build_BAR"},
      {base + "\"S_NAME\" \"x\"", "unrecognized keyword prefix - S_NAME"},
      {"\"BUILD_BAR\" \"BUILD_BAR\"", "duplicate key - BUILD_BAR"},
      {"\"COMFAM_A\" \"x\" \"COMFAM_A\" \"y\"", "duplicate key - COMFAM_A"},
      {"\"BUILD_BAR\" \"BAR_NAME\"", "line ends early - BAR_NAME"},
      {"\"BUILD_BAR\" \"BAR_WHATEVER\"", "line ends early - BAR_WHATEVER"},
      {"\"COMFAM_A\" \"x\" \"COM_C\" \"Chips\"", "line ends early - COM_C"},
      {"\"STAFF_S\" \"1\" \"2\" \"3\"", "line ends early - STAFF_S"},
      {base + "\"B_COMMODITY\" \"C\" \"1\"", "line ends early - B_COMMODITY"},
      {"\"COM_C\" \"Chips\" \"F\"", "commodity family not found - F"},
      {base + "\"B_COMMODITY\" \"X\" \"1\" \"1\" \"1\" \"1\" \"1\" \"1\"", "commodity not found - X"},
      {base + "\"B_OPENINGHOURS\" \"X\"", "opening hours not found - X"},
      {base + "\"B_ATTRACTOR\" \"\"", "commodity family not found - "},
      {base + "\"B_STAFF\" \"X\"", "staff not found - X"},
      {base + "\"B_VEHICLE\" \"X\"", "vehicle not found - X"},
      {base + "\"B_TABLE\" \"X\"", "table not found - X"},
      {base + "\"B_EVENT\" \"X\"", "event not found - X"},
      {base + "\"V_STAFF\" \"X\"", "staff not found - X"},
      {base + "\"D_COMFAM\" \"X\"", "commodity family not found - X"},
      {base + "\"B_COLOUR\" \"red\"", "unrecognized building field - B_COLOUR"},
      {base + "\"V_COLOUR\" \"red\"", "unrecognized vehicle field - V_COLOUR"},
      {base + "\"T_COLOUR\" \"red\"", "unrecognized table field - T_COLOUR"},
      {base + "\"E_COLOUR\" \"red\"", "unrecognized event field - E_COLOUR"},
      {base + "\"R_COLOUR\" \"red\"", "unrecognized beer field - R_COLOUR"},
      {base + "\"N_COLOUR\" \"red\"", "unrecognized fine field - N_COLOUR"},
      {base + "\"P_COLOUR\" \"red\"", "unrecognized scenery field - P_COLOUR"},
      {base + "\"D_NAME\" \"x\"", "desire field is not COMFAM - D_NAME"},
      {base + Repeat("\"B_STAFF\" \"S\" ", 10) + "\"B_STAFF\" \"UNKNOWN\"", "list past its capacity - B_STAFF"},
      {base + Repeat("\"B_VEHICLE\" \"V\" ", 6), "list past its capacity - B_VEHICLE"},
      {base + Repeat("\"B_VEHICLE_GRID_YOFFSET\" \"1\" ", 5) + "\"B_VEHICLE_DIR\" \"1\"",
       "list past its capacity - B_VEHICLE_DIR"},
      {base + Repeat("\"B_TABLE_POSY\" \"1\" ", 10) + "\"B_TABLE_POSX\" \"1\"", "list past its capacity - B_TABLE_POSX"},
      {base + "\"B_NUM_WALKPOINTS\" \"2\"" + Repeat("\"B_WALKPOINTX\" \"1\" \"B_WALKPOINTY\" \"1\" ", 3),
       "list past its capacity - B_WALKPOINTX"},
      {base + "\"B_NUM_BASEPLATES\" \"1\" \"B_BASEPLATETYPE\" \"1\" \"B_BASEPLATETYPE\" \"2\"",
       "list past its capacity - B_BASEPLATETYPE"},
      {base + "\"B_WALKPOINTY\" \"1\"", "WALKPOINT without NUM_WALKPOINTS - B"},
      {base + "\"B_NUM_WALKPOINTS\" \"0\" \"B_WALKPOINTX\" \"1\"", "WALKPOINT without NUM_WALKPOINTS - B"},
      {base + "\"B_BASEPLATETYPE\" \"1\"", "BASEPLATETYPE without NUM_BASEPLATES - B"},
      {base + "\"T_WALK_PNT_X\" \"1\"", "list past its count - T_WALK_PNT_X"},
      {base + "\"T_NUM_CHAIRPOS_PTS\" \"1\" \"T_CHAIRPOS_Y\" \"1\" \"T_CHAIRPOS_X\" \"1\"",
       "list past its count - T_CHAIRPOS_X"},
      {base + "\"T_CHAIR_DIRECTION\" \"N\"", "list past its count - T_CHAIR_DIRECTION"},
      {base + "\"T_SAT_DOWN_ANIM\" \"a\"", "list past its count - T_SAT_DOWN_ANIM"},
      {base + "\"T_CAPACITY\" \"1\" \"T_CHAIR_NUM_WALKPNT\" \"1\" \"T_CHAIR_WALKPNT\" \"1\" \"T_CHAIR_WALKPNT\" \"2\"",
       "list past its count - T_CHAIR_WALKPNT"},
      {base + "\"T_CAPACITY\" \"0\" \"T_WAITER_SERVE_POINT_X\" \"1\"", "list past its count - T_WAITER_SERVE_POINT_X"},
      {base + "\"T_CAPACITY\" \"1\" \"T_CAPACITY\" \"1\"", "second CAPACITY - T"},
      {base + "\"T_NUM_WALK_PTS\" \"1\" \"T_NUM_WALK_PTS\" \"1\"", "second NUM_WALK_PTS - T"},
      {base + "\"T_NUM_CHAIRPOS_PTS\" \"1\" \"T_NUM_CHAIRPOS_PTS\" \"1\"", "second NUM_CHAIRPOS_PTS - T"},
      {base + "\"T_NUM_SAT_DOWN_ANIM\" \"1\" \"T_NUM_SAT_DOWN_ANIM\" \"1\"", "second NUM_SAT_DOWN_ANIM - T"},
      {base + "\"T_CHAIR_WALKPNT\" \"1\"", "CHAIR_WALKPNT before CHAIR_NUM_WALKPNT - T"},
      {base + "\"B_BUILDON\" \"land\"", "invalid BUILDON type - land"},
      {base + "\"B_BUILDON\" \"PATH\"", "invalid BUILDON type - PATH"},
      {base + "\"P_BUILDON\" \"WATER\"", "invalid scenery BUILDON - WATER"},
      {base + "\"B_CATEGORY\" \"HOTEL\"", "unrecognized building category - HOTEL"},
      {base + "\"P_CATEGORY\" \"Trees\"", "unrecognized scenery category - Trees"},
      {base + "\"V_MOVETYPE\" \"FLY\"", "invalid movement type - FLY"},
      {base + "\"T_CAPACITY\" \"1\" \"T_CHAIR_DIRECTION\" \"UP\"", "invalid direction in table - UP"},
      {base + "\"R_EFFECT\" \"SLEEPY\"", "invalid beer effect - SLEEPY"},
      {base + Repeat("\"B_COMMODITY\" \"C\" \"1\" \"1\" \"1\" \"1\" \"1\" \"1\" ", 6),
       "too many COMMODITY lines - B"},
      {base + Repeat("\"B_ANIMSPRITE\" \"a\" \"1\" \"1\" \"1\" \"1\" \"1\" \"1\" \"1\" \"1\" \"0\" ", 9),
       "too many ANIMSPRITE lines - B"},
      {base + Repeat("\"D_COMFAM\" \"F\" ", 25), "too many families - D"},
      {base + "\"V_STAFF\" \"S\" \"V_STAFF\" \"S\" \"V_STAFF\" \"X\"", "too many staff - V"},
      {"\"STAFF_S\" \"Cook\" \"f\" \"1\" \"s\" \"s\" \"s\" \"1\" \"1\" \"1\" \"1\" \"1\" \"2\"", "sex isn't M or F - S"},
      {"\"STAFF_S\" \"Cook\" \"\" \"1\" \"s\" \"s\" \"s\" \"1\" \"1\" \"1\" \"1\" \"1\" \"2\"", "sex isn't M or F - S"},
      {base + Repeat("\"B_EVENT\" \"E\" ", 6), "building event count past its slots - B"},
      {base + "\"T_CAPACITY\" \"2\" \"T_NUM_CHAIRPOS_PTS\" \"1\" \"T_CHAIRPOS_X\" \"1\" \"T_CHAIRPOS_Y\" \"1\"",
       "chair counts disagree - T"},
      {base + "\"T_CAPACITY\" \"1\" \"T_NUM_CHAIRPOS_PTS\" \"1\" \"T_CHAIRPOS_Y\" \"1\" \"T_CHAIR_DIRECTION\" \"S\" "
              "\"T_CHAIR_NUM_WALKPNT\" \"2\" \"T_CHAIR_WALKPNT\" \"0\"",
       "chair walk list incomplete - T"},
      {base + "\"B_COST2BUILD\" \"2147483648\"", "number outside the 32-bit range - 2147483648"},
      {base + "\"B_XSERVEOFFSET\" \"-2147483649\"", "number outside the 32-bit range - -2147483649"},
      {base + "\"R_PRICE\" \"1\" \"P_COLLIDE\" \"99999999999\"", "number outside the 32-bit range - 99999999999"},
      {"\"COMFAM_F\" \"F\" \"HOURS_H\" \"1\" \"2\" \"BUILD_B\" \"B_TABLE_POSX\" \"1\" \"B_TABLE_POSY\" \"2\"",
       "TABLE_POSY without any TABLE in the list - B"},
  };
  for (const Case& c : cases) {
    // The text is printed on a failure because a row has no other label.
    EXPECT_EQ(ParseError(c.text), "BuildingList.mvx: " + c.message) << c.text;
  }
}

// The counterpart of the message table: texts close to refused ones that have to parse. Each Parse
// starts the list afresh, so the checks refer to the text parsed last.
TEST(BuildingList, KeysAndPrefixesThatStillParse) {
  BuildingList l;
  // A table place without its TABLE line names table 0 when the list has a table.
  ASSERT_EQ(Parse(std::string(kBase) + "\"B_TABLE_POSY\" \"2\" \"SCENERY_B\" \"B_NAME\" \"Stool\"", l), "");
  ASSERT_EQ(l.buildings[0].tables.size(), 1u);
  // Index 0 is valid here because kBase declares TABLE_T. The last row of the message table has no
  // table, and there the same POSY line is an error.
  EXPECT_EQ(l.buildings[0].tables[0].table, 0);
  EXPECT_TRUE(l.scenery[1].name.empty());  // B_NAME is the building's, found first
  // A key may contain an underscore: JETTY_1 also works as a field prefix, whereas A_B is accepted
  // as a key but not in front of _NAME, as the check below shows. SCENERY_BAR and BUILD_BAR do not
  // clash, so duplicates are counted within one kind of record.
  EXPECT_EQ(Parse("\"BUILD_JETTY_1\" \"JETTY_1_NAME\" \"Jetty\" \"BUILD_A_B\" \"SCENERY_BAR\" \"BUILD_BAR\"", l), "");
  EXPECT_EQ(l.buildings[0].name, "Jetty");
  EXPECT_EQ(l.buildings.size(), 3u);
  EXPECT_EQ(ParseError("\"BUILD_A_B\" \"A_B_NAME\" \"x\""), "BuildingList.mvx: unrecognized keyword prefix - A_B_NAME");
  // 24 families fit; the same family may repeat; the TERRAIN value is dropped.
  EXPECT_EQ(Parse(std::string(kBase) + Repeat("\"D_COMFAM\" \"F\" ", 24) + "\"V_TERRAIN\" \"anything\"", l), "");
  EXPECT_EQ(l.desires[0].families.size(), 24u);
  // NUM_WALKPOINTS again empties the list.
  ASSERT_EQ(Parse(std::string(kBase) + "\"B_NUM_WALKPOINTS\" \"1\" \"B_WALKPOINTX\" \"1\" \"B_WALKPOINTY\" \"1\" "
                                       "\"B_NUM_WALKPOINTS\" \"2\"",
                  l),
            "");
  // Tables differ here: a repeated T_NUM_WALK_PTS is refused with "second NUM_WALK_PTS".
  EXPECT_TRUE(l.buildings[0].walk_points.empty());
}

// A source whose file lists with a size but cannot be read.
class UnreadableSource : public MemorySource {
 public:
  // Listing and size are inherited, so the file is still found and the failure has to come from
  // the read itself.
  bool Read(std::string_view, std::uint64_t, std::span<std::uint8_t>) const override { return false; }
};

// Takes the reader through its outcomes: no file, success, a parse error, a file over the cap and
// a failing read. Adding the same path again replaces the earlier content.
TEST(BuildingList, ReadFromTheInstallation) {
  MemorySource source;
  BuildingList l;
  std::string error;
  EXPECT_FALSE(ReadBuildingList(source, l, error));
  EXPECT_EQ(error, "Data/Script/BuildingList.mvx not found in ");

  // The file does not hold plain text: ComplementText encodes it and the reader undoes that before
  // parsing. The odd casing of the path checks that the lookup ignores ASCII case.
  source.Add("DATA/script/buildinglist.MVX", ComplementText(BuildingListFixtureText()));
  ASSERT_TRUE(ReadBuildingList(source, l, error)) << error;
  EXPECT_EQ(l.buildings.size(), 49u);

  source.Add("DATA/script/buildinglist.MVX", ComplementText("\"BUILD_A\" \"BUILD_A\""));
  EXPECT_FALSE(ReadBuildingList(source, l, error));
  EXPECT_EQ(error, "BuildingList.mvx: duplicate key - BUILD_A");

  // One byte over the cap, so the size alone causes the refusal. The message names the file as it
  // is stored, not as the reader spells the path.
  source.Add("DATA/script/buildinglist.MVX", std::vector<std::uint8_t>(kBuildingListCap + 1, 0xFF));
  EXPECT_FALSE(ReadBuildingList(source, l, error));
  EXPECT_EQ(error, "DATA/script/buildinglist.MVX: larger than 4194304 bytes");

  UnreadableSource unreadable;
  unreadable.Add("Data/Script/BuildingList.mvx", ComplementText("\"COMFAM_A\" \"x\""));
  EXPECT_FALSE(ReadBuildingList(unreadable, l, error));
  EXPECT_EQ(error, "cannot read Data/Script/BuildingList.mvx");
}

}  // namespace
