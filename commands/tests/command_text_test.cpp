/*
 * Pins down the text form of commands. Parse turns a line into a Command variant and Format turns
 * it back, while FormatFloat, ParseFloat, EncodeString and DecodeString cover single values. A
 * table with one canonical line per command type drives the round trip, and a line's position in
 * it must equal the variant index, so later tests pick lines by number. Failures are compared by
 * exact message, which makes the order of Parse's checks part of what is tested. The last test
 * leaves text aside and covers copying and moving the variant.
 */
#include "commands/command_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace vux::command {
namespace {

// Floats are compared as bits where == would mislead: -0 equals 0, and a NaN differs even from
// itself.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// One line per command type, in type order; every value is written in the
// writer's canonical form so that Format(Parse(line)) must give it back.
const char* const kOneLinePerType[kCommandTypeCount] = {
    "place-building key=hut x=10 y=-3 dir=2",
    "place-scenery key=palm%20tree%3D%25%E9 x=-2147483648 y=2147483647 dir=-1",
    "paint-surface key=path_stone x=0 y=127",
    "dozer x=1 y=2",
    "demolish object=4294967295",
    "hire-staff profession=Cleaner",
    "dismiss-staff staff=12",
    "set-staff-wage staff=12 wage=150",
    "copy-staff-wage staff=12 wage=-5",
    "set-staff-shift staff=3 start=8 end=17",
    "send-staff staff=3 x=0.1 y=1e+20 z=-0",
    "send-staff-to staff=3 target=44",
    "set-building-open building=7 open=1",
    "call-repair building=7",
    "call-cleaner building=0",
    "set-price building=7 slot=2 price=123456790",
    "set-event-price building=7 slot=0 price=1e-45",
    "set-beer building=7 key=lager",
    "set-show building=7 slot=1 key=",
    "resume-game",
    "break-object object=0",
    "set-game-speed level=7",
    "set-paused paused=0",
    "set-repair-interval object=5 value=30",
    "set-beer-strength object=5 value=f32:7fc00001",
    "set-beer-price object=5 value=inf",
    "set-building-open-policy object=5 value=-7",
    "set-beach-open-policy object=5 value=1",
    "set-cleaner-toilets object=9 value=255",
    "set-cleaner-bins object=9 value=0",
    "set-cleaner-litter object=9 value=256",
    "set-mechanic-repair object=9 value=1",
    "set-mechanic-vandals object=9 value=0",
    "set-mechanic-water object=9 value=1",
    "set-rep-guest-time object=9 value=-inf",
    "set-security-harshness object=9 value=f32:ffa00001",
};

TEST(CommandText, EveryTypeRoundTripsThroughItsText) {
  // A new command type needs its line at the position of its variant alternative. Inserting one in
  // the middle also shifts the fixed positions 10, 16 and 18 used further down.
  for (std::size_t type = 0; type < kCommandTypeCount; ++type) {
    SCOPED_TRACE(kOneLinePerType[type]);
    std::string error;
    auto command = Parse(kOneLinePerType[type], &error);
    // ASSERT rather than EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(command) << error;
    EXPECT_EQ(command->index(), type);
    EXPECT_EQ(Format(*command), kOneLinePerType[type]);
    std::string_view line = kOneLinePerType[type];
    // For a line without fields, such as resume-game, find returns npos and substr then yields the
    // whole line.
    EXPECT_EQ(Name(*command), line.substr(0, line.find(' ')));
  }
}

TEST(CommandText, FloatsSurviveBitForBit) {
  // Entry 10 is the send-staff line; std::get throws if the table order no longer matches.
  auto staff = std::get<SendStaff>(*Parse(kOneLinePerType[10], nullptr));
  EXPECT_EQ(Bits(staff.x), Bits(0.1f));
  EXPECT_EQ(staff.y, 1e20f);
  EXPECT_EQ(Bits(staff.z), 0x80000000u);
  EXPECT_EQ(Bits(std::get<SetEventPrice>(*Parse(kOneLinePerType[16], nullptr)).price), 1u);  // smallest subnormal

  // NaNs keep sign and payload (quiet and signalling), so a replay reproduces them.
  for (std::uint32_t bits : {0x7fc00000u, 0x7fc00001u, 0xffc12345u, 0x7fa00001u, 0xff800001u}) {
    SCOPED_TRACE(bits);
    // bit_cast sets the exact pattern. 0xff800001 is the tightest case: clearing its single
    // payload bit would make it negative infinity.
    Command c = SetRepGuestTime{1, std::bit_cast<float>(bits)};
    auto back = Parse(Format(c), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(Bits(std::get<SetRepGuestTime>(*back).value), bits);
  }
}

// Tabs, repeated blanks, leading zeros and field order are accepted on input, but Format always
// gives the one canonical line.
TEST(CommandText, ParseAcceptsFreeSpacingAndFieldOrder) {
  for (const char* text : {"  dozer\tx=1    y=2  ", "dozer y=2 x=1", "dozer x=01 y=2"}) {
    auto c = Parse(text, nullptr);
    ASSERT_TRUE(c) << text;
    EXPECT_EQ(Format(*c), "dozer x=1 y=2");
  }
  // Integers have no negative zero, so y=-0 is stored as plain 0.
  auto c = Parse("dozer x=007 y=-0", nullptr);
  ASSERT_TRUE(c);
  EXPECT_EQ(std::get<Dozer>(*c), (Dozer{7, 0}));
  EXPECT_EQ(std::get<HireStaff>(*Parse("hire-staff profession=a%20b", nullptr)).profession, "a b");
  // Lower-case hex digits are read, although EncodeString writes upper case.
  EXPECT_EQ(std::get<HireStaff>(*Parse("hire-staff profession=%2a", nullptr)).profession, "*");
  // An empty value is valid for a string field, whereas the failure table below refuses it for an
  // integer.
  EXPECT_EQ(std::get<HireStaff>(*Parse("hire-staff profession=", nullptr)).profession, "");
}

// The cases fix the order of checks. Malformed and duplicate fields come before the command name,
// so "bogus a=1 a=2" reports the duplicate. Missing or bad values come next, and unknown fields
// last: "dozer X=1 y=2" reports x as missing, not X as unknown.
TEST(CommandText, ParseReportsTheFirstFailure) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "empty command"},
      {" \t ", "empty command"},
      {"Dozer x=1 y=2", "no such command 'Dozer'"},
      {"bogus a=1 a=2", "duplicate field a"},
      {"bogus x", "expected field=value, got 'x'"},
      {"dozer =1 y=2", "expected field=value, got '=1'"},
      {"dozer x=1 y=2 x=3", "duplicate field x"},
      {"dozer y=2", "dozer: missing field x"},
      {"dozer X=1 y=2", "dozer: missing field x"},
      {"dozer x=1.5 y=2", "dozer: bad value '1.5' for x"},
      {"dozer x=1 y=2 z=3", "dozer: no such field z"},
      {"dozer x= y=2", "dozer: bad value '' for x"},
      {"dozer x=+1 y=2", "dozer: bad value '+1' for x"},
      {"dozer x=0x1 y=2", "dozer: bad value '0x1' for x"},
      {"dozer x=2147483648 y=0", "dozer: bad value '2147483648' for x"},
      {"dozer x=- y=0", "dozer: bad value '-' for x"},
      {"demolish object=-1", "demolish: bad value '-1' for object"},
      {"demolish object=4294967296", "demolish: bad value '4294967296' for object"},
      {"set-paused paused=true", "set-paused: bad value 'true' for paused"},
      {"set-paused paused=01", "set-paused: bad value '01' for paused"},
      {"hire-staff profession=a=b", "hire-staff: bad value 'a=b' for profession"},
      {"hire-staff profession=%4", "hire-staff: bad value '%4' for profession"},
      {"hire-staff profession=%G0", "hire-staff: bad value '%G0' for profession"},
      {"dozer x=1 z=3", "dozer: missing field y"},          // missing beats unknown
      {"dozer x=1 y=q z=3", "dozer: bad value 'q' for y"},  // bad value beats unknown
      {"resume-game now=1", "resume-game: no such field now"},
      {"send-staff staff=3 x=1e40 y=0 z=0", "send-staff: bad value '1e40' for x"},
      {"send-staff staff=3 x=f32:7fc0000 y=0 z=0", "send-staff: bad value 'f32:7fc0000' for x"},
  };
  for (const Case& c : cases) {
    // The preset text exposes a failure that returns nothing but forgets to write its message.
    std::string error = "untouched";
    EXPECT_FALSE(Parse(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
  // A successful parse must leave the caller's string as it was.
  std::string error = "kept";
  EXPECT_TRUE(Parse("resume-game", &error));
  EXPECT_EQ(error, "kept");
}

TEST(CommandText, FormatFloatIsShortestRoundTrip) {
  // 123456789 has no exact float. The nearest is 123456792, and eight significant digits are
  // enough to read that one back, hence the text 123456790.
  const std::pair<float, const char*> cases[] = {
      {0.1f, "0.1"},   {1e20f, "1e+20"},   {100.0f, "100"},
      {2.5f, "2.5"},   {-0.0f, "-0"},      {0.0f, "0"},
      {25000.0f, "25000"}, {1.5e-7f, "1.5e-07"}, {123456789.0f, "123456790"},
      {std::numeric_limits<float>::infinity(), "inf"}, {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(FormatFloat(value), text);
  // A NaN is written as f32: and its eight hex digits, since a bare "nan" would lose sign and
  // payload.
  EXPECT_EQ(FormatFloat(std::bit_cast<float>(0xffc00001u)), "f32:ffc00001");
}

TEST(CommandText, FloatTextRoundTripsAcrossTheBitSpace) {
  // A spread of bit patterns over every exponent, both signs, subnormals and NaNs.
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 4093) {
    // The counter is 64 bits wide so that it can pass 0xFFFFFFFF and end the loop. The odd step of
    // 4093 varies the low bits too and gives about a million patterns, roughly 2049 per exponent
    // and sign.
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    const std::string text = FormatFloat(value);
    auto back = ParseFloat(text);
    // ASSERT stops at the first bad pattern instead of reporting a flood of them.
    ASSERT_TRUE(back) << text;
    ASSERT_EQ(Bits(*back), bits) << text;
  }
}

TEST(CommandText, ParseFloatReadsTheWholeText) {
  // No blanks, plus sign or trailing characters are skipped. 1e40 overflows and 1e-50 would round
  // to zero, so both are refused, and the f32: form needs exactly eight hex digits.
  for (const char* bad : {"", " 1", "+1", "1 ", "1e", "0x10", "-0x10", "1e40", "1e-50", "\n1", "f32:0000000g",
                          "f32:000000001", "1.5.2", "-"}) {
    EXPECT_FALSE(ParseFloat(bad)) << bad;
  }
  EXPECT_EQ(Bits(*ParseFloat("-0")), 0x80000000u);
  EXPECT_EQ(*ParseFloat("1."), 1.0f);
  EXPECT_EQ(*ParseFloat(".5"), 0.5f);
  EXPECT_EQ(*ParseFloat("inf"), std::numeric_limits<float>::infinity());
  // Plain "nan" is readable although FormatFloat never produces it for the NaNs tested here.
  EXPECT_TRUE(std::isnan(*ParseFloat("nan")));
  EXPECT_EQ(Bits(*ParseFloat("f32:3F800000")), 0x3f800000u);
  EXPECT_EQ(Bits(*ParseFloat("1e-45")), 1u);  // a subnormal is kept
}

TEST(CommandText, StringEscaping) {
  EXPECT_EQ(EncodeString("a b=c%"), "a%20b%3Dc%25");
  EXPECT_EQ(EncodeString("\xE9"), "%E9");
  // The explicit length 4 keeps the leading zero byte, at which a string_view built from the bare
  // literal would stop.
  EXPECT_EQ(EncodeString(std::string_view("\0\t~\x7f", 4)), "%00%09~%7F");
  EXPECT_EQ(*DecodeString("a%20b%3dc%25"), "a b=c%");
  EXPECT_EQ(*DecodeString(""), "");
  // Raw characters that EncodeString would escape are refused, as are cut-off or non-hex escapes.
  for (const char* bad : {"a b", "a=b", "%", "%4", "%G0", "\x7f", "\xE9", "a\t"}) {
    EXPECT_FALSE(DecodeString(bad)) << bad;
  }
}

TEST(Command, CopyAndMoveKeepTypeAndValues) {
  Command copy;
  {
    // The source dies at the end of this block, so the copy must own its 300 characters.
    Command source = PlaceBuilding{std::string(300, 'k'), 1, 2, 3};
    copy = source;
  }
  EXPECT_EQ(std::get<PlaceBuilding>(copy).key, std::string(300, 'k'));

  Command source = SetShow{7, 2, std::string(100, 's')};
  Command moved = std::move(source);
  // Moving from a variant leaves its alternative in place: the source is still entry 18, with its
  // numbers intact and only the string emptied.
  ASSERT_EQ(source.index(), 18u);
  EXPECT_EQ(std::get<SetShow>(source).building, 7u);
  EXPECT_EQ(std::get<SetShow>(source).slot, 2);
  EXPECT_EQ(std::get<SetShow>(source).key, "");
  EXPECT_EQ(std::get<SetShow>(moved).key, std::string(100, 's'));
}

}  // namespace
}  // namespace vux::command
