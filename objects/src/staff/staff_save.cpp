// The staff save fields: one visit per record lists every saved field once;
// the writer and the checked reader walk the same list.
#include "objects/staff_save.h"

#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/codepage.h"
#include "base/exact_float.h"
#include "objects/staff.h"
#include "staff_internal.h"

namespace vux::object {
namespace {

using nlohmann::json;

// Builds one JSON section from a record. Its methods have the same names and parameter lists as
// those of Reader, so one Visit template compiles against either class. The value parameters are
// non-const references only to fit that shared shape; nothing here changes them. Assigning through
// out_[key] replaces an earlier value, so a key visited twice in one section keeps just the last
// one.
class Writer {
 public:
  // The section is held by reference and must outlive the writer.
  explicit Writer(json& section) : out_(section) {}
  void Int(const char* key, std::int32_t& v) { out_[key] = v; }
  void U32(const char* key, std::uint32_t& v) { out_[key] = v; }
  // The float's 32 bits are handed on as an integer, so this step neither rounds nor reformats the
  // number; 1.0f is passed on as 0x3F800000.
  void Float(const char* key, float& v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    out_[key] = json_float::Bits(bits);
  }
  void Bool(const char* key, bool& v) { out_[key] = v; }
  // n may be at most 3, the number of axis names. A call with 2, as for direct_pos, writes only x
  // and y.
  void Point(const char* key, float* v, int n) {
    static const char* const kAxes[3] = {"x", "y", "z"};
    json p = json::object();
    for (int i = 0; i < n; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, &v[i], sizeof bits);
      p[kAxes[i]] = json_float::Bits(bits);
    }
    out_[key] = p;
  }
  // strnlen stops at the end of the buffer, so a name that fills it without a terminator is still
  // written without reading past it.
  void Name(const char* key, char (&v)[kStaffAnimationName]) { out_[key] = std::string(v, strnlen(v, sizeof v)); }
  void Thoughts(const char* key, char16_t (&v)[3][kThoughtUnits]) {
    json list = json::array();
    for (auto& t : v) {
      // Counts up to the first zero unit, or the whole buffer if there is none. An empty slot
      // still adds an empty string, so the position in the list stays equal to the slot number.
      std::size_t n = 0;
      while (n < kThoughtUnits && t[n] != 0) ++n;
      list.push_back(code_page::Utf16ToUtf8(std::u16string_view(t, n)));
    }
    out_[key] = list;
  }
  void Counters(const char* key, std::int32_t (&v)[7][5]) {
    json rows = json::array();
    // The row is copied through a vector so that it becomes a JSON list of five numbers, the row
    // length Reader::Counters insists on.
    for (auto& row : v) rows.push_back(json(std::vector<std::int32_t>(row, row + 5)));
    out_[key] = rows;
  }

 private:
  json& out_;
};

// Fills a record from a JSON section, checking types and ranges on the way. An absent key leaves
// its field at the present value. The first failure writes the shared error text, after which Find
// returns null and later visits do nothing. Fields read before the failure keep their new values,
// so a record can be part old and part new when the load returns false.
class Reader {
 public:
  // Only references and a bare pointer are kept, so the section, the name and the error string
  // must all outlive the reader.
  Reader(const json& section, const char* name, std::string& error) : in_(section), name_(name), error_(error) {}
  void Int(const char* key, std::int32_t& v) {
    if (const json* j = Find(key)) {
      std::int64_t n = 0;
      // The field is assigned only after the range check, so 3000000000 is refused instead of
      // wrapping to a negative number.
      if (Integer(*j, key, &n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))
        v = static_cast<std::int32_t>(n);
    }
  }
  void U32(const char* key, std::uint32_t& v) {
    if (const json* j = Find(key)) {
      std::int64_t n = 0;
      // The bounds refuse -1 but accept 4294967295, which Int would refuse.
      if (Integer(*j, key, &n, 0, std::numeric_limits<std::uint32_t>::max())) v = static_cast<std::uint32_t>(n);
    }
  }
  void Float(const char* key, float& v) {
    if (const json* j = Find(key)) FloatOf(*j, key, v);
  }
  void Bool(const char* key, bool& v) {
    const json* j = Find(key);
    if (j == nullptr) return;
    // Only true and false pass; the numbers 0 and 1 are refused.
    if (!j->is_boolean()) return Fail(key, "not a boolean");
    v = j->get<bool>();
  }
  void Point(const char* key, float* v, int n) {
    const json* j = Find(key);
    if (j == nullptr) return;
    if (!j->is_object()) return Fail(key, "not an object");
    static const char* const kAxes[3] = {"x", "y", "z"};
    // An axis that is absent keeps its present value. An error names the point's key, not the
    // axis.
    for (int i = 0; i < n; ++i)
      if (const auto it = j->find(kAxes[i]); it != j->end()) FloatOf(*it, key, v[i]);
  }
  void Name(const char* key, char (&v)[kStaffAnimationName]) {
    const json* j = Find(key);
    if (j == nullptr) return;
    if (!j->is_string()) return Fail(key, "not a text");
    const std::string& s = j->get_ref<const std::string&>();
    // One place is kept for the terminator, so a longer text is cut to kStaffAnimationName - 1
    // bytes without an error.
    const std::size_t n = std::min(s.size(), kStaffAnimationName - 1);
    std::memcpy(v, s.data(), n);
    // memcpy adds no terminator. Bytes after this one may still hold the old name, which
    // Writer::Name ignores because it stops at the first zero.
    v[n] = 0;
  }
  void Thoughts(const char* key, char16_t (&v)[3][kThoughtUnits]) {
    const json* j = Find(key);
    if (j == nullptr) return;
    // A list may be shorter than the three slots but not longer.
    if (!j->is_array() || j->size() > 3) return Fail(key, "not a list");
    for (std::size_t i = 0; i < 3; ++i) {
      // Slots past the end of the list are emptied, whereas Counters leaves the rows past the end
      // of its list as they were.
      if (i >= j->size()) {
        v[i][0] = 0;
        continue;
      }
      if (!(*j)[i].is_string()) return Fail(key, "not a text");
      const std::u16string t = code_page::Utf8ToUtf16((*j)[i].get_ref<const std::string&>());
      // The copy cuts the text to the size of the slot and terminates it, so the length needs no
      // check here.
      StaffCopyThought(v[i], t.c_str());
    }
  }
  void Counters(const char* key, std::int32_t (&v)[7][5]) {
    const json* j = Find(key);
    if (j == nullptr) return;
    // Up to seven rows are accepted; with five rows in the list, rows 5 and 6 of the table keep
    // their values.
    if (!j->is_array() || j->size() > 7) return Fail(key, "not a list");
    for (std::size_t r = 0; r < j->size(); ++r) {
      const json& row = (*j)[r];
      // The row length is checked before its numbers are copied, so the inner loop can index all
      // five.
      if (!row.is_array() || row.size() != 5) return Fail(key, "not a list");
      for (std::size_t c = 0; c < 5; ++c) {
        std::int64_t n = 0;
        // Integer has already recorded the error. Numbers stored by earlier steps of the loop stay
        // in the table.
        if (!Integer(row[c], key, &n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))
          return;
        v[r][c] = static_cast<std::int32_t>(n);
      }
    }
  }

 private:
  // Every read starts here, which is how one failure stops the rest of the visit. Null means an
  // earlier error, a section that is no object, or an absent key, and the callers treat all three
  // as nothing to read.
  const json* Find(const char* key) {
    if (!error_.empty() || !in_.is_object()) return nullptr;
    const auto it = in_.find(key);
    return it == in_.end() ? nullptr : &*it;
  }
  // Keeps the first message and drops later ones. A text in the wage field gives "staff.wage: not
  // an integer".
  void Fail(const char* key, const char* what) {
    if (error_.empty()) error_ = std::string(name_) + "." + key + ": " + what;
  }
  // Checks a JSON number against lo and hi and writes *out only on success. On failure it records
  // the error and returns false through the comma operator.
  bool Integer(const json& j, const char* key, std::int64_t* out, std::int64_t lo, std::int64_t hi) {
    // Unsigned numbers are compared as uint64 first, because one above the int64 maximum would
    // turn negative in the cast and could slip past hi. lo is not tested here: the callers pass 0
    // or a negative number, and an unsigned value cannot be below either.
    if (j.is_number_unsigned()) {
      const std::uint64_t u = j.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(hi)) return Fail(key, "out of range"), false;
      *out = static_cast<std::int64_t>(u);
      return true;
    }
    // A number stored as a float is refused even when it is whole, such as 1.0.
    if (!j.is_number_integer()) return Fail(key, "not an integer"), false;
    const std::int64_t n = j.get<std::int64_t>();
    if (n < lo || n > hi) return Fail(key, "out of range"), false;
    *out = n;
    return true;
  }
  // The reverse of Writer::Float: the parsed bits are copied into the field, which stays unchanged
  // if the parse fails.
  void FloatOf(const json& j, const char* key, float& v) {
    const auto bits = json_float::ParseBits(j);
    if (!bits) return Fail(key, "not a float");
    std::memcpy(&v, &*bits, sizeof v);
  }

  const json& in_;
  const char* name_;
  // Shared by the readers of one load, so an error in "staff" also stops the reader of the kind's
  // own section.
  std::string& error_;
};

// The key strings are the saved format. Renaming one raises no error on older data: the reader
// finds no such key and keeps the present value. The order of the lines does not shape the JSON,
// since nlohmann::json sorts object keys, but it decides which of several errors is reported.
template <typename V>
void VisitStaff(Staff& s, V& v) {
  v.Int("home", s.home);
  v.Int("wage", s.wage);
  v.Int("walk_point", s.walk_point);
  v.Float("happiness", s.happiness);
  v.Float("salary_expectation", s.salary_expectation);
  v.Int("start_time", s.start_time);
  v.Int("end_time", s.end_time);
  v.U32("hours_in_row", s.hours_in_row);
  v.U32("overwork_reduction", s.overwork_reduction);
  v.Int("idle_time_per_hour", s.idle_time_per_hour);
  v.Int("hired_on", s.hired_on);
  v.Bool("directed", s.directed);
  v.Int("goto_object", s.goto_object);
  v.Int("last_action", s.last_action);
  v.Point("direct_pos", s.direct_pos, 2);
  v.Bool("found_directing", s.found_directing);
  v.Int("feedback_messages", s.feedback_messages);
  v.Bool("cant_do_job", s.cant_do_job);
  v.Point("wander_pos", s.wander_pos, 3);
  v.Int("debug_info", s.debug_info);
  v.Bool("sacked", s.sacked);
  v.Bool("ended_shift", s.ended_shift);
  v.Bool("gone_past_shift", s.gone_past_shift);
  v.Float("target_happiness", s.target_happiness);
  v.Float("happiness_rate", s.happiness_rate);
  v.Bool("happiness_changing", s.happiness_changing);
  v.Thoughts("thoughts", s.thoughts);
}

// The feedback words are uint32 bit sets saved as int32.
template <typename V>
void Words(Profession& p, V& v) {
  // Copies the word to an int32, visits that, and copies it back. With the writer the copy back
  // changes nothing; with the reader it stores the loaded value, or the old one if the key is
  // absent. A word of 0x80000000 is saved as -2147483648 and returns as 0x80000000.
  auto word = [&v](const char* key, std::uint32_t& w) {
    std::int32_t i = static_cast<std::int32_t>(w);
    v.Int(key, i);
    w = static_cast<std::uint32_t>(i);
  };
  word("feedback_status", p.feedback_status);
  word("required_feedback", p.required_feedback);
  word("current_feedback", p.current_feedback);
}

// The part shared by the lifeguard and the rep. It takes the caller's visitor, so these keys land
// in the same section as the kind's own and must not clash with them.
template <typename V>
void VisitCarrying(CarryingProfession& c, V& v) {
  v.Name("return_animation", c.return_animation);
  v.Name("current_animation", c.current_animation);
  v.Int("leave_state", c.leave_state);
  v.Bool("stop_action", c.stop_action);
  v.Int("action_state", c.action_state);
  v.Int("attached_offset_x", c.attached_offset_x);
  v.Int("attached_offset_y", c.attached_offset_y);
  Words(c, v);
}

template <typename V>
void VisitBuilder(Builder& b, V& v) {
  v.Int("nearest_valid_tile_x", b.nearest_valid_tile_x);
  v.Int("nearest_valid_tile_y", b.nearest_valid_tile_y);
  v.Int("anim_repeats", b.anim_repeats);
  v.Float("last_task_time", b.last_task_time);
  v.Int("number", b.number);
  v.Point("home_point", b.home_point, 3);
  v.Int("action_state", b.action_state);
  v.Int("night", b.night);
  v.Int("in_hut", b.in_hut);
  // The builder is not visited through VisitCarrying, so it adds its feedback words itself.
  Words(b, v);
  v.Int("location", b.location);
  v.Int("job_type", b.job_type);
  v.Int("last_start_time", b.last_start_time);
  v.Bool("check_for_jobs", b.check_for_jobs);
  v.Int("wait_till_morning", b.wait_till_morning);
}

template <typename V>
void VisitCleaner(Cleaner& c, V& v) {
  v.Bool("litter_found", c.litter_found);
  v.Bool("toilet_found", c.toilet_found);
  v.Bool("bin_found", c.bin_found);
  v.Bool("clean_toilets", c.clean_toilets);
  v.Bool("clean_litter", c.clean_litter);
  v.Bool("clean_bins", c.clean_bins);
  v.Float("last_task_time", c.last_task_time);
  v.Int("litter_distance", c.litter_distance);
  v.Int("toilets_today", c.toilets_today);
  v.Int("bins_today", c.bins_today);
  v.Int("litter_today", c.litter_today);
  v.Int("busy_toilet", c.busy_toilet);
  Words(c, v);
  v.Point("bin_pos", c.bin_pos, 3);
  v.Int("action_state", c.action_state);
  v.Int("urgent_type", c.urgent_type);
  v.Bool("urgent_clean", c.urgent_clean);
}

template <typename V>
void VisitLifeguard(Lifeguard& l, V& v) {
  v.Bool("saving", l.saving);
  v.Bool("rescue_then_death", l.rescue_then_death);
  v.Int("saving_guest", l.saving_guest);
  v.Int("beach_area", l.beach_area);
  v.Point("exit_point", l.exit_point, 3);
  // Adds the animation, action and feedback keys to the lifeguard section, so they are not listed
  // again here.
  VisitCarrying(l, v);
  v.Int("saves", l.saves);
  v.Int("drowned", l.drowned);
  v.Bool("guest_drowned", l.guest_drowned);
  v.Int("times_called_out", l.times_called_out);
  v.Int("times_path_blocked", l.times_path_blocked);
  v.Int("influence_area", l.influence_area);
  v.Bool("in_my_area", l.in_my_area);
  v.Bool("in_sea", l.in_sea);
  v.Bool("entering_sea", l.entering_sea);
  v.Bool("at_hotel", l.at_hotel);
  v.Bool("draw_guest", l.draw_guest);
}

template <typename V>
void VisitMechanic(Mechanic& m, V& v) {
  // Splits the low three bits of switches into named booleans. They start from the present bits,
  // so a key absent on load keeps its bit.
  bool bits[3] = {(m.switches & 1u) != 0, (m.switches & 2u) != 0, (m.switches & 4u) != 0};
  v.Bool("breakdown", bits[0]);
  v.Bool("vandalism", bits[1]);
  v.Bool("watering", bits[2]);
  // Puts the booleans back into their bits: breakdown and watering set, vandalism clear, gives 1 +
  // 4 = 5.
  m.switches = (bits[0] ? 1u : 0u) | (bits[1] ? 2u : 0u) | (bits[2] ? 4u : 0u);
  v.Bool("found_repair", m.found_repair);
  v.Bool("found_better_job", m.found_better_job);
  v.Float("last_task_time", m.last_task_time);
  Words(m, v);
  v.Int("repair_type", m.repair_type);
  v.Point("watering_pos", m.watering_pos, 3);
  v.Int("inspections_today", m.inspections_today);
  v.Int("repairs_today", m.repairs_today);
  v.Int("vandals_today", m.vandals_today);
  v.Int("watered_today", m.watered_today);
  v.Int("action_state", m.action_state);
}

template <typename V>
void VisitRep(Rep& r, V& v) {
  v.Int("talking_guest", r.talking_guest);
  v.Counters("counters", r.counters);
  VisitCarrying(r, v);
  v.Int("guests_talked_to_today", r.guests_talked_to_today);
  v.Int("min_talk_time", r.min_talk_time);
  v.Int("max_talk_time", r.max_talk_time);
  v.Float("time_with_guests", r.time_with_guests);
  v.Bool("sent_to_guest", r.sent_to_guest);
  // The offset is saved as two plain floats, not through Point, so its keys sit directly in the
  // section.
  v.Float("guest_offset_x", r.guest_offset[0]);
  v.Float("guest_offset_y", r.guest_offset[1]);
  v.Int("guest_opinion_value", r.guest_opinion_value);
}

template <typename V>
void VisitGuard(SecurityGuard& g, V& v) {
  v.Int("offender", g.offender);
  v.Int("fight_with", g.fight_with);
  v.Float("tolerance", g.tolerance);
  // The reverse of the conversion in Words: these fields are int32 in the record but uint32 in the
  // save. A field of -1 is saved as 4294967295 and read back as -1, while a literal -1 in the JSON
  // is refused.
  auto unsigned_field = [&v](const char* key, std::int32_t& f) {
    std::uint32_t u = static_cast<std::uint32_t>(f);
    v.U32(key, u);
    f = static_cast<std::int32_t>(u);
  };
  unsigned_field("tolerance_level", g.tolerance_level);
  unsigned_field("severity", g.severity);
  unsigned_field("action", g.action);
  v.Bool("double_fine", g.double_fine);
  v.Bool("misdemeanour_found", g.misdemeanour_found);
  v.Bool("should_reprimand", g.should_reprimand);
  v.Bool("should_detain", g.should_detain);
  v.Bool("not_enough_bins", g.not_enough_bins);
  v.Point("misdemeanour_pos", g.misdemeanour_pos, 3);
  v.U32("minor_fines_today", g.minor_fines_today);
  v.U32("serious_fines_today", g.serious_fines_today);
  v.U32("vandals", g.vandals);
  v.U32("fights", g.fights);
  v.U32("jailed", g.jailed);
  v.U32("cautioned", g.cautioned);
  Words(g, v);
  v.Int("action_state", g.action_state);
  v.Float("minor_fine_amount", g.minor_fine_amount);
  v.Float("serious_fine_amount", g.serious_fine_amount);
  v.Float("fine_total_today", g.fine_total_today);
  v.Int("fine_level", g.fine_level);
  v.Point("fine_offset", g.fine_offset, 3);
}

// Visits the profession's own section; false for the common part only.
template <typename V>
const char* VisitProfession(Staff& s, V& make) {
  // make is called only for the kind that matched, and must return a visitor that outlives the
  // call. The comma operator runs the visit first and then yields the section name, which the save
  // uses as the key.
  if (auto* b = dynamic_cast<Builder*>(&s)) return VisitBuilder(*b, make("builder")), "builder";
  if (auto* c = dynamic_cast<Cleaner*>(&s)) return VisitCleaner(*c, make("cleaner")), "cleaner";
  if (auto* l = dynamic_cast<Lifeguard*>(&s)) return VisitLifeguard(*l, make("lifeguard")), "lifeguard";
  if (auto* m = dynamic_cast<Mechanic*>(&s)) return VisitMechanic(*m, make("mechanic")), "mechanic";
  if (auto* r = dynamic_cast<Rep*>(&s)) return VisitRep(*r, make("rep")), "rep";
  if (auto* g = dynamic_cast<SecurityGuard*>(&s)) return VisitGuard(*g, make("security")), "security";
  // No listed kind matched, so make was never called and no section exists.
  return nullptr;
}

// Ties a section name to the class type whose member count is saved there.
struct ClassKey {
  const char* section;
  int type;
};
// The builder must stay first, because StaffLoadGlobals reads "whistling" at index 0. The loops
// there run to a literal 5, so a new row also needs that number and the counts array changed.
const ClassKey kCounted[] = {{"builder", kBuilder}, {"cleaner", kCleaner}, {"mechanic", kMechanic},
                             {"rep", kRep},         {"security", kSecurityGuard}};

// A static object, because a Reader keeps a reference to its section and a temporary would be gone
// before the visit.
const json& Empty() {
  static const json empty = json::object();
  return empty;
}

}  // namespace

// Adds "staff" and, for a kind with its own section, a second key beside it. Other keys already in
// the object are left alone.
void StaffSaveJson(const Staff& staff, json& object) {
  // The visit only reads through the writer.
  Staff& s = const_cast<Staff&>(staff);
  json section = json::object();
  Writer common(section);
  VisitStaff(s, common);
  // The section is copied here, so this has to follow the visit that fills it.
  object["staff"] = section;
  // Each Writer refers to its json, so both are held by pointer; their addresses stay the same if
  // the vectors grow.
  std::vector<std::unique_ptr<json>> parts;
  std::vector<std::unique_ptr<Writer>> writers;
  auto make = [&](const char*) -> Writer& {
    parts.push_back(std::make_unique<json>(json::object()));
    writers.push_back(std::make_unique<Writer>(*parts.back()));
    return *writers.back();
  };
  // A name comes back only after make has run, so parts has an entry whenever back() is reached.
  if (const char* name = VisitProfession(s, make)) object[name] = *parts.back();
}

// Reads the common fields and then the kind's own, with one error string for both. The class of s
// decides which section is looked up; sections of other kinds in the object are ignored.
bool StaffLoadJson(Staff& s, const json& object, std::string& error) {
  // Must come first, since a leftover message would make Find skip every field.
  error.clear();
  if (!object.is_object()) {
    error = "object is not an object";
    return false;
  }
  // The return type is spelled out so that a reference is returned; a plain auto return would copy
  // the section, and the Reader would refer to the dead copy.
  auto section_of = [&object, &error](const char* name) -> const json& {
    const auto it = object.find(name);
    if (it == object.end()) return Empty();
    // A section of the wrong type records an error and yields the empty object, so the visit that
    // follows changes nothing.
    if (!it->is_object() && error.empty()) error = std::string(name) + ": not an object";
    return it->is_object() ? *it : Empty();
  };
  Reader common(section_of("staff"), "staff", error);
  VisitStaff(s, common);
  std::vector<std::unique_ptr<Reader>> readers;
  auto make = [&](const char* name) -> Reader& {
    readers.push_back(std::make_unique<Reader>(section_of(name), name, error));
    return *readers.back();
  };
  VisitProfession(s, make);
  return error.empty();
}

// Indexing by key creates the section objects as needed, so out may start out null or empty.
void StaffSaveGlobals(json& out) {
  for (const ClassKey& k : kCounted) out[k.section]["class_count"] = StaffClassCount(k.type);
  out["builder"]["whistling"] = BuildersWhistling();
}

// Works in two steps: everything is read into locals, and the game-wide values are set only when
// no error was found. A false return therefore leaves all counts and the whistling value as they
// were.
bool StaffLoadGlobals(const json& in, std::string& error) {
  error.clear();
  if (!in.is_object()) {
    error = "globals: not an object";
    return false;
  }
  std::int32_t counts[5] = {};
  std::int32_t whistling = BuildersWhistling();
  for (std::size_t i = 0; i < 5; ++i) {
    // Starting from the present count means that an absent section or key sets the same count
    // again.
    counts[i] = StaffClassCount(kCounted[i].type);
    const auto it = in.find(kCounted[i].section);
    if (it == in.end()) continue;
    if (!it->is_object()) {
      error = std::string(kCounted[i].section) + ": not an object";
      return false;
    }
    Reader r(*it, kCounted[i].section, error);
    r.Int("class_count", counts[i]);
    if (i == 0) r.Int("whistling", whistling);
  }
  if (!error.empty()) return false;
  // Nothing can fail from here on, so the counts and the whistling value change together.
  for (std::size_t i = 0; i < 5; ++i) SetStaffClassCount(kCounted[i].type, counts[i]);
  BuildersWhistling() = whistling;
  return true;
}

}  // namespace vux::object
