#pragma once
// The field tables of the World's saved records (see content/save_fields.h):
// the "world", "player" and "view" members and the sections of "managers"
// that belong to the world services. Each function walks its record's
// members in document order; the save's writers, readers and checks and the
// snapshot emitters walk the same tables.
//
// A reader fills the record it is given: lists are emptied and rebuilt from
// the document, missing members read as zero. Refusals of a table itself
// (ranges, list lengths) leave the field as it was.
#include <cstdint>
#include <vector>

#include "content/save_fields.h"

namespace vux::world { struct World; }
namespace vux::player { struct Player; }
namespace vux::ui { struct MapView; }
namespace vux::ferry { struct Manager; struct Boat; }
namespace vux::disaster { struct Manager; }
namespace vux::weather { struct Weather; }
namespace vux::repair { struct Manager; }
namespace vux::cleaning { struct Manager; }
namespace vux::messages { struct Handler; }
namespace vux::feedback { struct Manager; }
namespace vux::construction { struct Manager; struct Job; }

namespace vux::world {

// The world script's states a save may name, and the speed levels.
inline constexpr world_save::IntRange kSavedScriptStates{0, 9};
inline constexpr world_save::IntRange kSpeedLevels{0, 2};
inline constexpr std::size_t kSavedAvailableBuildings = 128;

// "world": the World's members, then "script_state" (`script_state`, which is
// no World field: the world script's current state). The boat list and count
// are not saved.
void WorldSaveFields(World& world, std::int32_t& script_state, world_save::FieldVisitor& v);
// "player": "name" (at most 64 units) and "cash".
void PlayerSaveFields(player::Player& player, world_save::FieldVisitor& v);
// "view": the camera, its smooth scroll and the block-rebuild queue, which
// travels in `queue` (front first) rather than in the view.
void ViewSaveFields(ui::MapView& view, std::vector<std::int32_t>& queue, world_save::FieldVisitor& v);

}  // namespace vux::world

namespace vux::ferry {
// "FerryManager": the boats, the day cursor as "next_boat", the performance
// boats and the departures.
void FerrySaveFields(Manager& manager, world_save::FieldVisitor& v);
void BoatSaveFields(Boat& boat, world_save::FieldVisitor& v);
}  // namespace vux::ferry

namespace vux::disaster {
// "EventManager": the cursor, the counts, the running events and the offsets
// (the event table comes again from the scenario and is not saved).
void EventsSaveFields(Manager& manager, world_save::FieldVisitor& v);
}  // namespace vux::disaster

namespace vux::weather {
// "Weather": every saved field, "lightning_lightmap" telling whether a
// lightning light map exists (`has_lightmap`: the weather's when writing, the
// document's when reading). The schedule is not saved.
void WeatherSaveFields(Weather& weather, std::uint8_t& has_lightmap, world_save::FieldVisitor& v);
}  // namespace vux::weather

namespace vux::repair {
void RepairSaveFields(Manager& manager, world_save::FieldVisitor& v);
}  // namespace vux::repair

namespace vux::cleaning {
void CleaningSaveFields(Manager& manager, world_save::FieldVisitor& v);
}  // namespace vux::cleaning

namespace vux::messages {
// "MessageHandler": the messages waiting for their time ("delayed").
void MessagesSaveFields(Handler& handler, world_save::FieldVisitor& v);
}  // namespace vux::messages

namespace vux::feedback {
// "FeedbackManager": pending and shown messages, the staff masks, the
// suppressed types. A wide text is kept to 511 units, a text key to 127 bytes.
void FeedbackSaveFields(Manager& manager, world_save::FieldVisitor& v);
}  // namespace vux::feedback

namespace vux::construction {
// "ConstructionManager": the jobs, the count, then the roster under
// "builders" (refused past 50 entries: "builders: <n> over 50").
void ConstructionSaveFields(Manager& manager, world_save::FieldVisitor& v);
// The work-point owners of one job record, which the writer adds to every
// job once the section is written and the load applies after the section.
void WorkPointOwnerFields(Job& job, world_save::FieldVisitor& v);
}  // namespace vux::construction
