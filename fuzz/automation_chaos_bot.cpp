// Fuzzes the chaos bot and the four tricky probes: world views and the live
// questions' answers come from the input, a few thinks each. Every command
// they append must format and parse back to the same text, and every probe
// line must name its probe.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/chaos.h"
#include "commands/command_text.h"
#include "testsupport/fuzz_input.h"

namespace {

using vux::testsupport::FuzzInput;

// Feeds made-up world views to one chaos bot and four probes, and checks the commands and lines
// they produce. A single input cursor supplies the bot's seed, each view and each answer to a live
// question, so the number of questions asked decides where the next view starts reading. The bot
// and the probes live through all the thinks of an input, so state they keep meets views that need
// not follow from one another.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Pairs differing only in case, an empty key, one with a blank and one of punctuation put strain
// on key matching and on the command text round trip.
constexpr std::array<std::string_view, 12> kKeys = {"hotel", "HOTEL", "accomblk", "ACCOMBLK", "fountain04", "FOUNTAIN04",
                                                    "bar",   "",      "a b",      "%=",       "none",       "pub"};

std::string Key(FuzzInput& in) { return std::string(kKeys[in.Take<std::uint8_t>() % kKeys.size()]); }

std::vector<std::string> Keys(FuzzInput& in) {
  std::vector<std::string> keys(in.Take<std::uint8_t>() % 4);
  for (std::string& key : keys) key = Key(in);
  return keys;
}

// Answers from the input; no once it runs out.
class FuzzQueries final : public vux::bot::Queries {
 public:
  explicit FuzzQueries(FuzzInput& in) : in_(in) {}
  bool CanPlaceBuilding(std::string_view, int, int, int) const override { return Answer(); }
  bool CanPlaceScenery(std::string_view, int, int, int) const override { return Answer(); }
  int BeachAreaOf(int, int) const override { return in_.Take<std::int8_t>(); }

 private:
  // More is tested first because a byte of 0 would count as a yes. Multiples of 16 say yes, so 16
  // byte values in 256 do.
  bool Answer() const { return in_.More() && in_.Take<std::uint8_t>() % 16 == 0; }
  // A reference, so the const questions can still move the shared cursor; the input must outlive
  // this object.
  FuzzInput& in_;
};

vux::bot::WorldView View(FuzzInput& in) {
  vux::bot::WorldView view;
  view.tick = in.Take<std::uint32_t>();
  view.day = in.Take<std::int32_t>();
  view.hour = in.Take<float>();
  view.cash = in.Take<float>();
  view.income = in.Take<float>();
  view.guests = in.Take<std::int32_t>();
  view.paused = in.Take<std::uint8_t>() & 1;
  // Small maps keep the probes' row-by-row scans short; negative sizes stay possible.
  view.map_width = in.Take<std::int8_t>() % 24;
  // The remainder keeps the byte's sign, so a size lies between -23 and 23: 100 gives 4, -128
  // gives -8.
  view.map_height = in.Take<std::int8_t>() % 24;
  view.buildings.resize(in.Take<std::uint8_t>() % 6);
  for (auto& object : view.buildings) {
    object.id = in.Take<std::int32_t>();
    object.key = Key(in);
    object.x = in.Take<std::int32_t>();
    object.y = in.Take<std::int32_t>();
    // One byte sets three independent flags, so contradictory mixes occur: 6 gives a demolishing,
    // closed object that is not a building.
    const auto flags = in.Take<std::uint8_t>();
    object.building = flags & 1;
    object.demolishing = flags & 2;
    object.closed = flags & 4;
    object.guests = in.Take<std::int32_t>();
  }
  view.types.resize(in.Take<std::uint8_t>() % 5);
  for (auto& type : view.types) {
    type.key = Key(in);
    type.cost = in.Take<std::int32_t>();
    type.max_instances = in.Take<std::int8_t>();
    const auto flags = in.Take<std::uint8_t>();
    type.allowed = flags & 1;
    type.locked = flags & 2;
    type.requires_key = Key(in);
  }
  for (auto& list : view.staff) {
    list.resize(in.Take<std::uint8_t>() % 3);
    for (auto& id : list) id = in.Take<std::int32_t>();
  }
  view.scenery = Keys(in);
  view.paths = Keys(in);
  view.beers = Keys(in);
  view.events = Keys(in);
  return view;
}

// Formats, parses and formats again. The index comparison also catches text that comes back as
// another kind of command, and a failed parse stops the check before the result is used.
void CheckCommands(const std::vector<vux::command::Command>& commands) {
  for (const auto& command : commands) {
    const std::string text = vux::command::Format(command);
    std::string error;
    const auto back = vux::command::Parse(text, &error);
    Check(back.has_value() && back->index() == command.index() && vux::command::Format(*back) == text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const FuzzQueries queries(in);
  vux::chaos::ChaosBot bot(in.Take<std::uint32_t>());
  std::vector<std::unique_ptr<vux::chaos::TrickyProbe>> probes;
  for (const char* family : {"accommodation-asleep", "accommodation-away", "construction", "scenery-sale"}) {
    probes.push_back(vux::chaos::MakeTrickyProbe(family));
    Check(probes.back() != nullptr && probes.back()->ThinkInterval() == vux::chaos::kChaosThinkInterval);
  }
  // One view serves the bot and all four probes. The cap of 16 bounds the work on long inputs.
  for (int think = 0; think < 16 && in.More(); ++think) {
    const vux::bot::WorldView view = View(in);
    std::vector<vux::command::Command> commands;
    bot.Think(view, queries, commands);
    Check(!commands.empty() && commands.size() <= 4);
    CheckCommands(commands);
    for (auto& probe : probes) {
      // The vector is shared, so it is emptied to check each probe's commands apart from the
      // bot's. Unlike the bot, a probe may add none.
      commands.clear();
      probe->Think(view, queries, commands);
      CheckCommands(commands);
      for (const std::string& line : probe->lines) Check(line.rfind("tricky-", 0) == 0);
      probe->lines.clear();
    }
  }
  return 0;
}
