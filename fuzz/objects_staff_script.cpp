// Every staff class with fuzzed saved fields, then fuzzed messages (38, 44,
// 60, 85, 86), script functions, values, variables and variable texts read
// against a fuzzed text table. Fatal errors come back as exceptions.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "objects_testsupport/staff_fixtures.h"
#include "testsupport/fuzz_input.h"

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
                                     "STAFF_JOB_TITLE",      "NO_SUCH_KEY"};
const int kMessages[] = {38, 44, 60, 85, 86};
// The value ids staff and professions write themselves (the object base's
// position and drawing values are the object model's own target's business).
const int kSetValues[] = {56, 64, 71, 113, 120, 121, 122, 128, 132, 255, 256, 257, 260, 261, 262, 263};

std::u16string FuzzText(FuzzInput& in) {
  std::u16string text;
  const unsigned n = in.Take<std::uint8_t>() % 80u + (in.Take<std::uint8_t>() & 1u ? 300u : 0u);
  for (unsigned i = 0; i < n && in.More(); ++i) text.push_back(static_cast<char16_t>(in.Take<std::uint8_t>() % 2 ? '%' : 'a' + i % 26));
  return text;
}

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
  if (auto* b = dynamic_cast<object::Builder*>(&s)) b->number = in.Take<std::int32_t>();
  if (auto* l = dynamic_cast<object::Lifeguard*>(&s)) {
    l->beach_area = in.Take<std::int32_t>();
    l->has_beach_area = in.Take<std::uint8_t>() & 1;
    l->times_path_blocked = in.Take<std::int32_t>();
    l->saving_guest = in.Take<std::int32_t>();
  }
  if (auto* r = dynamic_cast<object::Rep*>(&s)) {
    r->talking_guest = in.Take<std::int32_t>();
    r->feedback_status = in.Take<std::uint32_t>();
    r->guest_opinion_value = in.Take<std::int32_t>();
  }
  if (auto* g = dynamic_cast<object::SecurityGuard*>(&s)) {
    g->offender = in.Take<std::int32_t>();
    g->tolerance_level = in.Take<std::int32_t>();
    g->severity = in.Take<std::int32_t>();
  }
}

void Step(object::Staff& s, FuzzInput& in) {
  switch (in.Take<std::uint8_t>() % 6) {
    case 0: {
      messages::Message m;
      m.type = kMessages[in.Take<std::uint8_t>() % 5];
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
      std::memcpy(literal, &number, sizeof number);
      s.GetValue(&v, in.Take<std::uint16_t>() % 300, reinterpret_cast<long>(literal));
      break;
    }
    case 3: {
      const int id = kSetValues[in.Take<std::uint8_t>() % std::size(kSetValues)];
      s.SetValue(id, 0, in.Take<std::uint8_t>() % 5, in.Take<std::int32_t>());
      break;
    }
    case 4: {
      const std::int32_t value = in.Take<std::int32_t>();
      s.SetVariable(in.Take<std::uint8_t>() % 2 ? "STAFF_WAGES" : "SECURITY_HARSHNESS", &value);
      break;
    }
    default: {
      char16_t out[600];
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
  for (const char* key : kTextKeys) object_test::Day().texts[key] = FuzzText(in);
  const std::pair<unsigned char, const char*> kinds[] = {
      {object::kBuilder, "builder"}, {object::kCleaner, "cleaner"}, {object::kLifeguard, "lifeguard"},
      {object::kMechanic, "mechanic"}, {object::kRep, "rep"},       {object::kSecurityGuard, "security"}};
  std::vector<object::Staff*> staff;
  for (const auto& [type, name] : kinds) {
    auto* s = world.Hire<object::Staff>(type, name);
    FuzzFields(*s, in);
    staff.push_back(s);
  }
  for (int i = 0; i < 64 && in.More(); ++i) {
    object::Staff& s = *staff[in.Take<std::uint8_t>() % staff.size()];
    try {
      Step(s, in);
    } catch (const object_test::FatalErrorSeen&) {
    }
  }
  for (object::Staff* s : staff) world.manager->DeleteObject(s->id);
  return 0;
}
