// The "construction" manager section of a save: jobs and builder roster.
#include <cstring>
#include <map>

#include <nlohmann/json.hpp>

#include "base/exact_float.h"
#include "construction_internal.h"
#include "content/save_states.h"

namespace vux::construction {
namespace {

using nlohmann::json;

constexpr const char* kSection = "ConstructionManager.";

// The section's reading rules: the first error wins; "a[].b" reads element k
// of array a on the k-th read of that key within the current element.
class SectionReader {
 public:
  void Fail(const std::string& message) {
    if (error_.empty()) error_ = kSection + message;
  }
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  // A new job or builder element: the array lookups start afresh.
  void NewElement() { reads_.clear(); }

  std::int32_t Int(const json& object, const std::string& key) {
    const json* v = Lookup(object, key);
    if (v == nullptr) return 0;
    if (v->is_array()) return static_cast<std::int32_t>(v->size());
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number_unsigned()) return static_cast<std::int32_t>(v->get<std::uint64_t>());
    if (v->is_number_integer()) return static_cast<std::int32_t>(v->get<std::int64_t>());
    if (v->is_string()) {
      const auto set = formats::SaveStateSetOf(std::string(kSection) + LastPart(key));
      if (const auto n = formats::SaveStateNumber(set, *v, nullptr)) return *n;
      Fail(key + ": no state " + v->get<std::string>());
      return 0;
    }
    Fail(key + ": not an integer");
    return 0;
  }

  float Float(const json& object, const std::string& key) {
    const json* v = Lookup(object, key);
    if (v == nullptr) return 0.0f;
    if (const auto bits = json_float::ParseBits(*v)) {
      float f = 0.0f;
      std::memcpy(&f, &*bits, sizeof f);
      return f;
    }
    Fail(key + ": not a float");
    return 0.0f;
  }

  const json* Lookup(const json& object, const std::string& key) {
    if (const std::size_t brackets = key.find("[]."); brackets != std::string::npos) {
      const json* array = Member(object, key.substr(0, brackets));
      const std::size_t index = reads_[key]++;
      if (array == nullptr || !array->is_array() || index >= array->size()) return nullptr;
      return Lookup((*array)[index], key.substr(brackets + 3));
    }
    return Member(object, key);
  }

 private:
  static std::string LastPart(const std::string& key) {
    const std::size_t dot = key.rfind('.');
    return dot == std::string::npos ? key : key.substr(dot + 1);
  }
  // A dotted path of object members; null when any step is missing.
  static const json* Member(const json& object, const std::string& path) {
    const json* at = &object;
    std::size_t begin = 0;
    while (true) {
      const std::size_t dot = path.find('.', begin);
      const std::string name = path.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin);
      if (!at->is_object()) return nullptr;
      const auto it = at->find(name);
      if (it == at->end()) return nullptr;
      at = &*it;
      if (dot == std::string::npos) return at;
      begin = dot + 1;
    }
  }

  std::string error_;
  std::map<std::string, std::size_t> reads_;
};

LoadedFences& Fences() {
  static LoadedFences fences;
  return fences;
}

void ReadHoardings(SectionReader& r, const json& element, Job& job) {
  const auto it = element.find("hoardings");
  if (it == element.end()) return;
  if (!it->is_array()) {
    r.Fail("hoardings: not a list");
    return;
  }
  for (const json& h : *it) {
    if (r.Failed()) return;
    job.hoardings.push_back({r.Int(h, "dir"), r.Int(h, "x"), r.Int(h, "y"), r.Int(h, "extra")});
  }
}

void ReadJob(SectionReader& r, const json& element, Manager& m) {
  r.NewElement();
  m.jobs.push_back(std::make_unique<Job>());
  Job& job = *m.jobs.back();
  job.building = r.Int(element, "building");
  const tables::BuildingDef* def = jobs::BuildingDefinition(job.building);
  job.has_footprint = def != nullptr && def->footprint != nullptr;
  // A negative count would make the job look fully staffed for ever.
  job.builders = std::max(0, r.Int(element, "builders"));
  if (element.is_object()) ReadHoardings(r, element, job);
  job.construction_start = r.Float(element, "construction_start");
  job.demolition_start = r.Float(element, "demolition_start");
  job.construction_done = r.Float(element, "construction_done");
  job.demolition_done = r.Float(element, "demolition_done");
  job.construction_progress = r.Float(element, "construction_progress");
  job.demolition_progress = r.Float(element, "demolition_progress");
  job.under_construction = (r.Int(element, "under_construction") & 0xFF) != 0;
  job.under_demolition = (r.Int(element, "under_demolition") & 0xFF) != 0;
  job.started = (r.Int(element, "started") & 0xFF) != 0;
  job.finished = (r.Int(element, "finished") & 0xFF) != 0;
  for (WorkPoint& p : job.work_points) {
    p.x = static_cast<std::uint32_t>(r.Int(element, "work_points[].x"));
    p.y = static_cast<std::uint32_t>(r.Int(element, "work_points[].y"));
    p.dir = r.Int(element, "work_points[].dir");
  }
}

void ReadRoster(SectionReader& r, const json& section, Manager& m) {
  m.count = static_cast<std::uint32_t>(r.Int(section, "builders"));
  if (m.count > kMaxBuilders) {
    r.Fail("builders: " + std::to_string(m.count) + " over " + std::to_string(kMaxBuilders));
    return;
  }
  const auto it = section.find("builders");
  if (it == section.end()) return;
  if (!it->is_array()) {
    r.Fail("builders: not a list");
    return;
  }
  for (std::uint32_t i = 0; i < m.count && i < it->size(); ++i) {
    if (r.Failed()) return;
    r.NewElement();
    const json& element = (*it)[i];
    BuilderEntry& e = m.builders[i];
    e.staff = r.Int(element, "staff");
    e.status = r.Int(element, "status");
    e.location = static_cast<std::uint32_t>(r.Int(element, "location"));
    e.building = r.Int(element, "building");
    e.manual = (r.Int(element, "manual") & 0xFF) != 0;
  }
}

void RebuildFences(const Manager& m) {
  LoadedFences& f = Fences();
  f = LoadedFences{};
  for (const auto& job : m.jobs) {
    if (job->hoardings.empty()) continue;
    f = LoadedFences{};
    f.building = job->building;
    f.count = static_cast<std::int32_t>(job->hoardings.size());
    for (std::size_t i = 0; i < job->hoardings.size() && i < kLoadedFenceCount; ++i) f.hoardings[i] = job->hoardings[i];
  }
}

}  // namespace

namespace runtime {

bool LoadJson(Manager* m, const json& section, std::string& error) {
  error.clear();
  if (m == nullptr) {
    error = std::string(kSection) + "no manager";
    return false;
  }
  SectionReader r;
  if (!section.is_object()) {
    r.Fail("section is not an object");
  } else {
    m->jobs.clear();
    if (const auto jobs = section.find("jobs"); jobs != section.end()) {
      if (jobs->is_array()) {
        for (const json& element : *jobs) {
          if (r.Failed()) break;
          ReadJob(r, element, *m);
        }
      } else {
        r.Fail("jobs: not a list");
      }
    }
    r.NewElement();
    m->constructions = r.Int(section, "constructions");
    ReadRoster(r, section, *m);
    for (const auto& job : m->jobs) {
      if (!job->has_footprint) std::fill(std::begin(job->work_points), std::end(job->work_points), WorkPoint{});
    }
  }
  RebuildFences(*m);
  error = r.Error();
  return !r.Failed();
}

const LoadedFences& LastLoadedFences() { return Fences(); }

}  // namespace runtime
}  // namespace vux::construction
