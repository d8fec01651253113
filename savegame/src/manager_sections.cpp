// The sections of "managers" that belong to the world services, each its
// field table walked by the section codec; events, weather and construction
// are checked by their loaders' own reading on scratch records.
#include <nlohmann/json.hpp>

#include "content/save_writers.h"
#include "content/section_codec.h"
#include "savegame/world_save.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/events.h"
#include "world/feedback.h"
#include "world/ferry.h"
#include "world/messages.h"
#include "world/repair.h"
#include "world/save_fields.h"
#include "world/weather.h"

namespace vux::world_save {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Walks a record's table with a section writer; writers only look at it.
template <class Record, class Fields>
bool Write(const char* section, const JsonContext* context, const Record& record, Fields fields,
           ordered_json& out, std::string& error) {
  // The error string is the only failure signal: the writer gets it by reference and the result is
  // whether it is still empty, so text left from an earlier call would turn a good section into a
  // failure.
  error.clear();
  out = nullptr;
  SectionWriter writer(section, context, out, error);
  // The field tables take a mutable record because the readers walk the same ones; the cast holds
  // only as long as a table run with a writer assigns nothing.
  fields(const_cast<Record&>(record), writer);
  // A table that wrote no member leaves null behind, and the section must still be an object, so
  // it becomes {}.
  if (out.is_null()) out = ordered_json::object();
  return error.empty();
}

// Walks it with a section reader; a section that is no object changes nothing.
template <class Record, class Fields>
bool Read(const char* section, const ReadContext* context, const json& value, Record& record, Fields fields,
          std::string& error) {
  SectionReader reader(section, context, value, error);
  // Leaving before the table runs is what keeps the record untouched here; past this point a false
  // result can come with fields already assigned.
  if (reader.Failed()) return false;
  FieldReader reading(reader, ReadRules::kSection);
  fields(record, reading);
  return error.empty();
}

}  // namespace

// Writer and reader walk one table, so a field added there is both saved and loaded, under the
// same key.
bool WriteFerryJson(const ferry::Manager& m, const JsonContext& context, ordered_json& out, std::string& error) {
  return Write("FerryManager", &context, m, ferry::FerrySaveFields, out, error);
}

bool ReadFerryJson(const json& section, const ReadContext& context, ferry::Manager& m, std::string& error) {
  return Read("FerryManager", &context, section, m, ferry::FerrySaveFields, error);
}

bool WriteEventsJson(const disaster::Manager& m, ordered_json& out, std::string& error) {
  return Write("EventManager", nullptr, m, disaster::EventsSaveFields, out, error);
}

bool CheckEventsJson(const json& section, std::size_t event_table, std::string& error) {
  disaster::Manager scratch;
  // The table and its count are set from the same number, so the loader's reading sees them agree:
  // 12 gives 12 default entries and event_count 12.
  scratch.events.resize(event_table);
  scratch.event_count = static_cast<std::int32_t>(event_table);
  error.clear();
  return disaster::event_facade::ReadJson(&scratch, section, error);
}

bool WriteWeatherJson(const weather::Weather& w, ordered_json& out, std::string& error) {
  // Only the presence of the lightmap goes to the table, as 0 or 1, not the pointer.
  std::uint8_t has_lightmap = w.lightning_lightmap != nullptr ? 1 : 0;
  return Write(
      "Weather", nullptr, w,
      [&has_lightmap](weather::Weather& weather, FieldVisitor& v) { weather::WeatherSaveFields(weather, has_lightmap, v); },
      out, error);
}

bool CheckWeatherJson(const json& section, std::size_t schedule, std::string& error) {
  auto scratch = std::make_unique<weather::Weather>();
  // The schedule holds owning pointers, so every entry is allocated; a plain resize would leave
  // null ones.
  for (std::size_t i = 0; i < schedule; ++i) scratch->schedule.push_back(std::make_unique<weather::WeatherEntry>());
  std::uint8_t has_lightmap = 0;
  error.clear();
  return weather::runtime::ReadJson(*scratch, section, has_lightmap, error);
}

// No context is passed, unlike ferry and feedback, so a field that needs one cannot simply be
// added to this table.
bool WriteRepairJson(const repair::Manager& m, ordered_json& out, std::string& error) {
  return Write("RepairManager", nullptr, m, repair::RepairSaveFields, out, error);
}

bool ReadRepairJson(const json& section, repair::Manager& m, std::string& error) {
  return Read("RepairManager", nullptr, section, m, repair::RepairSaveFields, error);
}

bool WriteCleaningJson(const cleaning::Manager& m, ordered_json& out, std::string& error) {
  return Write("CleaningManager", nullptr, m, cleaning::CleaningSaveFields, out, error);
}

bool ReadCleaningJson(const json& section, cleaning::Manager& m, std::string& error) {
  return Read("CleaningManager", nullptr, section, m, cleaning::CleaningSaveFields, error);
}

bool WriteMessagesJson(const messages::Handler& handler, ordered_json& out, std::string& error) {
  return Write("MessageHandler", nullptr, handler, messages::MessagesSaveFields, out, error);
}

bool ReadMessagesJson(const json& section, messages::Handler& handler, std::string& error) {
  return Read("MessageHandler", nullptr, section, handler, messages::MessagesSaveFields, error);
}

bool WriteFeedbackJson(const feedback::Manager& m, const JsonContext& context, ordered_json& out,
                       std::string& error) {
  return Write("FeedbackManager", &context, m, feedback::FeedbackSaveFields, out, error);
}

bool ReadFeedbackJson(const json& section, const ReadContext& context, feedback::Manager& m, std::string& error) {
  return Read("FeedbackManager", &context, section, m, feedback::FeedbackSaveFields, error);
}

bool WriteConstructionJson(const construction::Manager& m, ordered_json& out, std::string& error) {
  if (!Write("ConstructionManager", nullptr, m, construction::ConstructionSaveFields, out, error)) return false;
  // The work points' owners go into every job once the section stands.
  ordered_json& jobs = out["jobs"];
  // Element i belongs to job i. Both sizes bound the loop, since indexing a JSON array past its
  // end would grow it with nulls.
  for (std::size_t i = 0; i < m.jobs.size() && i < jobs.size(); ++i) {
    // Adds to the job's existing object; going through Write would first reset it to null and lose
    // the members already there.
    SectionWriter writer("ConstructionManager", nullptr, jobs[i], error);
    construction::WorkPointOwnerFields(*m.jobs[i], writer);
  }
  return error.empty();
}

bool CheckConstructionJson(const json& section, std::string& error) {
  // Starts empty, with no table sized beforehand as the events and weather checks need.
  construction::Manager scratch;
  return construction::runtime::ReadJson(scratch, section, error);
}

void WriteCommoditiesJson(std::span<const std::uint32_t, 26> complaints, ordered_json& out) {
  out = ordered_json::object();
  ordered_json list = ordered_json::array();
  // Position is the only key, so zeros are written too: the counter at index 3 is always the
  // fourth element.
  for (const std::uint32_t count : complaints) list.push_back(count);
  out["complaints"] = std::move(list);
}

// The nested braces make an object, not a list: 7 served gives {"served": 7}.
void WriteBeerJson(std::int32_t served, ordered_json& out) { out = {{"served", served}}; }

}  // namespace vux::world_save
