// Text variables on arbitrary keys against an environment whose texts (used
// as formats), numbers and counts come from the input: the output is always
// terminated within the record, whatever a pack text's conversions ask for.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/gui_variable.h"
#include "gui_testsupport/variable_envs.h"

namespace {

// Every text key answers one of the input's texts, picked by the key's bytes.
class FuzzTextEnv : public vux::gui_test::TextVariableEnv {
 public:
  // The hash is h * 31 + byte, so a key gets the same text each time it is asked for within a run:
  // "AB" hashes to 65 * 31 + 66 = 2081, which picks index 2 of 3 texts. A null key hashes to 0 and
  // gets the first text. The pointer holds only while texts is left unchanged.
  const char16_t* Text(const char* key) const override {
    if (texts.empty()) return u"";
    std::size_t h = 0;
    for (const char* p = key; p && *p; ++p) h = h * 31 + static_cast<unsigned char>(*p);
    return texts[h % texts.size()].c_str();
  }
  std::vector<std::u16string> texts;
};

std::u16string TakeText(FuzzedDataProvider& in) {
  const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 1400);
  std::u16string text;
  // The check on the remaining bytes matters: an exhausted provider keeps answering 0, which would
  // pad the text with percent signs up to its drawn length.
  for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
    const auto pick = in.ConsumeIntegral<std::uint8_t>();
    // Mostly format characters, so conversions are common.
    static const char16_t kFormatUnits[] = u"%%%%dsfc.0123456789*-+ #lhI64npxXeEgG";
    // Of the 256 picks, 200 index the table's 37 units; the - 1 leaves out its terminator. A pick
    // of 41 gives 41 % 37 = 4, the d. The other picks take a raw unit, made odd by | 1 so that it
    // cannot be 0 and end the text early.
    text.push_back(pick < 200 ? kFormatUnits[pick % (sizeof kFormatUnits / 2 - 1)]
                              : static_cast<char16_t>(in.ConsumeIntegral<std::uint16_t>() | 1u));
  }
  return text;
}

float TakeFloat(FuzzedDataProvider& in) { return in.ConsumeFloatingPoint<float>(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  FuzzTextEnv env;
  const int text_count = in.ConsumeIntegralInRange<int>(0, 6);
  for (int i = 0; i < text_count; ++i) env.texts.push_back(TakeText(in));
  env.cash = TakeFloat(in);
  env.day_time = TakeFloat(in);
  env.day = in.ConsumeIntegral<int32_t>();
  env.guests = in.ConsumeIntegral<int32_t>();
  env.power_output = TakeFloat(in);
  env.power_use = TakeFloat(in);
  for (auto& figure : env.flow) figure[0] = in.ConsumeIntegral<int32_t>(), figure[1] = in.ConsumeIntegral<int32_t>();
  for (int32_t f = 0; f < 15; ++f) env.money[f] = TakeFloat(in);
  for (int32_t f = 0; f < 10; ++f) env.statistics[f] = in.ConsumeIntegral<int32_t>();
  // Any int, while the keys and states below have four entries, so the count may be negative or
  // far past them.
  env.objective_count = in.ConsumeIntegral<int32_t>();
  env.objective_keys = {"A", "B", "C", "D"};
  env.objective_status = {in.ConsumeIntegral<int32_t>(), 1, 2, 1};
  const int boats = in.ConsumeIntegralInRange<int>(0, 300);
  for (int i = 0; i < boats; ++i) env.boats_today.push_back(in.ConsumeFloatingPoint<double>());
  env.next_boat_today = in.ConsumeFloatingPoint<double>();
  env.next_boat_any = in.ConsumeFloatingPoint<double>();
  env.next_boat_day = in.ConsumeIntegral<uint32_t>();
  env.buildings.resize(in.ConsumeIntegralInRange<std::size_t>(0, 3));
  for (auto& b : env.buildings) {
    b.key = in.ConsumeRandomLengthString(200);
    b.prerequisite = in.ConsumeRandomLengthString(20);
    b.hours = in.ConsumeRandomLengthString(10);
    b.cost = in.ConsumeIntegral<int32_t>();
    b.power = in.ConsumeIntegral<int32_t>();
    b.staff_capacity = in.ConsumeIntegral<int32_t>();
    const int slots = in.ConsumeIntegralInRange<int>(0, 8);
    for (int s = 0; s < slots; ++s) b.commodities.push_back({TakeFloat(in), TakeFloat(in)});
  }
  // Drawn apart from the list's size of 0 to 3, so it may be -1 or lie past the end; 3 always
  // does.
  env.selected_building = in.ConsumeIntegralInRange<int32_t>(-1, 3);
  env.staff_filter = in.ConsumeIntegral<int32_t>();
  env.current_scenario = in.ConsumeIntegral<int32_t>();
  env.sandbox = in.ConsumeBool();
  env.has_provider = in.ConsumeBool();
  env.char_width = in.ConsumeIntegral<int32_t>();

  const std::string key = in.ConsumeBool()
                              ? std::string(vux::gui_variable::HandledKey(
                                    in.ConsumeIntegralInRange<int>(0, vux::gui_variable::HandledKeyCount() - 1)))
                              : in.ConsumeRandomLengthString(64);
  // Stored under the exact key evaluated below, so this has to wait until the key is known.
  if (env.has_provider) env.provider_texts[key] = TakeText(in);
  vux::gui_variable::Output out;
  // The non-zero fill keeps a record that Evaluate left unterminated from passing on zeros that
  // were there before.
  for (char16_t& unit : out.text) unit = u'#';
  vux::gui_variable::Evaluate(key.c_str(), env, 0, out);
  bool terminated = false;
  for (char16_t unit : out.text) terminated = terminated || unit == 0;
  if (!terminated) std::abort();
  return 0;
}
