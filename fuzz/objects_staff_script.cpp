// Every staff class with fuzzed saved fields, then fuzzed messages (38, 44,
// 60, 85, 86), script functions, values, variables and variable texts read
// against a fuzzed text table. Fatal errors come back as exceptions.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "objects_testsupport/save_records.h"
#include "objects_testsupport/staff_fixtures.h"
#include "scripting/script_text.h"
#include "testsupport/fuzz_input.h"
#include "testsupport/fuzz_json.h"

namespace {

using namespace vux;
using testsupport::FuzzInput;

const char* const kTextKeys[] = {"STAFF_DAY_TEXT", "STAFFB_DISMISS_CONFIRM", "FEEDBACK_STAFF_SACKED",
                                 "FEEDBACK_CLEANER_UNHAPPY", "STAFFB_HOUR_SEP", "ID_BUILDER_1"};
const char* const kVariableKeys[] = {"STAFF_ACTIVITY",       "STAFF_WAGES",         "STAFF_DAY_WAGES_$",
                                     "STAFF_HAPPY_PERCENT",  "STAFF_HOME",          "STAFF_HIRED_ON",
                                     "STAFF_START_HOUR",     "STAFF_END_HOUR",      "STAFF_HOUR_SEP",
                                     "STAFF_FEEDBACK_MESS0", "STAFF_FEEDBACK_MESS2", "STAFF_DISMISS_CONFIRM",
                                     "STAFF_NAME",           "BUILDER_CURRENT_BUILD", "SECURITY_HARSHNESS",
                                     "STAFF_JOB_TITLE",      "NO_SUCH_KEY",          "CLEANER_BINS",
                                     "TOILETS_CLEANED",      "RESCUE_ATTEMPTS_TODAY", "STAFF_BEACH_OPEN",
                                     "STAFF_BEACH_OPEN_STATUS_1", "MECHANIC_WATER",  "INSPECT_TODAY",
                                     "GUESTS_TODAY",         "HAPPINESS_BOOST_TODAY", "REP_GUEST_TIME",
                                     "GUARD_FINES_TODAY_$",  "GUARD_FINE_MINOR",    "GUARD_CAUTIONED_TODAY"};
const char* const kSetVariableKeys[] = {"STAFF_WAGES",    "SECURITY_HARSHNESS", "CLEANER_TOILETS", "CLEANER_LITTER",
                                        "MECHANIC_REPAIR", "MECHANIC_VANDALS",   "REP_GUEST_TIME",  "STAFF_BEACH_OPEN",
                                        "UNKNOWN_KEY"};
// The null entry makes a quarter of the picks call PlayAnimation without a name. Step indexes with
// % 4, so that number must change with the list.
const char* const kAnimations[] = {"MessData", "ReturnAnimation", "walk", nullptr};
// Save keys of every section, read with values of any JSON kind.
const char* const kSaveKeys[] = {"home",        "wage",          "happiness",       "hours_in_row",   "thoughts",
                                 "wander_pos",  "direct_pos",    "counters",        "return_animation", "beach_area",
                                 "saving_guest", "offender",     "tolerance_level", "feedback_status", "number",
                                 "bin_pos",     "breakdown",     "time_with_guests", "class_count",    "whistling"};
const char* const kSections[] = {"staff", "builder", "cleaner", "lifeguard", "mechanic", "rep", "security"};
// Step picks with a literal % 5, so a sixth entry would never be sent until that number changes
// too.
const int kMessages[] = {38, 44, 60, 85, 86};
// The value ids staff and professions write themselves (the object base's
// position and drawing values are the object model's own target's business).
const int kSetValues[] = {50,  56,  57,  58,  59,  62,  63,  64,  71,  113, 120, 121, 122, 128, 132, 146, 151, 152, 153,
                          154, 155, 156, 157, 164, 165, 169, 170, 255, 256, 257, 260, 261, 262, 263, 264, 268};

// What the job services answer this input: an id near the live objects.
std::int32_t g_answer = -1;

// Length is 0 to 79, or 300 to 379 in the long form, and less when input runs out. About half the
// characters are '%'; the others follow their position, so index 27 gives 'b'.
std::u16string FuzzText(FuzzInput& in) {
  std::u16string text;
  const unsigned n = in.Take<std::uint8_t>() % 80u + (in.Take<std::uint8_t>() & 1u ? 300u : 0u);
  for (unsigned i = 0; i < n && in.More(); ++i) text.push_back(static_cast<char16_t>(in.Take<std::uint8_t>() % 2 ? '%' : 'a' + i % 26));
  return text;
}

// The class tests are separate and not chained, so an object that passes more than one of them
// gets the fields of each. The base fields are written for all staff first.
void FuzzFields(object::Staff& s, FuzzInput& in) {
  s.home = in.Take<std::int32_t>();
  s.goto_object = in.Take<std::int32_t>();
  s.destination_object = in.Take<std::int32_t>();
  s.feedback_messages = in.Take<std::int32_t>();
  s.hours_in_row = in.Take<std::uint32_t>();
  s.wage = in.Take<std::int32_t>();
  s.salary_expectation = in.Take<float>();
  s.happiness = in.Take<float>();
  s.happiness_rate = in.Take<float>();
  s.start_time = in.Take<std::int32_t>();
  s.end_time = in.Take<std::int32_t>();
  s.select_level = in.Take<std::uint8_t>() % 4;
  s.visible = in.Take<std::uint8_t>() & 1;
  if (auto* b = dynamic_cast<object::Builder*>(&s)) b->number = in.Take<std::int32_t>();
  if (auto* c = dynamic_cast<object::CarryingProfession*>(&s)) {
    c->leave_state = in.Take<std::int32_t>();
    c->attached_offset_x = in.Take<std::int32_t>();
    c->attached_offset_y = in.Take<std::int32_t>();
    // The signed remainder runs from -3 to 3, so negative states are covered as well.
    c->action_state = in.Take<std::int32_t>() % 4;
  }
  if (auto* c = dynamic_cast<object::Cleaner*>(&s)) c->busy_toilet = in.Take<std::int32_t>();
  if (auto* m = dynamic_cast<object::Mechanic*>(&s)) {
    m->switches = in.Take<std::uint32_t>();
    m->repair_type = in.Take<std::int32_t>();
  }
  if (auto* l = dynamic_cast<object::Lifeguard*>(&s)) {
    l->beach_area = in.Take<std::int32_t>();
    l->has_beach_area = in.Take<std::uint8_t>() & 1;
    l->times_path_blocked = in.Take<std::int32_t>();
    l->saving_guest = in.Take<std::int32_t>();
    l->saving = in.Take<std::uint8_t>() & 1;
    l->influence_area = in.Take<std::int32_t>();
    l->draw_guest = in.Take<std::uint8_t>() & 1;
  }
  if (auto* r = dynamic_cast<object::Rep*>(&s)) {
    r->talking_guest = in.Take<std::int32_t>();
    r->feedback_status = in.Take<std::uint32_t>();
    r->guest_opinion_value = in.Take<std::int32_t>();
    r->time_with_guests = in.Take<float>();
    r->min_talk_time = in.Take<std::int32_t>();
    r->max_talk_time = in.Take<std::int32_t>();
  }
  if (auto* g = dynamic_cast<object::SecurityGuard*>(&s)) {
    g->offender = in.Take<std::int32_t>();
    g->tolerance_level = in.Take<std::int32_t>();
    g->severity = in.Take<std::int32_t>();
    g->fight_with = in.Take<std::int32_t>();
    g->fine_total_today = in.Take<float>();
  }
}

// A saved record: the member's own fields, then fuzzed keys in fuzzed sections.
void LoadFuzzedSave(object::Staff& s, FuzzInput& in) {
  nlohmann::json doc = nlohmann::json::object();
  // Half the time the record starts from what the member itself would save, so fuzzed keys sit
  // among genuine ones; otherwise it starts empty.
  if (in.Take<std::uint8_t>() & 1) doc = nlohmann::json(object_test::SavedRecord(s));
  for (unsigned n = in.Take<std::uint8_t>() % 8; n > 0 && in.More(); --n) {
    const char* section = kSections[in.Take<std::uint8_t>() % std::size(kSections)];
    // Indexing creates a missing section, and a key drawn twice keeps the last value.
    doc[section][kSaveKeys[in.Take<std::uint8_t>() % std::size(kSaveKeys)]] = testsupport::FuzzJsonValue(in, 0);
  }
  std::string error;
  object_test::ReadRecord(s, doc, error);
}

// The first byte picks one of ten operations: 23 leaves 3 and sets a value, 29 leaves 9 and falls
// to the default, which reads a variable text.
void Step(object::Staff& s, FuzzInput& in) {
  switch (in.Take<std::uint8_t>() % 10) {
    case 0: {
      messages::Message m;
      m.type = kMessages[in.Take<std::uint8_t>() % 5];
      // About a quarter of the messages come from the member's own home, a match that random ids
      // would hardly hit.
      m.sender = in.Take<std::int32_t>() % 4 == 0 ? s.home : in.Take<std::int32_t>();
      m.receiver = static_cast<std::int32_t>(s.id);
      m.data = in.Take<std::int32_t>();
      m.flags = in.Take<std::int32_t>();
      s.ReceiveMessage(&m);
      break;
    }
    case 1: s.CallFunction(in.Take<std::uint16_t>() % 280); break;
    case 2: {
      script::ScriptValue v;
      // Literal operands arrive as a pointer to their payload, as the interpreter passes them.
      // (a number's four bytes, also read as a short terminated text).
      alignas(4) char literal[8] = {};
      const std::int32_t number = in.Take<std::int32_t>();
      // Four of the eight bytes are filled and the rest stay zero, so the literal is terminated
      // when read as text, with at most four characters.
      std::memcpy(literal, &number, sizeof number);
      // The pointer is good for this call alone, since literal ends with the case.
      s.GetValue(&v, in.Take<std::uint16_t>() % 300, reinterpret_cast<long>(literal));
      break;
    }
    case 3: {
      // Taken from the table rather than from a free number, so the ids left to another target are
      // not written here.
      const int id = kSetValues[in.Take<std::uint8_t>() % std::size(kSetValues)];
      s.SetValue(id, 0, in.Take<std::uint8_t>() % 5, in.Take<std::int32_t>());
      break;
    }
    case 4: {
      const std::int32_t value = in.Take<std::int32_t>();
      s.SetVariable(kSetVariableKeys[in.Take<std::uint8_t>() % std::size(kSetVariableKeys)], &value);
      break;
    }
    case 5: {
      // Script strings: names for the carried item and animations.
      const std::uint32_t handle = script::text::ScriptStringHandle(in.Take<std::uint8_t>() & 1 ? "none" : "tray");
      // Ids 57 to 59 receive either a real string handle or a raw number marked as text, so the
      // lookup also meets handles that may name nothing.
      s.SetValue(57 + in.Take<std::uint8_t>() % 3, 0, script::kText,
                 static_cast<int>(in.Take<std::uint8_t>() & 1 ? handle : in.Take<std::uint32_t>()));
      break;
    }
    case 6: {
      messages::Message m;
      // Data is the handle of a known string or any number; the message is made current for the
      // call in just about half the cases.
      m.data = static_cast<int>(in.Take<std::uint8_t>() & 1 ? script::text::ScriptStringHandle("wave")
                                                                : in.Take<std::uint32_t>());
      messages::Message* previous = s.current_message;
      if (in.Take<std::uint8_t>() & 1) s.current_message = &m;
      s.PlayAnimation(kAnimations[in.Take<std::uint8_t>() % 4], in.Take<std::uint8_t>(), in.Take<std::int32_t>() % 200,
                      in.Take<std::uint8_t>() & 1, in.Take<std::uint8_t>() & 1 ? "finish" : nullptr);
      s.current_message = previous;
      break;
    }
    case 7:
      // Selection changes first so that both drawing calls run with the new state.
      s.OnSelect(in.Take<std::uint8_t>() & 1, in.Take<std::uint8_t>() & 1);
      s.DrawOverlay();
      s.Draw();
      break;
    case 8: LoadFuzzedSave(s, in); break;
    default: {
      char16_t out[600];
      // The remainder by 601 lets the capacity reach both ends, 0 and the full 600 of the buffer;
      // the two numbers must change together.
      const std::size_t capacity = in.Take<std::uint16_t>() % 601;
      s.GetVariableText(kVariableKeys[in.Take<std::uint8_t>() % std::size(kVariableKeys)], out, capacity);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  // One world for the process; each input hires, runs and removes its staff.
  static object_test::StaffWorld world;
  game::SeedGameRand(1);
  object_test::Log() = object_test::StaffLog{};
  object_test::Day().posted.clear();
  // Overwrites the same keys for each input, so no text of an earlier one is left under them.
  for (const char* key : kTextKeys) object_test::Day().texts[key] = FuzzText(in);
  static bool services_set = false;
  // The functions are installed once and read g_answer when called, so changing that variable is
  // enough to give each input other answers.
  if (!services_set) {
    services_set = true;
    // Starting from the current set keeps the services that are not replaced below.
    object::StaffServices sv = object::GetStaffServices();
    // The remainder keeps the sign: an answer of 7 gives kind 3, and -1 gives kind -1.
    sv.find_best_clean = [](const float*, int* kind, bool, bool, bool) {
      *kind = g_answer % 4;
      return g_answer;
    };
    sv.find_urgent_clean = [](int* kind, bool, bool, bool) {
      *kind = g_answer % 3;
      return g_answer;
    };
    sv.find_repair = [](const float*, int mode, std::int32_t* type) {
      *type = mode;
      return g_answer;
    };
    sv.look_for_better_repair = [](const float*, std::int32_t, std::int32_t* type) {
      *type = g_answer;
      return g_answer;
    };
    sv.find_watering = [](const float*) { return g_answer; };
    sv.repair_job_type = [](std::int32_t) { return g_answer % 5; };
    sv.count_jobs = [](int) { return g_answer; };
    // The lowest bit gives 0 or 1 even for a negative answer; -1 gives 1.
    sv.assign_builder_to_nearest_job = [](std::int32_t, const float*, int, std::int32_t* type) {
      *type = g_answer & 1;
      return g_answer;
    };
    sv.claim_cleaning = [](std::int32_t) { return g_answer % 4; };
    // Keeps the low 16 bits, so screen values are never negative: 70000 becomes 4464 and -1
    // becomes 65535. The return value is true for any point.
    sv.world_to_screen = [](const float* p, int out[2]) {
      out[0] = static_cast<int>(p[0]) & 0xFFFF;
      out[1] = static_cast<int>(p[1]) & 0xFFFF;
      return true;
    };
    sv.render_scale = [] { return 2.0f; };
    object::SetStaffServices(sv);
  }
  // A home building, a guest and a bin the ids may name; beach and sea areas
  // with fuzzed tiles.
  object::Building* home = world.Build("BAR", in.Take<std::uint16_t>() % 4000, in.Take<std::uint16_t>() % 4000);
  object::Guest* guest = world.AddGuest("tourist", in.Take<std::uint16_t>() % 4000, in.Take<std::uint16_t>() % 4000);
  guest->offence_state = in.Take<std::uint8_t>() % 4;
  guest->action_state = in.Take<std::uint8_t>() % 3;
  // Two live ids, -1 and one free number; g_answer, homes and destinations draw from this table,
  // so jobs and homes often point at something real.
  const std::int32_t ids[4] = {static_cast<std::int32_t>(home->id), static_cast<std::int32_t>(guest->id), -1,
                               in.Take<std::int32_t>()};
  // One answer holds for the whole input, through the hiring and all steps.
  g_answer = ids[in.Take<std::uint8_t>() % 4];
  // Both lists go through the same steps: 0 to 2 areas each, with 0 to 3 tiles, so an empty list
  // and an area without tiles both occur.
  for (auto* areas : {&world.grid->beach_areas, &world.grid->sea_areas}) {
    areas->clear();
    for (unsigned a = in.Take<std::uint8_t>() % 3; a > 0; --a) {
      map::Area area;
      // Signed remainders put tiles between -299 and 299 on each axis, which includes places off
      // the map.
      for (unsigned t = in.Take<std::uint8_t>() % 4; t > 0; --t)
        area.tiles.emplace_back(in.Take<std::int32_t>() % 300, in.Take<std::int32_t>() % 300);
      area.x0 = in.Take<std::int32_t>();
      area.y0 = in.Take<std::int32_t>();
      area.x1 = in.Take<std::int32_t>();
      area.y1 = in.Take<std::int32_t>();
      areas->push_back(area);
    }
  }
  const std::pair<unsigned char, const char*> kinds[] = {
      {object::kBuilder, "builder"}, {object::kCleaner, "cleaner"}, {object::kLifeguard, "lifeguard"},
      {object::kMechanic, "mechanic"}, {object::kRep, "rep"},       {object::kSecurityGuard, "security"}};
  std::vector<object::Staff*> staff;
  for (const auto& [type, name] : kinds) {
    auto* s = world.Hire<object::Staff>(type, name);
    FuzzFields(*s, in);
    // Must follow FuzzFields, which fills these ids with free numbers; about half are then
    // replaced by ones from the table.
    if (in.Take<std::uint8_t>() & 1) s->home = ids[in.Take<std::uint8_t>() % 4];
    if (in.Take<std::uint8_t>() & 1) s->destination_object = ids[in.Take<std::uint8_t>() % 4];
    staff.push_back(s);
  }
  for (int i = 0; i < 64 && in.More(); ++i) {
    object::Staff& s = *staff[in.Take<std::uint8_t>() % staff.size()];
    // A fatal error ends this step alone; the member stays in the list with whatever the step had
    // changed.
    try {
      Step(s, in);
    } catch (const object_test::FatalErrorSeen&) {
    }
  }
  // The world is static, so objects left here would pile up in its manager and be seen by the next
  // input.
  for (object::Staff* s : staff) world.manager->DeleteObject(s->id);
  world.manager->DeleteObject(home->id);
  world.manager->DeleteObject(guest->id);
  world.grid->beach_areas.clear();
  world.grid->sea_areas.clear();
  return 0;
}
