#pragma once
// The writers of one object's snapshot entries: the kind fields, one writer
// per kind beside the kind, and the staff group with the staff kinds. Each
// takes the object that the type byte names and writes nothing when the
// object's class is another.
#include "commands/world_snapshot.h"

namespace vux::object { class Base; }

namespace vux::world_snapshot::detail {

using ObjectWriter = void (*)(WorldSnapshot& snapshot, const object::Base& object);

void WriteSceneryFields(WorldSnapshot& snapshot, const object::Base& object);
void WriteBuildingFields(WorldSnapshot& snapshot, const object::Base& object);
void WriteGuestFields(WorldSnapshot& snapshot, const object::Base& object);
void WriteVehicleFields(WorldSnapshot& snapshot, const object::Base& object);
void WriteTableFields(WorldSnapshot& snapshot, const object::Base& object);
void WriteSharkFields(WorldSnapshot& snapshot, const object::Base& object);
void WriteLifeguardFields(WorldSnapshot& snapshot, const object::Base& object);
void WriteRepFields(WorldSnapshot& snapshot, const object::Base& object);
void WriteBuilderFields(WorldSnapshot& snapshot, const object::Base& object);
void WriteCleanerFields(WorldSnapshot& snapshot, const object::Base& object);
void WriteSecurityFields(WorldSnapshot& snapshot, const object::Base& object);
void WriteStaffGroup(WorldSnapshot& snapshot, const object::Base& object);

}  // namespace vux::world_snapshot::detail
