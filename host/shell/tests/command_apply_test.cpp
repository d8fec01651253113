// Every player command applied to the demo resort: each refusal gives its
// fixed reason at the first failed check and leaves the world as it was;
// each accepted command makes its change and returns "".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/command.h"
#include "commands/command_text.h"
#include "gui/dialog.h"
#include "gui/manager.h"
#include "host/command_loop.h"
#include "objects/object_queries.h"
#include "world/feedback_vocabulary.h"
#include "world/world_params.h"
#include "gui/placement.h"
#include "world/world.h"

namespace {

using namespace vux::game;
namespace command = vux::command;
namespace object = vux::object;
using vux::game::testing::CommandTest;
using vux::game::testing::Def;
using vux::game::testing::FirstTile;
using vux::game::testing::FreeTile;
using vux::game::testing::Scenery;
using vux::game::testing::WorldHash;
namespace tables = vux::tables;

// An id that no object carries, for the rows that must fail while looking up their object. Where
// an applier checks the value first, the same id shows that order: SetPrice with this id and NaN
// is refused for the value, not for the id.
constexpr std::uint32_t kNone = object::kNoObject;
// NaN compares false with every number, so a range check written as "below the minimum or above
// the maximum" would let it pass. The rows that use it hold the appliers to refusing it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Used with both signs in the SendStaff rows, one coordinate at a time while the others are 0, so
// each of those rows fails on a single coordinate.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The hotel's dialog, by the name its catalog entry gives it, without a
// sell button, and with one inside a define (the later definition of a
// name is the one a building opens).
std::string HotelWithoutSell(const std::string& dialog) {
  // The dialog exists but its one button is OpenBuilding, so a Demolish of the hotel is refused
  // for the absent sell button and not for an absent dialog.
  return "DialogItem " + dialog + "(100,100,300,300,none,30,1) {\r\n"
         " Button(0,0,20,20,bar_b,TIP_A,OpenBuilding,None)\r\n"
         "}\r\n";
}
std::string HotelWithSell(const std::string& dialog) {
  // The sell button stands only in the define, which the dialog's body names as SellRow. A search
  // of the dialog's own buttons alone would find CloseBuilding and miss it.
  return "Define SellRow\r\n{\r\n Button(0,0,20,20,bar_b,TIP_A,SellButton,None)\r\n}\r\n"
         "DialogItem " + dialog + "(100,100,300,300,none,30,1) {\r\n"
         " Button(0,30,20,50,bar_b,TIP_A,CloseBuilding,None)\r\n"
         " SellRow\r\n"
         "}\r\n";
}

// Enters the demo island before each test and keeps pointers to the start-up objects the commands
// are aimed at. Tests change these objects and the catalog directly to set up a condition, then
// call ApplyCommand without the command loop, so the effect can be read at once.
class CommandApplyTest : public CommandTest {
 protected:
  // The order matters: the lookups need the objects that entering the island creates. A fatal
  // failure here makes gtest skip the test body, so the bodies use the pointers without checking
  // them again.
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
    hotel_ = BuildingOf("HOTEL");
    bar_ = BuildingOf("BEACHBAR");
    stage_ = BuildingOf("STAGE");
    ice_ = BuildingOf("ICESTALL");
    tower_ = BuildingOf("BAYWATCH");
    guest_ = FirstOfType(object::kGuest);
    // The cast gives null both when no object of the type was found and when the object is no
    // Staff. The loop below catches either case.
    cleaner_ = dynamic_cast<object::Staff*>(FirstOfType(object::kCleaner));
    mechanic_ = dynamic_cast<object::Staff*>(FirstOfType(object::kMechanic));
    lifeguard_ = dynamic_cast<object::Staff*>(FirstOfType(object::kLifeguard));
    // The casts to const void* give pointers of different classes the one element type a braced
    // list in a range-for needs.
    for (const void* found : {static_cast<const void*>(hotel_), static_cast<const void*>(bar_),
                              static_cast<const void*>(stage_), static_cast<const void*>(ice_),
                              static_cast<const void*>(tower_), static_cast<const void*>(guest_),
                              static_cast<const void*>(cleaner_), static_cast<const void*>(mechanic_),
                              static_cast<const void*>(lifeguard_)})
      ASSERT_NE(found, nullptr);
    // The tests write through stage_->events directly, so a stage without a show schedule has to
    // stop here.
    ASSERT_NE(stage_->events, nullptr);
  }
  void LoadLayout(const std::string& text) { gui_->LoadScriptText(text.c_str(), static_cast<unsigned>(text.size())); }
  // The staff members of a kind whose home is the building.
  int MembersOf(const object::Building& home, std::uint8_t type) {
    // Members are matched by the home id they carry, not by the building's own male_staff and
    // female_staff counters. Tests that falsify those counters to make a home look full can
    // therefore still count who really belongs to it.
    int count = 0;
    for (object::Base* o : GetContext().object_manager->active_others) {
      const auto* s = dynamic_cast<const object::Staff*>(o);
      // A home is stored as a signed number, which may be -1, while an object's id is unsigned;
      // the cast makes the two comparable. The null test comes first because the list also holds
      // objects that are no Staff.
      count += s != nullptr && o->type == type && s->home == static_cast<std::int32_t>(home.id) ? 1 : 0;
    }
    return count;
  }
  // Returns a reference into the world's own catalog, so a change made through it is what the next
  // ApplyCommand sees. An unknown key is reported with ADD_FAILURE, because a fatal ASSERT cannot
  // be used in a function that returns a value; the first entry then serves as a valid reference,
  // which needs a catalog that is not empty.
  tables::BeerDef& Beer(const char* key) {
    for (tables::BeerDef& beer : GetContext().world->world_params->beers)
      if (beer.key == key) return beer;
    ADD_FAILURE() << key;
    return GetContext().world->world_params->beers.front();
  }
  // Works as Beer does, for the shows: a live catalog entry, or a reported failure and the first
  // entry when the key is unknown. Rows use it both to make a show available and to read the id a
  // schedule slot should hold.
  tables::EventDef& Show(const char* key) {
    for (tables::EventDef& show : GetContext().world->world_params->events)
      if (show.key == key) return show;
    ADD_FAILURE() << key;
    return GetContext().world->world_params->events.front();
  }

  // These pointers are borrowed from the world and filled by SetUp. A test that lets the world
  // delete one of these objects must not use its pointer afterwards.
  object::Building* hotel_ = nullptr;
  object::Building* bar_ = nullptr;
  object::Building* stage_ = nullptr;
  object::Building* ice_ = nullptr;
  // The lifeguards' home, where hired lifeguards are counted. Its catalog entry is also the one
  // that the tests of full and unsuitable homes alter.
  object::Building* tower_ = nullptr;
  // Kept as a plain Base because it serves as the object that is neither a building nor a staff
  // member.
  object::Base* guest_ = nullptr;
  object::Staff* cleaner_ = nullptr;
  object::Staff* mechanic_ = nullptr;
  object::Staff* lifeguard_ = nullptr;
};

// Checks that the command is refused with the reason and that the world is
// exactly as before.
void ExpectRefused(const command::Command& c, const char* reason) {
  // The hash is taken after the test has prepared its conditions, so those do not count as a
  // change. No frame runs between the two hashes; a running simulation would alter the world by
  // itself and hide what the command did. A command that returns the right reason after a partial
  // change still fails on the second hash.
  const std::uint64_t before = WorldHash();
  const ApplyResult result = ApplyCommand(c);
  EXPECT_FALSE(result.applied) << command::Format(c);
  EXPECT_STREQ(result.reason, reason) << command::Format(c);
  EXPECT_EQ(WorldHash(), before) << command::Format(c) << " changed the world";
}

// The conditions are set up first and then shared by the whole table. Many rows break several
// rules at once, and the expected reason tells which check comes first. Since a refused command
// changes nothing, the rows do not depend on each other's order.
TEST_F(CommandApplyTest, EachRefusalGivesItsReasonAtTheFirstFailedCheckAndChangesNothing) {
  // The world's conditions behind some rows: a souvenir shop whose menu is
  // "NONE", a fast food bar still being built, the hotel's dialog without a
  // sell button, the stage's second show running, a beer held back by a
  // shortage, a serving member who is no staff member of the commands.
  int index = -1;
  // Def hands out the live catalog entry, so the placed shop loses its dialog as well. The rows
  // for opening the shop and for its opening policy rely on this.
  Def("SOUVSHOP", index).menu = "NONE";
  const object::Building* shop = BuildingOf("SOUVSHOP");
  std::int32_t x = 0, y = 0;
  ASSERT_TRUE(FreeTile(Def("FASTFOOD", index), x, y));
  // The command is applied directly and one frame is run, after which the bar stands as a building
  // site. Its tile is used again in the rows below, which are refused before it matters that the
  // tile is now taken.
  ASSERT_TRUE(ApplyCommand(command::PlaceBuilding{"FASTFOOD", x, y, 0}).applied);
  Frames(1);
  object::Building* building_site = nullptr;
  // The site is recognised by its build job, which separates it from finished buildings whatever
  // their names.
  for (object::Base* o : GetContext().object_manager->active_buildings)
    if (auto* b = dynamic_cast<object::Building*>(o); b != nullptr && object::building_api::HasBuildJob(b)) building_site = b;
  ASSERT_NE(building_site, nullptr);
  // The definition takes the menu name from the hotel's catalog entry, so it replaces the dialog
  // the hotel would otherwise open.
  LoadLayout(HotelWithoutSell(hotel_->def->menu));
  // Slot 1 is now the running show, so SetEventPrice on slot 1 is refused as in progress. Slot 3
  // in the row before it is refused for its number, whatever is running.
  stage_->events->active = true;
  stage_->events->current = 1;
  // The key stays in the catalog, which separates two refusals: "mojito" is known but not offered,
  // while "stout" is no key at all.
  Beer("mojito").available = false;
  object::Base* server = NewObject("waitress", object::kServiceStaff);
  ASSERT_NE(server, nullptr);
  // Columns run from 0 to width - 1, so this is the first column past the edge. Together with -1
  // it tests both sides of the range.
  const std::int32_t width = static_cast<std::int32_t>(GetContext().map_grid->width);
  // A finite point on the map, so the refusal for it comes from the tile under the hotel and not
  // from the coordinates.
  const float hotel_point[3] = {hotel_->position[0], hotel_->position[1], 0.0f};

  const auto id = [](const object::Base* o) { return o->id; };
  // The ids are read while the table is built, so every object named in it must exist by now. The
  // order of checks differs between commands: SetRepGuestTime with no object and 2.0 is refused
  // for the value, but SetCleanerToilets for a mechanic with 256 is refused for the object. Upper
  // limits are tested one step outside, such as a wage of 1000 where 999 is accepted.
  const struct {
    command::Command command;
    const char* reason;
  } rows[] = {
      // Placing: the key before the tree, the tree before direction and map.
      {command::PlaceBuilding{"NO_SUCH", x, y, 4}, "no such building key"},
      {command::PlaceBuilding{"WHARF", -1, -1, 4}, "building locked by the tree"},
      {command::PlaceBuilding{"HOTEL", x, y, 4}, "direction outside 0..3"},
      {command::PlaceBuilding{"HOTEL", -1, y, 0}, "origin off the map"},
      {command::PlaceBuilding{"HOTEL", width, y, 0}, "origin off the map"},
      {command::PlaceBuilding{"HOTEL", 0, 0, 0}, "footprint does not fit"},
      {command::PlaceScenery{"GRASS", x, y, 0}, "paths and grass are painted, not placed"},
      {command::PlaceScenery{"PALM", x, y, 8}, "direction outside 0..7"},
      {command::PlaceScenery{"NO_SUCH", x, y, 0}, "no such scenery key"},
      {command::PaintSurface{"PALM", x, y}, "not a path or grass"},
      {command::PaintSurface{"GRASS", x, -1}, "tile off the map"},
      {command::Dozer{200, 5}, "tile off the map"},
      {command::Dozer{0, 0}, "nothing the dozer can remove"},
      // The target building.
      {command::CallRepair{kNone}, "no such object id"},
      {command::CallCleaner{id(guest_)}, "not a building"},
      {command::SetBuildingOpen{id(shop), false}, "building has no dialog"},
      {command::SetBuildingOpen{id(building_site), false}, "building is under construction or demolition"},
      {command::Demolish{id(hotel_)}, "building dialog has no sell button"},
      {command::Demolish{id(ice_)}, "building dialog has no sell button"},
      // Prices: the value before any building check.
      {command::SetPrice{kNone, 0, kNaN}, "value outside GUI range"},
      {command::SetPrice{kNone, 0, 1000.0f}, "value outside GUI range"},
      {command::SetPrice{id(hotel_), 0, -0.5f}, "value outside GUI range"},
      {command::SetPrice{id(hotel_), 3, 5.0f}, "no such commodity slot"},
      {command::SetPrice{id(hotel_), -1, 5.0f}, "no such commodity slot"},
      {command::SetEventPrice{id(stage_), 3, 5.0f}, "show slot outside 0..2"},
      {command::SetEventPrice{id(hotel_), 0, 5.0f}, "building has no show schedule"},
      {command::SetEventPrice{id(stage_), 1, 5.0f}, "show in progress"},
      {command::SetShow{id(stage_), 3, "no_such"}, "show slot outside 0..2"},
      {command::SetShow{id(hotel_), 0, "show"}, "building has no show schedule"},
      {command::SetShow{id(stage_), 1, "no_such"}, "no such show key"},
      {command::SetShow{id(stage_), 0, "show"}, "show not available"},
      {command::SetBeer{id(bar_), "mojito"}, "beer not offered"},
      {command::SetBeer{id(bar_), "stout"}, "no such beer key"},
      // Staff.
      {command::HireStaff{"cleaner"}, "no such profession"},
      {command::SetStaffWage{id(server), 100}, "not a staff member"},
      {command::SetStaffWage{id(hotel_), 100}, "not a staff member"},
      {command::SetStaffWage{id(cleaner_), 1000}, "value outside GUI range"},
      {command::SetStaffWage{id(cleaner_), -1}, "value outside GUI range"},
      {command::CopyStaffWage{id(cleaner_), 4}, "value outside GUI range"},
      {command::SetStaffShift{kNone - 1, 25, 24}, "no such object id"},
      {command::SetStaffShift{id(cleaner_), 7, 24}, "shift hours outside 0..23"},
      {command::SetStaffShift{id(cleaner_), -1, 7}, "shift hours outside 0..23"},
      {command::SendStaff{id(cleaner_), kNaN, 0.0f, 0.0f}, "point off the map"},
      {command::SendStaff{id(cleaner_), 0.0f, kInf, 0.0f}, "point off the map"},
      {command::SendStaff{id(cleaner_), 0.0f, 0.0f, -kInf}, "point off the map"},
      {command::SendStaff{id(cleaner_), hotel_point[0], hotel_point[1], 0.0f}, "tile cannot take the order"},
      {command::SendStaffTo{id(cleaner_), kNone}, "no such target id"},
      {command::DismissStaff{id(guest_)}, "not a staff member"},
      // Object controls.
      {command::BreakObject{kNone}, "no such object id"},
      {command::SetRepairInterval{id(hotel_), 1000}, "value outside GUI range"},
      {command::SetRepairInterval{id(cleaner_), 5}, "control not allowed for this object"},
      {command::SetBeerStrength{id(bar_), 1.5f}, "value outside GUI range"},
      {command::SetBeerPrice{id(bar_), kNaN}, "value outside GUI range"},
      {command::SetBuildingOpenPolicy{id(shop), 1}, "building has no dialog"},
      {command::SetBuildingOpenPolicy{kNone, 1}, "no such object id"},
      {command::SetBeachOpenPolicy{id(ice_), 0}, "building has no beach toggle"},
      {command::SetBeachOpenPolicy{id(guest_), 0}, "control not allowed for this object"},
      {command::SetBeachOpenPolicy{kNone, 0}, "no such object id"},
      {command::SetCleanerToilets{id(cleaner_), 256}, "control takes 0..255"},
      {command::SetCleanerBins{id(cleaner_), -1}, "control takes 0..255"},
      {command::SetCleanerToilets{id(mechanic_), 256}, "control not allowed for this object"},
      {command::SetMechanicWater{id(cleaner_), 1}, "control not allowed for this object"},
      {command::SetMechanicRepair{kNone, 1}, "no such object id"},
      {command::SetRepGuestTime{id(cleaner_), 0.5f}, "control not allowed for this object"},
      {command::SetRepGuestTime{kNone, 2.0f}, "value outside GUI range"},
      {command::SetSecurityHarshness{id(cleaner_), kNaN}, "value outside GUI range"},
      // World flags.
      {command::SetGameSpeed{3}, "speed level outside 0..2"},
      {command::SetGameSpeed{-1}, "speed level outside 0..2"},
  };
  // The expectations in ExpectRefused are not fatal, so one wrong row does not keep the later ones
  // from being checked.
  for (const auto& row : rows) ExpectRefused(row.command, row.reason);
}

// The faults the appliers guard against beyond the plain checks: a home id
// that names no building, a home that takes on no one of its staff kind.
TEST_F(CommandApplyTest, AMemberWhoseHomeIsNoBuildingAndAHomeThatHiresNoOneAreRefused) {
  // The guest's id belongs to a real object, so a lookup by id succeeds; the refusal has to come
  // from the object not being a building. The -1 below covers a home that names nothing.
  lifeguard_->home = static_cast<std::int32_t>(guest_->id);
  ExpectRefused(command::DismissStaff{lifeguard_->id}, "staff member has no home");
  lifeguard_->home = -1;
  ExpectRefused(command::DismissStaff{lifeguard_->id}, "staff member has no home");
  // The real home is put back before the second half, which deals with the tower's staff kind and
  // not with this member.
  lifeguard_->home = static_cast<std::int32_t>(tower_->id);

  // The tower's staff kind becomes the hotel's cook, whom no home hires.
  tables::BuildingDef& tower = const_cast<tables::BuildingDef&>(*tower_->def);
  // The catalog entry is shared, so the first staff type is saved here and put back once the
  // refusal is checked.
  const std::int32_t lifeguards = tower.staff_types[0];
  // The id must be a real one: a negative result would test an absent staff type instead of a kind
  // the tower does not hire. The refusal reads the same as for a full home.
  tower.staff_types[0] = vux::world_params_queries::FindStaffId(GetContext().world->world_params, "cook");
  ASSERT_GE(tower.staff_types[0], 0);
  ExpectRefused(command::HireStaff{"Lifeguard"}, "no free place in a home building");
  tower.staff_types[0] = lifeguards;
}

// The demo's island has a home for every trade but the guards' (the player
// builds the post), each naming its staff files: every profession with a
// home is hired and joins it.
TEST_F(CommandApplyTest, EveryTradeWithAHomeIsHiredIntoIt) {
  constexpr std::int32_t kGuards = 5;  // the security post's hire type
  // Several profession names may share a hire type. Only the first name of each type is tried, so
  // each trade is hired once.
  std::set<std::int32_t> seen;
  for (const vux::feedback::Profession& profession : vux::feedback::CurrentVocabulary().professions) {
    // Only the hire types 0 to 5 are tested here; entries outside that range are passed over and
    // do not count in the total below.
    if (profession.hire_type < 0 || profession.hire_type > 5 || seen.contains(profession.hire_type)) continue;
    SCOPED_TRACE(profession.name);
    seen.insert(profession.hire_type);
    // The type was already added to the set above, so the guards count as seen although their
    // hiring is refused.
    if (profession.hire_type == kGuards) {
      ExpectRefused(command::HireStaff{profession.name}, "no home building");
      continue;
    }
    const std::size_t others = GetContext().object_manager->active_others.size();
    const ApplyResult result = ApplyCommand(command::HireStaff{profession.name});
    EXPECT_TRUE(result.applied) << result.reason;
    Frames(1);
    // The comparison is "more than" and not "exactly one more", because the list holds other kinds
    // of objects too and a whole frame has run in between.
    EXPECT_GT(GetContext().object_manager->active_others.size(), others) << "a member more on the island";
  }
  // Types 0 to 5 make six: five that are hired and the guards that are refused. A vocabulary that
  // lacks one of them fails here instead of shortening the test unnoticed.
  EXPECT_EQ(seen.size(), 6u);
}

// One condition is broken at a time and mostly repaired before the next, so that each refusal has
// a single cause. Where two faults are left standing together, the reason shows which check comes
// first. A new step has to keep to this, or a later one may be refused for the wrong reason.
TEST_F(CommandApplyTest, HiringChecksTheCatalogThenTheHomesInOrder) {
  const int before = MembersOf(*tower_, object::kLifeguard);
  const std::size_t others = GetContext().object_manager->active_others.size();
  const ApplyResult hired = ApplyCommand(command::HireStaff{"Lifeguard"});
  EXPECT_TRUE(hired.applied) << hired.reason;
  EXPECT_STREQ(hired.reason, "");
  Frames(1);
  EXPECT_EQ(MembersOf(*tower_, object::kLifeguard), before + 1) << "one member more in the tower";
  EXPECT_GT(GetContext().object_manager->active_others.size(), others);

  // Every home full, or every home being built or pulled down.
  tables::BuildingDef& tower = const_cast<tables::BuildingDef&>(*tower_->def);
  // Read after the hire and its frame, so the value put back below includes the new member.
  const std::int32_t male = tower_->male_staff, female = tower_->female_staff;
  // Men and women together reach exactly the maximum: with a maximum of 4 and 1 woman, for
  // instance, the men are set to 3. Only the counter changes; no member is added.
  tower_->male_staff = tower.staff_max - female;
  ExpectRefused(command::HireStaff{"Lifeguard"}, "no free place in a home building");
  tower_->male_staff = male;

  // A shack whose staff files name the cleaner: hired; a catalog without the shack: none in this world.
  int index = -1;
  tables::BuildingDef& shack = Def("CLEANERSHACK", index);
  // These are copies, not references, because the next line overwrites both fields of the entry.
  const std::string male_file = shack.male_staff_file, female_file = shack.female_staff_file;
  shack.male_staff_file = shack.female_staff_file = "CLEANER";
  EXPECT_TRUE(ApplyCommand(command::HireStaff{"Cleaner"}).applied);
  // Every placed shack full; then none placed (the placed ones go by another name).
  std::vector<object::Building*> shacks;
  for (object::Base* o : object::object_manager::FindObjectsByName(GetContext().object_manager, "CLEANERSHACK"))
    if (auto* b = dynamic_cast<object::Building*>(o)) shacks.push_back(b);
  ASSERT_FALSE(shacks.empty());
  // Kept in step with shacks: males[i] is the count of shacks[i] before it was filled up.
  std::vector<std::int32_t> males;
  for (object::Building* b : shacks) {
    males.push_back(b->male_staff);
    b->male_staff = shack.staff_max - b->female_staff;
  }
  ExpectRefused(command::HireStaff{"Cleaner"}, "no free place in a home building");
  for (std::size_t i = 0; i < shacks.size(); ++i) {
    // The places are freed again before the renaming is tested, so the next refusal can only come
    // from no shack being found by name.
    shacks[i]->male_staff = males[i];
    std::snprintf(shacks[i]->name, sizeof shacks[i]->name, "%s", "OLDSHACK");
    // Homes are found through the manager's lookup by name, so the manager has to be told when a
    // name is written directly into the object.
    GetContext().object_manager->NameChanged(shacks[i]);
  }
  // The catalog still has the shack here, but no placed building bears its name. This differs from
  // the later reason "no home building in this world", where the catalog entry itself is gone.
  ExpectRefused(command::HireStaff{"Cleaner"}, "no home building");
  for (object::Building* b : shacks) {
    std::snprintf(b->name, sizeof b->name, "%s", "CLEANERSHACK");
    GetContext().object_manager->NameChanged(b);
  }
  // One bad file of the pair is enough for the refusal; the male file still names CLEANER.
  shack.female_staff_file = "NO_SUCH";
  ExpectRefused(command::HireStaff{"Cleaner"}, "pack has no such staff class");
  // With the entry's key changed, the catalog has no shack any more. The bad female file is still
  // in place, so this row also shows that the catalog is checked before the staff class.
  shack.key = "OLDSHACK";
  ExpectRefused(command::HireStaff{"Cleaner"}, "no home building in this world");
  shack.key = "CLEANERSHACK";
  shack.male_staff_file = male_file;
  shack.female_staff_file = female_file;

  // The vocabulary decides the profession: the last entry of a name wins.
  const vux::feedback::Vocabulary saved = vux::feedback::CurrentVocabulary();
  vux::feedback::Vocabulary remapped = saved;
  // The name now stands twice, and the added entry comes last with hire type 3. The hire below
  // must therefore yield a rep; if the first entry won, it would yield a lifeguard and the count
  // of reps would stay the same.
  remapped.professions.push_back({"Lifeguard", 3});
  vux::feedback::SetVocabulary(remapped);
  const auto reps = [] {
    int count = 0;
    for (object::Base* o : GetContext().object_manager->active_others) count += o->type == object::kRep ? 1 : 0;
    return count;
  };
  const int before_reps = reps();
  EXPECT_TRUE(ApplyCommand(command::HireStaff{"Lifeguard"}).applied);  // now a rep
  Frames(1);
  EXPECT_EQ(reps(), before_reps + 1);
  // The vocabulary is set through a free function and not through this test's world, so the saved
  // one is put back for whatever runs next.
  vux::feedback::SetVocabulary(saved);
}

// A building marked for deletion without a demolition job (the World
// deletes it at the end of the frame) takes no command.
TEST_F(CommandApplyTest, ABuildingBeingRemovedWithoutADemolitionIsRefused) {
  // Without this the refusals below could have another cause, since a demolition job has a reason
  // of its own.
  ASSERT_FALSE(object::building_api::HasDemolishJob(ice_));
  // The mark is set and cleared with no frame in between; a frame run with it set would end with
  // the World deleting the ice stall.
  ice_->waiting_for_death = 1;
  ExpectRefused(command::SetBuildingOpen{ice_->id, false}, "building is being removed");
  ExpectRefused(command::CallRepair{ice_->id}, "building is being removed");
  ice_->waiting_for_death = 0;
}

// Hiring goes through the homes in order: a full first home is passed over
// for a later one with room, which takes the new member.
TEST_F(CommandApplyTest, HiringPassesOverAFullHomeForALaterOneWithRoom) {
  vux::world::World& world = *GetContext().world;
  const tables::BuildingDef& def = *tower_->def;
  std::int32_t x = 0, y = 0;
  ASSERT_TRUE(FreeTile(def, x, y));
  // Far more than a tower costs, so the purchase cannot fail for want of cash.
  world.player->cash = 1.0e9f;
  // Placed while the World starts up, the second tower stands finished.
  world.startup = 1;
  const bool bought = vux::gui::BuyBuilding(world, def, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0);
  // Cleared before the result is asserted, so a failed purchase does not leave the world in its
  // start-up state.
  world.startup = 0;
  ASSERT_TRUE(bought);
  Frames(1);
  std::vector<object::Building*> towers;
  for (object::Base* o : object::object_manager::FindObjectsByName(GetContext().object_manager, def.key.c_str()))
    if (auto* b = dynamic_cast<object::Building*>(o)) towers.push_back(b);
  // Exactly the start-up tower and the bought one. The test takes the order of this list as the
  // order in which homes are tried.
  ASSERT_EQ(towers.size(), 2u);
  // A tower still being built would not count as a home with room, and the hire would be refused
  // instead of passed on.
  ASSERT_FALSE(object::building_api::HasBuildJob(towers[1]));
  object::Building& full = *towers[0];
  object::Building& later = *towers[1];
  full.male_staff = def.staff_max - full.female_staff;  // exactly full
  // Counted by home for each tower, because a total over both would also rise if the member had
  // joined the full one.
  const int in_full = MembersOf(full, object::kLifeguard), in_later = MembersOf(later, object::kLifeguard);
  const ApplyResult hired = ApplyCommand(command::HireStaff{"Lifeguard"});
  ASSERT_TRUE(hired.applied) << hired.reason;
  Frames(1);
  EXPECT_EQ(MembersOf(full, object::kLifeguard), in_full);
  EXPECT_EQ(MembersOf(later, object::kLifeguard), in_later + 1);
}

// Cash exactly equal to the cost: a surface is painted and scenery bought,
// a building is not (it needs more than its cost).
TEST_F(CommandApplyTest, CashEqualToTheCostPaysForSurfacesAndSceneryButNotBuildings) {
  vux::world::World& world = *GetContext().world;
  const tables::SceneryDef& grass = Scenery("GRASS");
  const tables::SceneryDef& palm = Scenery("PALM");
  std::int32_t px = 0, py = 0, sx = 0, sy = 0, bx = 0, by = 0;
  // The places are searched with the GUI's own fitting rules, so a refusal below cannot come from
  // an unsuitable tile. Surface, scenery and building each get their own search.
  ASSERT_TRUE(FirstTile([&](std::uint32_t c, std::uint32_t r) { return vux::gui::SurfaceFits(world, grass, c, r); }, px, py));
  ASSERT_TRUE(FirstTile([&](std::uint32_t c, std::uint32_t r) { return vux::gui::SceneryFits(world, palm, c, r, 0); }, sx, sy));
  int index = -1;
  const tables::BuildingDef& hotel = Def("HOTEL", index);
  ASSERT_TRUE(FreeTile(hotel, bx, by));

  // Cash equal to the cost is the boundary where the two rules part. The building comes first
  // because its refusal leaves the map and the tiles found above as they were.
  world.player->cash = static_cast<float>(hotel.build_cost);
  ExpectRefused(command::PlaceBuilding{"HOTEL", bx, by, 0}, "not enough cash");

  // The cell's flags before painting; a changed value afterwards shows that the surface reached
  // the map and was not merely paid for.
  const std::uint32_t flags = GetContext().map_grid->CellAt(px, py).flags;
  world.player->cash = static_cast<float>(grass.cost);
  // The catalog key is "GRASS" and the command says "grass", as "Palm" stands for "PALM" below:
  // keys match whatever their case.
  const ApplyResult painted = ApplyCommand(command::PaintSurface{"grass", px, py});
  EXPECT_TRUE(painted.applied) << painted.reason;
  EXPECT_NE(GetContext().map_grid->CellAt(px, py).flags, flags);
  EXPECT_EQ(world.player->cash, 0.0f);

  world.player->cash = static_cast<float>(palm.cost);
  // Direction 7 is the highest that scenery takes; 8 is refused in the refusal table. For
  // buildings the limit is 3.
  const ApplyResult planted = ApplyCommand(command::PlaceScenery{"Palm", sx, sy, 7});
  EXPECT_TRUE(planted.applied) << planted.reason;
  EXPECT_EQ(world.player->cash, 0.0f);
}

// Here the rows do build on each other: their changes stay in the world, so the order counts.
// ResumeGame needs the pause set just before it, the lifeguard is dismissed only after the beach
// policy has been set through him, and the hotel is sold last, because a building being pulled
// down refuses commands.
TEST_F(CommandApplyTest, EachAcceptedCommandMakesItsChangeAndReturnsNoReason) {
  vux::world::World& world = *GetContext().world;
  // The hotel's sale in the last row depends on this layout, whose sell button sits inside a
  // define.
  LoadLayout(HotelWithSell(hotel_->def->menu));
  object::Base* rep = NewObject("representative", object::kRep);
  object::Base* guard = NewObject("guard", object::kSecurityGuard);
  ASSERT_NE(rep, nullptr);
  ASSERT_NE(guard, nullptr);
  // SetShow refuses a show that is not available, as the refusal table demonstrates with this same
  // show.
  Show("show").available = true;
  // The same objects as cleaner_ and mechanic_, seen as their own classes to reach the work
  // switches that Staff does not offer.
  auto* cleaner = dynamic_cast<object::Cleaner*>(cleaner_);
  auto* mechanic = dynamic_cast<object::Mechanic*>(mechanic_);
  ASSERT_NE(cleaner, nullptr);
  ASSERT_NE(mechanic, nullptr);
  // The beer's price is kept among the bar's commodity prices, and this is its index there. The
  // assertion keeps a negative result from being used as an index.
  const int beer_slot = object::building_api::BeerSlot(*bar_);
  ASSERT_GE(beer_slot, 0);
  // A free tile of land the member can be sent to.
  std::int32_t lx = 0, ly = 0;
  ASSERT_TRUE(FirstTile([](std::uint32_t c, std::uint32_t r) {
    // Both conditions are needed: the tile has to be free land and must not carry a building, for
    // a tile under a building cannot take the order.
    const std::uint32_t f = GetContext().map_grid->CellAt(c, r).flags;
    return (f & vux::map::cell::kFreeLand) != 0 && (f & vux::map::cell::kBuilding) == 0;
  }, lx, ly));
  const vux::map::WorldPoint land = GetContext().map_grid->TileToWorldCenter(static_cast<std::uint32_t>(lx),
                                                                          static_cast<std::uint32_t>(ly));
  const std::uint32_t hotel = hotel_->id, bar = bar_->id, stage = stage_->id;

  // Some values are adjusted rather than refused: a wage of 0 becomes 5 and a repair interval of 0
  // becomes 1. An open_status of 1 means closed, so SetBuildingOpen with false and the opening
  // policy 1 have the same result. The beach policy and the mode queried are opposite numbers:
  // policy 0 gives mode 1, and policy 1 gives mode 0.
  const struct {
    command::Command command;
    // Runs after the command, and captures by reference so that it reads the state at that moment
    // and not the state when the table was built.
    std::function<bool()> changed;
  } rows[] = {
      {command::SetBuildingOpen{hotel, false}, [&] { return hotel_->open_status == 1; }},
      {command::SetBuildingOpen{hotel, true}, [&] { return hotel_->open_status == 0; }},
      {command::CallRepair{hotel},
       [&] {
         // Two things must agree: an urgent job for the hotel in the repair queue and the hotel's
         // own urgent mark. Either one alone does not pass.
         for (const vux::repair::WaitingJob& job : world.repair->building_jobs)
           if (job.object == static_cast<std::int32_t>(hotel) && job.urgent) return hotel_->urgent_repairing == 1;
         return false;
       }},
      {command::CallCleaner{hotel},
       [&] {
         // As with the repair, the urgent job in the cleaning queue and the building's mark are
         // both required.
         for (const vux::cleaning::WaitingJob& job : world.cleaning->jobs)
           if (job.object == static_cast<std::int32_t>(hotel) && job.urgent) return hotel_->urgent_cleaning == 1;
         return false;
       }},
      {command::SetPrice{hotel, 2, 12.5f}, [&] { return hotel_->commodity_price[2] == 12.5f; }},
      {command::SetPrice{hotel, 0, 999.99f}, [&] { return hotel_->commodity_price[0] == 999.99f; }},
      {command::SetBeer{bar, "MOJITO"}, [&] { return bar_->beer == 1; }},
      {command::SetBeerStrength{bar, 1.0f}, [&] { return bar_->beer_strength == 1.0f; }},
      {command::SetBeerPrice{bar, 4.5f}, [&] { return bar_->commodity_price[beer_slot] == 4.5f; }},
      {command::SetEventPrice{stage, 2, 7.0f}, [&] { return stage_->events->slots[2].price == 7.0f; }},
      {command::SetShow{stage, 1, "Show"}, [&] { return stage_->events->slots[1].event == Show("show").id; }},
      {command::SetRepairInterval{hotel, 0}, [&] { return hotel_->user_repair_interval == 1; }},
      {command::SetBuildingOpenPolicy{bar, 1}, [&] { return bar_->open_status == 1; }},
      {command::SetBuildingOpenPolicy{bar, 0}, [&] { return bar_->open_status == 0; }},
      {command::SetBeachOpenPolicy{tower_->id, 0}, [&] { return tower_->IsBeachOpenMode(1); }},
      {command::SetBeachOpenPolicy{lifeguard_->id, 1}, [&] { return tower_->IsBeachOpenMode(0); }},
      {command::SetStaffWage{cleaner_->id, 0}, [&] { return cleaner_->wage == 5; }},
      {command::SetStaffWage{cleaner_->id, 999}, [&] { return cleaner_->wage == 999; }},
      {command::CopyStaffWage{cleaner_->id, 5}, [&] { return cleaner_->wage == 5; }},
      {command::SetStaffShift{cleaner_->id, 23, 0}, [&] { return cleaner_->start_time == 23 && cleaner_->end_time == 0; }},
      {command::SendStaff{cleaner_->id, land.x, land.y, 0.0f},
       [&] { return cleaner_->direct_pos[0] == land.x && cleaner_->direct_pos[1] == land.y; }},
      {command::SendStaffTo{mechanic_->id, hotel}, [&] { return mechanic_->goto_object == static_cast<std::int32_t>(hotel); }},
      {command::SetCleanerToilets{cleaner_->id, 0}, [&] { return !cleaner->clean_toilets; }},
      {command::SetCleanerBins{cleaner_->id, 0}, [&] { return !cleaner->clean_bins; }},
      {command::SetCleanerLitter{cleaner_->id, 0}, [&] { return !cleaner->clean_litter; }},
      {command::SetCleanerLitter{cleaner_->id, 255}, [&] { return cleaner->clean_litter; }},
      {command::SetMechanicRepair{mechanic_->id, 0}, [&] { return (mechanic->switches & 1u) == 0; }},
      {command::SetMechanicVandals{mechanic_->id, 0}, [&] { return (mechanic->switches & 2u) == 0; }},
      {command::SetMechanicWater{mechanic_->id, 0}, [&] { return (mechanic->switches & 4u) == 0; }},
      {command::SetRepGuestTime{rep->id, 0.25f}, [&] { return dynamic_cast<object::Rep&>(*rep).time_with_guests == 0.25f; }},
      {command::SetSecurityHarshness{guard->id, 1.0f},
       [&] { return dynamic_cast<object::SecurityGuard&>(*guard).tolerance == 1.0f; }},
      {command::BreakObject{guest_->id}, [&] { return guest_->debug_break == 1; }},
      {command::SetGameSpeed{2}, [&] { return world.speed_level == 2; }},
      {command::SetPaused{true}, [&] { return world.paused; }},
      {command::ResumeGame{}, [&] { return !world.paused && !world.forced_paused; }},
      {command::DismissStaff{lifeguard_->id}, [&] { return lifeguard_->sacked; }},
      {command::Demolish{hotel}, [&] { return hotel_->open_status == 1; }},
  };
  for (const auto& row : rows) {
    const ApplyResult result = ApplyCommand(row.command);
    EXPECT_TRUE(result.applied) << command::Format(row.command) << ": " << result.reason;
    EXPECT_STREQ(result.reason, "") << command::Format(row.command);
    EXPECT_TRUE(row.changed()) << command::Format(row.command) << " made no change";
  }
  // Selling closes the hotel at once, but the demolition job is looked for only after frames have
  // run. The ResumeGame row has lifted the pause by then.
  Frames(2);
  EXPECT_TRUE(object::building_api::HasDemolishJob(hotel_)) << "the sold hotel is being pulled down";
  // The demolition job decides the reason, so the hotel is refused as being pulled down and not
  // with "building is being removed".
  EXPECT_STREQ(ApplyCommand(command::SetBuildingOpen{hotel, true}).reason,
               "building is under construction or demolition");
}

TEST_F(CommandApplyTest, ASellButtonCountsDirectlyOrInsideADefineAtAnyDepth) {
  // Nested names only Outer, and Outer names only Inner, so its sell button lies two defines deep.
  // Other has a button whose action is ConfirmSell, which must not be taken for SellButton, and
  // Empty checks a dialog with no children.
  LoadLayout(
      "Define Inner\r\n{\r\n Button(0,0,20,20,bar_b,TIP_A,SellButton,None)\r\n}\r\n"
      "Define Outer\r\n{\r\n Inner\r\n}\r\n"
      "DialogItem Direct(0,0,100,100,none,31,1) {\r\n Button(0,0,20,20,bar_b,TIP_A,SellButton,None)\r\n}\r\n"
      "DialogItem Nested(0,0,100,100,none,32,1) {\r\n Outer\r\n}\r\n"
      "DialogItem Other(0,0,100,100,none,33,1) {\r\n Button(0,0,20,20,bar_b,TIP_A,ConfirmSell,None)\r\n}\r\n"
      "DialogItem Empty(0,0,100,100,none,34,1) {\r\n}\r\n");
  const struct {
    const char* dialog;
    bool sells;
  } cases[] = {{"Direct", true}, {"Nested", true}, {"Other", false}, {"Empty", false}};
  for (const auto& c : cases) {
    const vux::ui::GuiDialog* found = nullptr;
    // The search runs on after a match, so the last definition of a name is the one tested, the
    // same one a building would open. The list may hold widgets that are no dialogs, which the
    // cast filters out.
    for (vux::ui::GuiWidget* widget : gui_->DialogDefinitions())
      if (auto* d = dynamic_cast<vux::ui::GuiDialog*>(widget); d != nullptr && d->name == c.dialog) found = d;
    ASSERT_NE(found, nullptr) << c.dialog;
    EXPECT_EQ(DialogHasSellButton(found->children), c.sells) << c.dialog;
  }
}

}  // namespace
