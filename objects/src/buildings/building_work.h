#pragma once
// Shared steps of a working building: place requests, the closing notice,
// wear and breakdown, the World's services it calls and the lists it keeps.
#include <cstdint>

#include "objects/building.h"

namespace vux::world { struct World; }

namespace vux::object::building_detail {

// Members in the staff list (male + female, at most 10).
int StaffCount(const Building& b);
// A builder's crew number; -1 for anything else.
std::int32_t BuilderNumberOf(const Base* o);
// A place request to the World: key cut to 63 characters, position, owner
// and the further integer.
void RequestPlace(int type, const char* key, const float xyz[3], std::int32_t owner, std::int32_t extra);
// Message 45 to every staff member of types 6 to 12 and every guest.
void SendClosingNotice(Building& b);
// Closed for power: open_status 1, people hidden, queue cleared, notice sent.
void CloseForPower(Building& b);
// A fault: the day and hour recorded and `faults` + 1.
void RecordFault(Building& b);
// Broken: state 3, queue cleared for a breakdown, people hidden, feedback
// "FEEDBACK_BUILDING_BROKEN" and one repair job unless one was called.
void Break(Building& b);
void QueueRepairJob(Building& b, std::int32_t type);
void AddFeedback(Building& b, const char* key);
world::World* CurrentWorld();
// A lifeguard post's sign: animation 1 while its sea area is closed, else 0.
void ShowSeaFlag(Building& b);
std::int32_t GameDay();
bool WorldStartingUp();
std::int32_t BuildJobState(const Building& b);  // bit 0 building, bit 1 demolishing

}  // namespace vux::object::building_detail
