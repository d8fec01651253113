#pragma once
// Construction jobs and the builder roster of a running world (World
// subsystem 15). A bought building opens a job that the builders share out;
// their scripts consume the work; a finished job is closed by the building.
// Demolitions run the same way. A loaded save may still owe fences
// (hoardings), which are placed one per tick.
//
// Everything runs on the game thread against the current World (the game
// context's); buildings, builders and guests are reached through the World's
// object links, a missing link reads as "no such object". Missing objects,
// definitions or jobs make an operation do nothing; searches answer -1.
//
// A job's builders count never falls below 0: freeing a builder that was not
// counted leaves 0, and a negative count from a save reads as 0, so a job can
// never look fully staffed without builders.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vux::world { struct HostLinks; }

namespace vux::construction {

inline constexpr std::uint32_t kMaxBuilders = 50;
inline constexpr int kWorkPoints = 10;
inline constexpr int kLoadedFenceCount = 4;

// Messages posted here.
inline constexpr std::int32_t kMsgGoBuild = 40;
inline constexpr std::int32_t kMsgGoDemolish = 46;
inline constexpr std::int32_t kMsgWhistle = 54;
inline constexpr std::int32_t kMsgNoWhistle = 60;
inline constexpr std::int32_t kMsgWorkDone = 95;
inline constexpr std::int32_t kMsgJobFinished = 98;
inline constexpr std::int32_t kMsgChangeState = 3;
inline constexpr std::int32_t kMsgLeaveBuilding = 44;
// A demolition on water reports its end this many game seconds late.
inline constexpr float kWaterFinishDelay = 11.0f;

struct Hoarding {
  std::int32_t dir = 0;  // sprite direction of the fence piece
  std::int32_t x = 0;    // map tile
  std::int32_t y = 0;
  std::int32_t extra = 0;  // carried through saves only
};

struct WorkPoint {
  std::uint32_t x = 0;  // world coordinates, truncated
  std::uint32_t y = 0;
  std::int32_t dir = 0;  // facing 0-7 in the building's unrotated frame
};

struct Job {
  std::int32_t building = -1;
  std::int32_t builders = 0;  // never below 0
  std::vector<Hoarding> hoardings;  // owed fences, consumed from the back
  float construction_start = 0.0f;
  float demolition_start = 0.0f;
  float construction_done = 0.0f;  // work still to do
  float demolition_done = 0.0f;
  float construction_progress = 0.0f;
  float demolition_progress = 0.0f;
  bool under_construction = false;
  bool under_demolition = false;
  bool started = false;
  bool finished = false;
  bool has_footprint = false;  // not saved
  WorkPoint work_points[kWorkPoints] = {};
  std::int32_t work_point_owners[kWorkPoints] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

enum BuilderStatus : std::int32_t { kAvailable = 0, kUnavailable = 1 };

struct BuilderEntry {
  std::int32_t staff = 0;
  std::int32_t status = kAvailable;
  std::uint32_t location = 0;  // only the builder's script reads it
  std::int32_t building = -1;  // the job's building, -1 none
  bool manual = false;         // the player sent this builder
};

struct Manager {
  std::vector<std::unique_ptr<Job>> jobs;  // in opening order
  std::int32_t constructions = 0;          // open jobs whose work is not used up
  BuilderEntry builders[kMaxBuilders] = {};
  // 0..50; a save may leave it above 50, which makes the roster unusable.
  std::uint32_t count = 0;
};

// The fences of the last loaded job that owed any.
struct LoadedFences {
  std::int32_t building = -1;
  std::int32_t count = 0;
  Hoarding hoardings[kLoadedFenceCount] = {};
};

enum JobKind : int { kConstructionJobs = 0, kDemolitionJobs = 1, kAnyJobs = 2 };

namespace runtime {

Manager* Create();
// Null is ignored.
void Destroy(Manager* manager);

void StartBuild(Manager* manager, std::int32_t building);
void StartDemolish(Manager* manager, std::int32_t building);
// One tick of a builder's work on the building's job.
void RemoveCostPoint(Manager* manager, std::int32_t building);
void FinishBuild(Manager* manager, std::int32_t building);
void FinishDemolish(Manager* manager, std::int32_t building);
// Places the next owed fence, at least 0.1 game seconds after the last one.
void SpawnHoarding(Manager* manager, std::int32_t building);
void TickHoarding(Manager* manager, std::int32_t building);
// The fence's object name: "HOARDING_" and the id in base 20 (digits 0-9a-j).
std::string HoardingName(std::int32_t building);

// Shares the available builders evenly over the open jobs.
void ReallocateBuilders(Manager* manager);
// Building id of the nearest job of the kind with room, -1 none; `out` is 1
// for a demolition, else 0.
std::int32_t AssignBuilderToNearestJob(Manager* manager, std::int32_t builder, const float point[3], int kind,
                                       std::int32_t* out);
// -1 refused, 0 construction, 1 demolition.
std::int32_t AssignBuilderToJob(Manager* manager, std::int32_t builder, std::int32_t building);
void FreeBuilderOfJob(Manager* manager, std::int32_t builder);
void ClearBuilderJobEntries(Manager* manager, std::int32_t builder);
void AddBuilder(Manager* manager, std::int32_t builder);
void RemoveBuilder(Manager* manager, std::int32_t builder);

void CollectWorkPoints(Manager* manager, std::int32_t building);
// Where builder `number` works on the building (the World's manager).
void BuildEntryPoint(std::int32_t building, std::int32_t number, const float in[3], float out[3]);
int GetWorkDirection(Manager* manager, std::int32_t building, std::int32_t number);

Job* FindJob(Manager* manager, std::int32_t building);
int CountJobs(Manager* manager, int kind);
int CountUsableBuilders(Manager* manager);
// Progress clamped to 0..1 (NaN gives 0); no job gives 1.
float BuildProgress(Manager* manager, std::int32_t building);
float DemolishProgress(Manager* manager, std::int32_t building);
bool IsBuilding(Manager* manager, std::int32_t building);
bool IsDemolishing(Manager* manager, std::int32_t building);
bool IsStarted(Manager* manager, std::int32_t building);
void SetStarted(Manager* manager, std::int32_t building, bool value);
// -1 when the builder is not listed.
std::int64_t GetBuilderLocation(Manager* manager, std::int32_t builder);
void SetBuilderLocation(Manager* manager, std::int32_t builder, std::uint32_t value);
void DeleteJob(Manager* manager, std::int32_t building);

// Reads the save's "construction" manager section into `manager` through its
// field table (world/save_fields.h): the job list and roster are rebuilt,
// the work-point owners of every job left -1, nothing else touched. True on
// success; else `error` holds the first problem, prefixed
// "ConstructionManager." (content/section_codec.h; "builders: <n> over 50"
// for a roster past 50). What was read before the problem stays.
bool ReadJson(Manager& manager, const nlohmann::json& section, std::string& error);
// ReadJson into the World's manager, then each job's footprint (work points
// of a building without one are zero) and the fences owed by the last job.
bool LoadJson(Manager* manager, const nlohmann::json& section, std::string& error);
const LoadedFences& LastLoadedFences();

}  // namespace runtime

// Object-script engine functions of the builders.
void CheckForFemaleGuests(std::int32_t builder);
void FindNearestValidTile(std::int32_t builder);

// Fills the World's repair, cleaning and construction slots (creation,
// destruction and the build-job query); the game calls it before the first
// World is made.
void FillHostLinks(world::HostLinks& links);

}  // namespace vux::construction
