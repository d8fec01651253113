/*
 * Holds two fixed tables that tie the names used in scripts to engine numbers, one for functions
 * and one for values, and serves each as a vector of vocabulary entries. The rows are compile-time
 * constants of plain ints and string literals. The first call to an accessor copies its table into
 * a vector that lives until the program ends, and later calls return that same vector. The two
 * lists share no state, so the accessors can be called in either order. Row order is kept, but a
 * row's position is not its id.
 */
#include <vector>

#include "scripting/script_vocabulary.h"

namespace vux::script_program {
namespace {

// Table row with no constructor, so that both tables can be constexpr. Look ids up through this
// struct's id field and not by index, because the ids have gaps: function 14 stands at index 13,
// and function 180 at index 178 of 179 rows. Among the values, id 42 is absent, which puts id 43
// at index 42, and with 54 absent as well, id 55 stands at index 53.
struct Row {
  // Not negative in any row here. Zero is an ordinary id (UpdateDesires among the functions,
  // Sender among the values), so it can't serve as a mark for "not found". Function ids and value
  // ids are separate number ranges: 1 is UpdateOpinions in one table and Vehicle in the other.
  int id;
  // Points to a string literal, so it is never null here and needs no release. Ids may repeat but
  // each name needs one meaning: both names of 139 lead to the same function, while a search by id
  // from the front meets FnMove2SeaEntry first.
  const char* name;
};

// Ids 13, 132 and 156 have no function; 139 has two names.
constexpr Row kFunctions[] = {
    {0, "UpdateDesires"}, {1, "UpdateOpinions"}, {2, "UpdateDrowning"}, {3, "SearchDesire"},
    {4, "DecideSwimAction"}, {5, "AlterDesires"}, {6, "GetConsumePoint"}, {7, "RandomisePallete"},
    {8, "FaceSender"}, {9, "PlayToiletSound"}, {10, "AddRide"}, {11, "SetInvisible"}, {12, "SetVisible"},
    {14, "GotoDancePoint"}, {15, "FindFightPoint"}, {16, "FindFightPerson"}, {17, "CreateLitter"},
    {18, "SetSurfacePoint"}, {19, "ImproveOpinions"}, {20, "RandomiseAttachedPallete"}, {21, "LookForTotty"},
    {22, "DoIFancySender"}, {23, "WalkToBeach"}, {24, "MoveActionPerson"}, {25, "FaceEachOther"},
    {26, "HeadForBin"}, {27, "FindSomeWhereToStay"}, {28, "FindWalkPoint"}, {29, "UnLit"}, {30, "Lit"},
    {31, "MissedDesire"}, {32, "WakeUpTime"}, {33, "LeaveHotel"}, {34, "AlterPriceOpinion"},
    {35, "AlterQueueOpinion"}, {36, "AlterSafetyOpinion"}, {37, "SurfPaddlePoint"}, {38, "SurfToBeach"},
    {39, "GiveBackBoard"}, {40, "GiveBackLilo"}, {41, "GetNextPoolPoint"}, {42, "LookForVandalItem"},
    {43, "VandaliseBin"}, {44, "Sunburn"}, {45, "ReleaseBin"}, {46, "LookForBench"}, {47, "HeadForShore"},
    {48, "BadSafetyOpinion"}, {49, "LookForIllPoint"}, {50, "WalkAlongPath"}, {51, "WanderBeach"},
    {52, "ShowThumbsOverlay"}, {53, "HuddleComplaintsOffice"}, {54, "ChooseFunSlideAction"},
    {55, "SetupFunPoolSwim"}, {56, "IncrementOpinions"}, {57, "DecrementOpinions"}, {58, "CheckToiletStench"},
    {59, "DoSpotOpinion"}, {60, "SendOutFightingMsgs"}, {61, "GenerateBlockedMessage"}, {62, "GetSeaEntry"},
    {63, "SendOutToplessMessages"}, {64, "GetonPath"}, {65, "WindSurfStraight"}, {66, "UpdatePurchaseOpinion"},
    {67, "UpdatePriceScore"}, {68, "RandomCrowdAnim"}, {69, "WalkToWindSurf"}, {70, "ReleaseHotel"},
    {71, "SendOutDeathMessage"}, {72, "AddPulledThought"}, {73, "AddSexThought"}, {74, "AddDumpedThought"},
    {75, "AddOffThought"}, {76, "SetupStartValues"}, {77, "DemolishedAsleep"}, {78, "HuddleWharf"},
    {79, "AddDrowningThought"}, {80, "NoPathToAccomadation"}, {81, "AddBadLeaveThought"},
    {82, "AddBuildingFullThought"}, {83, "SetupSnogOffset"}, {84, "SetupFightTime"}, {85, "AddThoughtIDidnt"},
    {86, "AddThoughtIDidIt"}, {87, "AddCommodBeachClosed"}, {88, "HeadForEntryPoint"},
    {89, "GotoWorldUnloadPoint"}, {90, "ShowThumbsDown"}, {91, "AddIllPurchaseThought"},
    {92, "ResetBuilderIdle"}, {93, "FindNearestValidTile"}, {94, "MakeStartEndCellValid"},
    {95, "MakeStartEndCellBuilding"}, {96, "CheckForFemaleGuests"}, {97, "ResetNumBuildersWhistling"},
    {98, "FaceGuestWhistling"}, {99, "RemoveBuilding"}, {100, "RemoveCostPoint"}, {101, "FreeBuilderOfJob"},
    {102, "FreeBuilderOfJobNoBuildCallCheck"}, {103, "ReallocateBuilders"}, {104, "DeterminWhenToGoOnBreak"},
    {105, "BuilderWasASleep"}, {106, "CheckForJobs"}, {107, "FindLitter"}, {108, "FindBinToClean"},
    {109, "FindToiletToClean"}, {110, "FindUrgentClean"}, {111, "RemoveLitter"}, {112, "GoToBinFront"},
    {113, "FaceBin"}, {114, "CleanBin"}, {115, "CleanToilet"}, {116, "ResetIdle"}, {117, "FaceLitter"},
    {118, "FindWanderPos"}, {119, "DidNotClean"}, {120, "StartedCleaning"}, {121, "IdleThought"},
    {122, "DirectedThought"}, {123, "StrollThought"}, {124, "CleanToiletTime"}, {125, "FindBestScoredJob"},
    {126, "FindMisdemeanour"}, {127, "IncNumSeriousFines"}, {128, "IncNumMinorFines"}, {129, "IncNumJailed"},
    {130, "IncNumCautioned"}, {131, "GoToFineOffsetAtHut"}, {133, "SetFacingDir"}, {134, "ChooseAction"},
    {135, "SendDetainTickerMsg"}, {136, "Move2Hotel"}, {137, "Move2Tower"}, {138, "FindBeachPoint"},
    {139, "FnMove2SeaEntry"}, {139, "Move2SeaEntryPoint"}, {140, "SearchForGuests"}, {141, "PullGuest"},
    {142, "FaceLadder"}, {143, "SetDrawPosBuild"}, {144, "SetDrawPosServe"}, {145, "FindBeach"},
    {146, "GuestDrowned"}, {147, "GuestSaved"}, {148, "IsInMyArea"}, {149, "OffsetAfterRescue"},
    {150, "SetGuestInvisible"}, {151, "SetGuestVisible"}, {152, "CheckGuestStillAlive"}, {153, "FindJob"},
    {154, "LookForBetterJob"}, {155, "LookWatering"}, {157, "DidNotRepair"}, {158, "FinishedRepairs"},
    {159, "Repairing"}, {160, "GetWateringPos"}, {161, "FacePlant"}, {162, "MoveToNextBuilding"},
    {163, "LookForGuests"}, {164, "ArrivedAtGuest"}, {165, "AddToBoostTotal"}, {166, "PatrollingThought"},
    {167, "AddOpinionData"}, {168, "DecIdleTime"}, {169, "ResetDirectingStaff"}, {170, "FaceCamera"},
    {171, "SendToJob"}, {172, "StartShift"}, {173, "EndShift"}, {174, "KillMe"}, {175, "DrawAttention"},
    {176, "GotAttention"}, {177, "ForgetAttention"}, {178, "ClearMyDelayedMsgs"}, {179, "AlertGuests"},
    {180, "Debug"},
};

// Ids 54, 227, 228 and 232 are literal operand kinds, 272 the absent operand.
constexpr Row kValues[] = {
    {0, "Sender"}, {1, "Vehicle"}, {2, "OpinionBeauty"}, {3, "Walkpoint"}, {4, "Walkanimation"},
    {5, "MessData"}, {6, "MessFloatData"}, {7, "Fidget"}, {8, "DesireCommodFam"}, {9, "Drunk"}, {10, "Cash"},
    {11, "DesireStroll"}, {12, "DesireSunbathing"}, {13, "DesireSwimming"}, {14, "DesireAccomodation"},
    {15, "DesireAlcohol"}, {16, "DesireAmusement"}, {17, "DesireFirstAid"}, {18, "DesireHeadAche"},
    {19, "DesireMeals"}, {20, "DesirePartyFun"}, {21, "DesireShower"}, {22, "DesireSnacks"},
    {23, "DesireSoftDrinks"}, {24, "DesireSouvenirs"}, {25, "DesireSportsFun"}, {26, "DesireToilet"},
    {27, "DesireWaterSportsFun"}, {28, "DesireLeaveResort"}, {29, "DesireVandalise"}, {30, "DesireFight"},
    {31, "DesireFlirt"}, {32, "DesireUmbrellas"}, {33, "DesireSunTanLotion"}, {34, "DesireHardSex"},
    {35, "DesireSleep"}, {36, "DesireScared"}, {37, "CommodPrice"}, {38, "Oxygen"}, {39, "DesiredCommodText"},
    {40, "DesiredCommod"}, {41, "OpinionCost"}, {43, "MessFlags"}, {44, "Happiness"}, {45, "MaxPrice"},
    {46, "Activity"}, {47, "OnBack"}, {48, "OnFront"}, {49, "OnSide"}, {50, "StopAction"}, {51, "WalkpointX"},
    {52, "WalkpointY"}, {53, "EventID"}, {55, "StandAnimation"}, {56, "MyDir"}, {57, "AttachedSprite"},
    {58, "AttachedAnimation"}, {59, "AttachedDirection"}, {60, "RepeatAction"}, {61, "CurrentAnimation"},
    {62, "AttachedOffsetX"}, {63, "AttachedOffsetY"}, {64, "ActionState"}, {65, "FightPerson"},
    {66, "WorstOpinion"}, {67, "WorstOpinionVal"}, {68, "BestOpinion"}, {69, "BestOpinionVal"},
    {70, "ActionPerson"}, {71, "WalkSpeed"}, {72, "JustLittered"}, {73, "ActionFat"}, {74, "WaitingForDeath"},
    {75, "WharfID"}, {76, "IceDropScore"}, {77, "HotelID"}, {78, "StayingAt"}, {79, "MsgChar"}, {80, "ImMale"},
    {81, "LitterInBin"}, {82, "ApplyLotion"}, {83, "AppliedLotion"}, {84, "DestDir"}, {85, "FoodIll"},
    {86, "ImIll"}, {87, "FoodIllDecay"}, {88, "CurWeather"}, {89, "WthrLightRain"}, {90, "LeavingEarly"},
    {91, "ComplaintsHut"}, {92, "Topless"}, {93, "MessState"}, {94, "AmountLotion"}, {95, "NumTimesBlocked"},
    {96, "NotOnPath"}, {97, "CurEvent"}, {98, "StageDirection"}, {99, "MySeaArea"}, {100, "MissedPurchase"},
    {101, "MyOffence"}, {102, "NoOffence"}, {103, "DesiredCommodSeaClosed"}, {104, "IsEntryPointClear"},
    {105, "SunburnLevel"}, {106, "FoundLitter"}, {107, "FoundBin"}, {108, "BinFull"}, {109, "ToiletDirty"},
    {110, "FoundToilet"}, {111, "IdleTime"}, {112, "Home"}, {113, "LitterDistance"}, {114, "EmptyBinAnimation"},
    {115, "StaticBinAnimation"}, {116, "WanderPosX"}, {117, "WanderPosY"}, {118, "BinPosX"}, {119, "BinPosY"},
    {120, "UrgentClean"}, {121, "UrgentType"}, {122, "StaffWalkpoint"}, {123, "StartTime"}, {124, "EndTime"},
    {125, "AtWork"}, {126, "DirectingStaff"}, {127, "DirectToObject"}, {128, "FoundDirecting"},
    {129, "DirectingPosX"}, {130, "DirectingPosY"}, {131, "IdleTimePerHour"}, {132, "LastAction"},
    {133, "FoundMisdemeanour"}, {138, "Tolerance"}, {139, "ActionToTake"}, {140, "Offender"},
    {141, "FightWithID"}, {142, "NumMinorFines"}, {143, "NumSeriousFines"}, {144, "MinorFineCost"},
    {145, "SeriousFineCost"}, {146, "PatrolVelocity"}, {147, "DoubleFine"}, {148, "FineOffsetX"},
    {149, "FineOffsetY"}, {150, "FineLevel"}, {151, "ExitPointX"}, {152, "ExitPointY"}, {153, "Saving"},
    {154, "SavingID"}, {155, "InSea"}, {156, "EnteringSea"}, {157, "TimesPathBlocked"}, {158, "SavingX"},
    {159, "SavingY"}, {160, "DistanceToSender"}, {161, "Rescue"}, {162, "RescueSwim"}, {163, "InMyArea"},
    {164, "AtHotel"}, {165, "DrawingGuest"}, {166, "SavingDistance"}, {167, "RescueThenDeath"},
    {168, "GuestAlreadyBeingSaved"}, {169, "FoundRepair"}, {170, "FoundBetterJob"}, {171, "IsBuilding"},
    {172, "AtHome"}, {173, "RepairType"}, {174, "WateringPosX"}, {175, "WateringPosY"},
    {176, "LookForNearestJob"}, {177, "JobType"}, {178, "BuildEntPointX"}, {179, "BuildEntPointY"},
    {180, "BuildFacing"}, {181, "RestFacing"}, {182, "BuilderNumber"}, {183, "StaffWage"},
    {184, "NeedsAttention"}, {195, "WorldX"}, {196, "WorldY"}, {224, "TellOff"}, {225, "WorldStarted"},
    {226, "Me"}, {229, "NO_OBJECT"}, {230, "true"}, {231, "false"}, {233, "State"}, {234, "GameTime"},
    {235, "Default"}, {239, "Moving"}, {240, "DestObject"}, {241, "DestObjectEntranceX"},
    {242, "DestObjectEntranceY"}, {243, "DrawOffsetX"}, {244, "DrawOffsetY"}, {245, "MyVictim"},
    {246, "MyVictimOffsetX"}, {247, "MyVictimOffsetY"}, {248, "VictimDir"}, {249, "HomeEntranceX"},
    {250, "HomeEntranceY"}, {251, "SecurityOffice"}, {252, "HomeClosed"}, {253, "NearestValidTileX"},
    {254, "NearestValidTileY"}, {255, "NumTimesPlayedAnimInRow"}, {256, "WaitTillMorning"},
    {257, "NumBuildersWhistling"}, {258, "AmIDemolishing"}, {259, "IsJobStillValid"}, {260, "BuilderLocation"},
    {261, "DebugInfo"}, {262, "Night"}, {263, "InHut"}, {264, "TalkingID"}, {265, "TimetalkingToGuest"},
    {266, "TimetalkingToGuestFloat"}, {267, "PerCentToBoostGuest"}, {268, "SentToGuest"},
    {269, "GuestOffSetPosX"}, {270, "GuestOffSetPosY"}, {271, "Owner"},
};

// Copies a table row by row in its written order. Taking the array by reference lets the compiler
// deduce N, so a row added to a table is picked up without a count or an end marker to maintain. A
// plain pointer parameter would lose that length.
template <std::size_t N>
std::vector<VocabularyEntry> Build(const Row (&rows)[N]) {
  std::vector<VocabularyEntry> out;
  // One entry is made for each row, so N is the exact final size and the vector doesn't reallocate
  // while it is being filled.
  out.reserve(N);
  // No row is filtered, merged or sorted, so the second name of function 139 gets an entry of its
  // own. The braces fill the id first and the name second, the same order as in the table rows.
  for (const Row& row : rows) out.push_back(VocabularyEntry{row.id, row.name});
  return out;
}

}  // namespace

// Function ids of this namespace. The world script vocabulary declares an accessor of the same
// name in another namespace with its own numbering, where 0 is PauseGame; here 0 is UpdateDesires.
// An id therefore means something only together with the list it came from, and a call must name
// the right namespace.
const std::vector<VocabularyEntry>& EngineFunctions() {
  // Built on the first call, so code that runs during static initialisation elsewhere can already
  // use it. C++ makes concurrent first calls wait until one of them has finished building. If
  // Build throws for lack of memory, the static stays unbuilt and the next call tries again.
  static const std::vector<VocabularyEntry> rows = Build(kFunctions);
  return rows;
}

// Value ids share one number range with the operand kinds, which is why literal kinds have no row
// in the table. World scripts use 188, 194, 198 and 210 to 213 as further operand kinds, and none
// of these is taken here. Check a new value's id against those kinds as well as against the rows.
// Constants such as NO_OBJECT, true and false are ordinary rows too, with ids 229 to 231.
const std::vector<VocabularyEntry>& EngineValues() {
  // A separate static from the one for functions, built only when values are first asked for. It
  // is const and never rebuilt, so references to its entries stay valid once it exists.
  static const std::vector<VocabularyEntry> rows = Build(kValues);
  return rows;
}

}  // namespace vux::script_program
