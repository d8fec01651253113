#pragma once
// Shared by the events manager's source files.
namespace vux::disaster::detail {

// The driver of "events.manager-update": a burst of every event kind around
// one day, then the scripted timetable put back and compared.
void DriveBurst(int count);

}  // namespace vux::disaster::detail
