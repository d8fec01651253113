// The rule tables of the old save sections.
#include "old_save_tables.h"

namespace vux::convert::detail {
namespace {

using K = OldFieldKind;
using namespace rule_builders;

// Section "World", 71
constexpr OldFieldRule kSectionWorldRules[] = {
    R("sizeof", nullptr, K::kDropped),
    R("m_MapName", nullptr, K::kSpecial),
    R("m_fGameStartTime", "game_start_time", K::kFloat),
    R("m_fGameTime", "game_time", K::kFloat),
    R("m_GameDay", "game_day", K::kInt),
    R("m_GameDayTime", "day_time", K::kFloat),
    R("m_LastGameDayTime", "last_day_time", K::kFloat),
    R("m_fLastGameDayTime", "previous_day_time", K::kFloat),
    R("m_fGameDeltaTime", "delta_time", K::kFloat),
    R("m_fGameSpeed", "speed", K::kFloat),
    R("m_GameSpeedLevel", "speed_level", K::kInt),
    R("m_fNextStaffFeedbackTime", "next_staff_feedback_time", K::kFloat),
    R("m_bStartup", "startup", K::kBool),
    R("m_NumValidBuildings", nullptr, K::kSpecial),
    R("m_ValidBuildingIDs", nullptr, K::kSpecial),
    R("m_bBreakDownsAllowed", "breakdowns_allowed", K::kBool),
    R("m_bAllowLitter", "litter_allowed", K::kBool),
    R("m_BoatList", nullptr, K::kDropped),
    R("m_NumBoats", nullptr, K::kDropped),
    R("m_fPowerUse", "power_use", K::kFloat),
    R("m_fMaxPower", "max_power", K::kFloat),
    R("m_fCurrentPower", "current_power", K::kFloat),
    R("m_fPowerDemand", "power_demand", K::kFloat),
    R("m_ScriptFlags", "script_flags", K::kInt),
    R("m_ScriptVars", "script_variables", K::kIntList),
    R("m_bPaused", "paused", K::kBool),
    R("m_bForcedPaused", "forced_paused", K::kBool),
    R("m_NumGuests", "guests", K::kInt),
    R("m_NumLitter", "litter", K::kInt),
    R("m_NumBuildings", "buildings", K::kInt),
    R("m_fScenicVal", "scenic_value", K::kFloat),
    R("m_fWaterContam", "water_contamination", K::kFloat),
    R("m_iObjectiveStatus[]", "objective_status", K::kListItem),
    R("m_TotalGuestArrive", "total_guest_arrivals", K::kIntList),
    R("m_TotalGuestDepart", "total_guest_departures", K::kIntList),
    R("m_TodayGuestArrive", "today_guest_arrivals", K::kIntList),
    R("m_TodayGuestDepart", "today_guest_departures", K::kIntList),
    R("m_TotalGuestUnhappyDepart", "total_unhappy_departures", K::kIntList),
    R("m_TodayGuestUnhappyDepart", "today_unhappy_departures", K::kIntList),
    R("m_fIncomeToday", "income_today", K::kFloat),
    R("m_fDemolishIncomeToday", "demolition_income_today", K::kFloat),
    R("m_fFineIncomeToday", "fine_income_today", K::kFloat),
    R("m_fAccomIncomeToday", "accommodation_income_today", K::kFloat),
    R("m_fAttractIncomeToday", "attraction_income_today", K::kFloat),
    R("m_fRetailIncomeToday", "retail_income_today", K::kFloat),
    R("m_fTotalFines", "total_fines", K::kFloat),
    R("m_fCostsToday", "costs_today", K::kFloat),
    R("m_fConstructCostToday", "construction_cost_today", K::kFloat),
    R("m_fSceneryCostToday", "scenery_cost_today", K::kFloat),
    R("m_fWagesCostToday", "wages_cost_today", K::kFloat),
    R("m_fStockCostToday", "stock_cost_today", K::kFloat),
    R("m_fAverageProfit", "average_profit", K::kFloat),
    R("m_fAverageCost", "average_cost", K::kFloat),
    R("m_fAverageIncome", "average_income", K::kFloat),
    R("m_fProfitRecord", "profit_history", K::kFloatList),
    R("m_fIncomeRecord", "income_history", K::kFloatList),
    R("m_fCostRecord", "cost_history", K::kFloatList),
    R("m_BuildingsConstructed", "buildings_constructed", K::kInt),
    R("m_DiffBuildingsConstructed", "different_buildings_constructed", K::kInt),
    R("m_BarsConstructed", "bars_constructed", K::kInt),
    R("m_BuildingsLeftToBuild", "buildings_left_to_build", K::kInt),
    R("m_fAverageTotty", "average_attractiveness", K::kFloat),
    R("m_fAverageBeauty", "average_beauty", K::kFloat),
    R("m_fAverageSafety", "average_safety", K::kFloat),
    R("m_PartyCount", "party_count", K::kInt),
    R("m_ShagCount", "romance_count", K::kInt),
    R("m_PissedCount", "drunk_count", K::kInt),
    R("m_GuestsDrowned", "guests_drowned", K::kInt),
    R("m_GuestsEaten", "guests_eaten", K::kInt),
    R("m_UnbuiltAfterStartup", "unbuilt_after_startup", K::kInt),
    R("Worldscript state", "script_state", K::kInt),
};

// Section "ObjectManager", 8
constexpr OldFieldRule kSectionObjectManagerRules[] = {
    R("sizeof", nullptr, K::kDropped),
    R("m_dwNumActiveObjects", nullptr, K::kDropped),
    R("m_dwNumActiveBuildingObjects", nullptr, K::kDropped),
    R("m_dwNumActiveGuestObjects", nullptr, K::kDropped),
    R("m_dwNumActiveOtherObjects", nullptr, K::kDropped),
    R("m_dwObjectIDList", nullptr, K::kSpecial),
    R("m_dwNextFreeObjectID", "next_id", K::kUnsigned),
    R("m_bGlobalKeyline", "keyline", K::kBool),
};

// Section "Player", 3
constexpr OldFieldRule kSectionPlayerRules[] = {
    R("sizeof", nullptr, K::kDropped),
    R("Name", "name", K::kWideText),
    R("Cash", "cash", K::kFloat),
};

// Section "Quorbix", 19
constexpr OldFieldRule kSectionQuorbixRules[] = {
    R("sizeof", nullptr, K::kDropped),
    R("m_MapX", nullptr, K::kSpecial),
    R("m_MapY", nullptr, K::kSpecial),
    R("m_MapPosition.x", nullptr, K::kSpecial),
    R("m_MapPosition.y", nullptr, K::kSpecial),
    R("m_MapVelocity.x", nullptr, K::kSpecial),
    R("m_MapVelocity.y", nullptr, K::kSpecial),
    R("burnqueue size", nullptr, K::kDropped),
    R("burnqueue entry[]", "burn_queue", K::kListItem),
    R("m_bMapLocked", "locked", K::kBool),
    R("m_bMovingMap", "moving", K::kBool),
    R("m_fMoveMapDuration", "move_duration", K::kFloat),
    R("m_fMoveMapStartTime", "move_start_time", K::kFloat),
    R("m_iMoveMapStartX", nullptr, K::kSpecial),
    R("m_iMoveMapStartY", nullptr, K::kSpecial),
    R("m_iMoveMapDestX", nullptr, K::kSpecial),
    R("m_iMoveMapDestY", nullptr, K::kSpecial),
    R("m_fLastUnBurnTime", "last_unburn_time", K::kFloat),
    R("m_GuestObjectsDrawn", "guests_drawn", K::kInt),
};

// Section "RepairManager", 23
constexpr OldFieldRule kSectionRepairManagerRules[] = {
    R("sizeof", nullptr, K::kDropped),
    R("BuildingJob list size", "building_jobs", K::kListSize),
    R("BuildingJob[].RepairID", "building_jobs[].object", K::kInt),
    R("BuildingJob[].iCalls", "building_jobs[].calls", K::kUnsigned),
    R("BuildingJob[].fDistance", "building_jobs[].distance", K::kFloat),
    R("BuildingJob[].fTimeCalled", "building_jobs[].time_called", K::kFloat),
    R("BuildingJob[].bUrgent", "building_jobs[].urgent", K::kBool),
    S("BuildingJob[].Type", "building_jobs[].type", 4),
    R("SceneryJob list size", "scenery_jobs", K::kListSize),
    R("SceneryJob[].RepairID", "scenery_jobs[].object", K::kInt),
    R("SceneryJob[].iCalls", "scenery_jobs[].calls", K::kUnsigned),
    R("SceneryJob[].fDistance", "scenery_jobs[].distance", K::kFloat),
    R("SceneryJob[].fTimeCalled", "scenery_jobs[].time_called", K::kFloat),
    R("SceneryJob[].bUrgent", "scenery_jobs[].urgent", K::kBool),
    S("SceneryJob[].Type", "scenery_jobs[].type", 4),
    R("ActiveJob list size", "active_jobs", K::kListSize),
    R("ActiveJob[].RepairID", "active_jobs[].object", K::kInt),
    R("ActiveJob[].bRepairing", "active_jobs[].repairing", K::kBool),
    R("ActiveJob[].bUrgent", "active_jobs[].urgent", K::kBool),
    S("ActiveJob[].Type", "active_jobs[].type", 4),
    R("m_BreakdownCount", "breakdowns", K::kInt),
    R("m_VandalismCount", "vandalisms", K::kInt),
    R("m_ActiveCount", "active_count", K::kInt),
};

// Section "CleaningManager", 12
constexpr OldFieldRule kSectionCleaningManagerRules[] = {
    R("sizeof", nullptr, K::kDropped),
    R("Job list size", "jobs", K::kListSize),
    R("Job[].CleaningID", "jobs[].object", K::kInt),
    R("Job[].iCalls", "jobs[].calls", K::kUnsigned),
    R("Job[].fTimeCalled", "jobs[].time_called", K::kFloat),
    R("Job[].bUrgent", "jobs[].urgent", K::kBool),
    R("ActiveJob list size", "active_jobs", K::kListSize),
    R("ActiveJob[].CleaningID", "active_jobs[].object", K::kInt),
    R("ActiveJob[].bCleaning", "active_jobs[].cleaning", K::kBool),
    R("ActiveJob[].bUrgent", "active_jobs[].urgent", K::kBool),
    R("m_CleaningCount", "cleanings", K::kInt),
    R("m_ActiveCount", "active_count", K::kInt),
};

// Section "EventManager", 7
constexpr OldFieldRule kSectionEventManagerRules[] = {
    R("m_dwNextEvent", "next_event", K::kInt),
    R("m_dwNumEvents", "event_count", K::kInt),
    R("m_dwNumCurEvents", "current_event_count", K::kInt),
    R("m_CurEvents.size()", "current_events", K::kListSize),
    R("EventID[]", "current_events[]", K::kInt),
    R("m_dwDayOffset", "day_offset", K::kInt),
    R("m_dwCurDayOffset", "current_day_offset", K::kInt),
};

// Section "Weather", 29
constexpr OldFieldRule kSectionWeatherRules[] = {
    R("m_LightIndex", "light_index", K::kUnsigned),
    R("m_LightPrevIndex", "light_previous_index", K::kUnsigned),
    R("m_WeatherTime", "time", K::kFloat),
    R("m_DesireModifiers", "desire_modifiers", K::kFloatList),
    R("m_dwNextEvent", "next_event", K::kInt),
    R("m_dwNumEvents", "event_count", K::kInt),
    R("m_bLightFlash", "light_flash", K::kBool),
    R("m_dwLightCol", "light_colour", K::kInt),
    R("m_fFlashTime", "flash_time", K::kFloat),
    R("m_bManual", "manual", K::kBool),
    R("m_ManualCol", "manual_colour", K::kUnsigned),
    R("m_fLightningStrikeTime", "strike_time", K::kFloat),
    R("m_dwStrikeLevel", "strike_level", K::kInt),
    R("m_dwStrikeBuilding", "strike_building", K::kInt),
    R("m_bStrikeBuilding", "striking_building", K::kBool),
    R("m_rStrikeArea.top", "strike_area.top", K::kUnsigned),
    R("m_rStrikeArea.bottom", "strike_area.bottom", K::kUnsigned),
    R("m_rStrikeArea.left", "strike_area.left", K::kUnsigned),
    R("m_rStrikeArea.right", "strike_area.right", K::kUnsigned),
    R("m_StrikePoint.x", "strike_point.x", K::kFloat),
    R("m_StrikePoint.y", "strike_point.y", K::kFloat),
    R("m_StrikePoint.z", "strike_point.z", K::kFloat),
    R("m_bStrikes", "strikes", K::kBool),
    R("m_LightningLightmap", "lightning_lightmap", K::kBool),
    S("PrevState", "previous_state", 1),
    S("CurState", "state", 1),
    R("m_LastCol", "last_colour", K::kUnsigned),
    R("m_dwDayOffset", "day_offset", K::kInt),
    R("m_dwCurDayOffset", "current_day_offset", K::kInt),
};

// Section "FerryManager", 23
constexpr OldFieldRule kSectionFerryManagerRules[] = {
    R("sizeof", nullptr, K::kDropped),
    R("List size", "boats", K::kListSize),
    R("Boat[].GuestInfo", "boats[].guest_info", K::kInt),
    R("Boat[].GuestType", "boats[].guest_random", K::kIntList),
    R("Boat[].GuestKeyword[]", "boats[].guest_keywords[]", K::kByteText),
    R("Boat[].GuestKeywordNumbers", "boats[].guest_counts", K::kIntList),
    R("Boat[].NumGuests", "boats[].guests", K::kInt),
    R("Boat[].Time", "boats[].time", K::kFloat),
    R("Boat[].Day", "boats[].day", K::kInt),
    R("Boat[].TimeFlags", "boats[].time_flags", K::kInt),
    R("Current It", "next_boat", K::kInt),
    R("Now list size", "performances", K::kListSize),
    R("NowBoat[].GuestInfo", "performances[].guest_info", K::kInt),
    R("NowBoat[].GuestType", "performances[].guest_random", K::kIntList),
    R("NowBoat[].GuestKeyword[]", "performances[].guest_keywords[]", K::kByteText),
    R("NowBoat[].GuestKeywordNumbers", "performances[].guest_counts", K::kIntList),
    R("NowBoat[].NumGuests", "performances[].guests", K::kInt),
    R("NowBoat[].Time", "performances[].time", K::kFloat),
    R("NowBoat[].Day", "performances[].day", K::kInt),
    R("NowBoat[].TimeFlags", "performances[].time_flags", K::kInt),
    R("m_GuestsLeft.fAvgHapp", "departures.average_happiness", K::kFloatList),
    R("m_GuestsLeft.iHappyLeavers", "departures.happy", K::kUnsigned),
    R("m_GuestsLeft.iUnhappyLeavers", "departures.unhappy", K::kUnsigned),
};

// Section "FeedbackManager", 25
constexpr OldFieldRule kSectionFeedbackManagerRules[] = {
    R("sizeof", nullptr, K::kDropped),
    R("List size", "pending", K::kListSize),
    R("Pending[].ID", "pending[].object", K::kInt),
    R("Pending[].pwText set", "pending[].wide", K::kBool),
    R("Pending[].pwText", "pending[].text", K::kWideText),
    R("Pending[].pText", "pending[].text", K::kText),
    R("Buffer size", "history", K::kListSize),
    R("History[].ID", "history[].object", K::kInt),
    R("History[].day", "history[].day", K::kInt),
    R("History[].time", "history[].hour", K::kFloat),
    R("History[].pwText set", "history[].wide", K::kBool),
    R("History[].pwText", "history[].text", K::kWideText),
    R("History[].pText", "history[].text", K::kText),
    R("m_CleanerMessages", "cleaner_messages", K::kInt),
    R("m_LifeGuardMessages", "lifeguard_messages", K::kInt),
    R("m_SecurityGuardMessages", "security_guard_messages", K::kInt),
    R("m_MechanicMessages", "mechanic_messages", K::kInt),
    R("m_RepMessages", "rep_messages", K::kInt),
    R("m_BuilderMessages", "builder_messages", K::kInt),
    R("m_StaffMessages", "staff_messages", K::kInt),
    R("m_NumOfSuppressedMessages", "suppressed_count", K::kInt),
    R("m_SuppressWorldMess", "suppress_world", K::kBool),
    R("m_SuppressObjectMess", "suppress_objects", K::kBool),
    R("m_SuppressedMessages", "suppressed", K::kIntList),
    R("m_fLastCheckedMissedDesires", "last_missed_desires_check", K::kFloat),
};

// Section "MessageHandler", 10
constexpr OldFieldRule kSectionMessageHandlerRules[] = {
    R("sizeof", nullptr, K::kDropped),
    R("Delayed list size", "delayed", K::kListSize),
    R("DelayedMessage[].dwSender", "delayed[].sender", K::kInt),
    R("DelayedMessage[].dwReciever", "delayed[].receiver", K::kInt),
    R("DelayedMessage[].dwType", "delayed[].type", K::kInt),
    R("DelayedMessage[].dwFlags", "delayed[].flags", K::kInt),
    R("DelayedMessage[].dwData", "delayed[].data", K::kInt),
    R("DelayedMessage[].fData", "delayed[].float_data", K::kFloat),
    R("DelayedMessage[].fTime", "delayed[].time", K::kFloat),
    R("DelayedMessage[].member@0x14", "delayed[].extra", K::kInt),
};

// Section "ConstructionManager", 29
constexpr OldFieldRule kSectionConstructionManagerRules[] = {
    R("sizeof", nullptr, K::kDropped),
    R("List size", "jobs", K::kListSize),
    R("Job[].BuildID", "jobs[].building", K::kInt),
    R("Job[].BuildersOnJob", "jobs[].builders", K::kInt),
    R("Job[].m_NumHoardings", "jobs[].hoardings", K::kListSize),
    R("Job[].Hoarding[].Direct", "jobs[].hoardings[].dir", K::kInt),
    R("Job[].Hoarding[].x", "jobs[].hoardings[].x", K::kInt),
    R("Job[].Hoarding[].y", "jobs[].hoardings[].y", K::kInt),
    R("Job[].Hoarding[].member@0xc", "jobs[].hoardings[].extra", K::kInt),
    R("Job[].m_fConstStart", "jobs[].construction_start", K::kFloat),
    R("Job[].m_fDemolishStart", "jobs[].demolition_start", K::kFloat),
    R("Job[].m_fConstDone", "jobs[].construction_done", K::kFloat),
    R("Job[].m_fDemolDone", "jobs[].demolition_done", K::kFloat),
    R("Job[].m_fConstDone", "jobs[].construction_progress", K::kFloat),
    R("Job[].m_fDemolishDone", "jobs[].demolition_progress", K::kFloat),
    R("Job[].m_bUnderConstruction", "jobs[].under_construction", K::kBool),
    R("Job[].m_bUnderDemolishion", "jobs[].under_demolition", K::kBool),
    R("Job[].m_BuildingReady", "jobs[].started", K::kBool),
    R("Job[].m_BuildingReady", "jobs[].finished", K::kBool),
    R("Job[].BuilderConstPoint[].X", "jobs[].work_points[].x", K::kUnsigned),
    R("Job[].BuilderConstPoint[].Y", "jobs[].work_points[].y", K::kUnsigned),
    R("Job[].BuilderConstPoint[].Dir", "jobs[].work_points[].dir", K::kInt),
    R("m_ConstructionCount", "constructions", K::kInt),
    R("m_NumberOfBuilders", "builders", K::kSpecial),
    R("Builder[].ID", "builders[].staff", K::kInt),
    S("Builder[].Status", "builders[].status", 5),
    R("Builder[].Location", "builders[].location", K::kUnsigned),
    R("Builder[].BuildID", "builders[].building", K::kInt),
    R("Builder[].ManuallyAssigned", "builders[].manual", K::kBool),
};

}  // namespace

// Finds the rules by an exact text comparison of the section label against a fixed list. Rules are
// chosen by section because field labels alone are ambiguous: "List size" leads to "boats" under
// FerryManager, to "pending" under FeedbackManager and to "jobs" under ConstructionManager, while
// "m_dwNextEvent" stands in both EventManager and Weather. A caller therefore has to settle the
// section before it looks at a field label; searching several sections' rules together would mix
// up their output paths. The label is only read during the call and may come from a temporary
// buffer.
OldFieldRules SectionRules(std::string_view label) {
  // One row of the lookup. The rule arrays have different lengths, and in C++ the length is part
  // of an array's type, so Player with its three rules and World with its many could not sit in
  // one column as plain arrays. Converting each to OldFieldRules gives the rows a single type,
  // which lets one loop serve all sections. The struct is local to the function because nothing
  // else needs the pairing of label and rules.
  struct Entry {
    // The bare section name, without the "Class name : " text that SaveRecord::ClassName strips
    // from a class record. The comparison covers length and bytes: "Class name : World" has 18
    // characters and does not equal the 5 of "World", and neither does "world", since case counts.
    // The views point at string literals, which live as long as the program. Rewording a label
    // here for looks breaks the match with the name that callers pass in, and the section then
    // falls through to the default result.
    std::string_view label;
    // The section's rules in their written order. In the arrays above, a null output path goes
    // with kDropped or kSpecial, yet kSpecial may also carry a path, as "m_NumberOfBuilders" does
    // with "builders". Empty brackets stand where a list index belongs, so "Job[].Hoarding[].x"
    // pairs with "jobs[].hoardings[].x", one pair of brackets for each nesting level. The
    // kListItem rules differ: "burnqueue entry[]" has brackets in the label but the plain path
    // "burn_queue". A label with a real index, such as "Job[3].BuildID", is not equal as text to
    // its rule's label.
    OldFieldRules rules;
  };
  // Being static constexpr, the table is built at compile time: calls do not rebuild it, it does
  // not depend on the start-up order of other globals, and concurrent calls only read constants. A
  // new section needs two edits, the rule array above and a row here. The arrays sit in an unnamed
  // namespace, so one without a row cannot be reached from other source files through this lookup.
  // The twelve labels differ from each other, which means that the order of the rows affects the
  // number of comparisons but not the result.
  static constexpr Entry kTables[] = {
      {"World", kSectionWorldRules},
      {"ObjectManager", kSectionObjectManagerRules},
      {"Player", kSectionPlayerRules},
      {"Quorbix", kSectionQuorbixRules},
      {"RepairManager", kSectionRepairManagerRules},
      {"CleaningManager", kSectionCleaningManagerRules},
      {"EventManager", kSectionEventManagerRules},
      {"Weather", kSectionWeatherRules},
      {"FerryManager", kSectionFerryManagerRules},
      {"FeedbackManager", kSectionFeedbackManagerRules},
      {"MessageHandler", kSectionMessageHandlerRules},
      {"ConstructionManager", kSectionConstructionManagerRules},
  };
  // A linear scan is enough for twelve rows: "World" is found on the first comparison,
  // "ConstructionManager" on the twelfth, and an unknown label costs all twelve. The scan needs no
  // sorted order, so a row can be added anywhere. Replacing it with a binary search would add such
  // a requirement, which the present order does not meet, as "World" comes before "ObjectManager".
  // The rows are taken by reference, and only the matching row's rules are copied out.
  for (const Entry& entry : kTables) {
    // The first match ends the search, so a second row with the same label would never be reached.
    // Inside the returned rules, labels need not be unique. ConstructionManager lists
    // "Job[].m_fConstDone" twice, first for "construction_done" and then for
    // "construction_progress", and "Job[].m_BuildingReady" twice, for "started" and "finished". A
    // search by label that stops at its first hit would reach only the earlier rule of each pair,
    // so the order of these rows carries meaning and they must not be merged as duplicates.
    if (entry.label == label) return entry.rules;
  }
  // Reached for a label that equals none of the rows, including an empty one or "World" with a
  // trailing blank. The result is a default OldFieldRules that comes from none of the arrays, and
  // no message goes with it, unlike the stream functions, which fill an error string. Reporting an
  // unknown section is thus left to the caller. The smallest listed section, Player, has three
  // rules, so a known section does not come back without rules. Keep that in mind before adding a
  // section with an empty table, which would blur the two cases.
  return {};
}

}  // namespace vux::convert::detail
