#pragma once
// The bot run's tuning tables: the guests' opinion tracker, run every tick,
// and the model tables printed with each sample line. Both only while
// VUX_BOT_OPINIONS is set; what they remember lasts for the process.
#include <string>

namespace vux::object {
class Guest;
struct Manager;
}  // namespace vux::object
namespace vux::text {
struct Table;
}
namespace vux::world {
struct World;
}

namespace vux::test::bot_tables {

// VUX_BOT_OPINIONS, read the first time it is asked for.
bool OpinionsWanted();

// The count key of a variety drop: "<desire>@<building>[/queue]:<text>",
// the desire "NONE" outside the 26 slots, the building "-" when the guest's
// target is no building with a definition, the text key without its trailing
// digits and '_' ("?" when the text id names no entry or there is no table).
std::string VarietyDropKey(const object::Guest& guest, const object::Manager& manager, const text::Table* texts,
                           bool crowd_dropped);

// The tracker's step over every guest of the world's list.
void TrackOpinions(const world::World& world);

// The tables that follow a sample line (at least one guest needed).
void PrintModelTables(const world::World& world);

}  // namespace vux::test::bot_tables
