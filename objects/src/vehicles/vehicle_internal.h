#pragma once
// Pieces of the vehicle shared by its state, turning and drawing files.
#include <cstdint>

#include "objects/vehicle.h"

namespace vux::object::vehicle_detail {

// Order T to a point: {own id to own id, type T, flags = x, data = y}.
void Order(Vehicle& v, std::int32_t type, float x, float y);
// Rider n aboard (0 driver, 1 passenger), null when not aboard or gone.
Base* Rider(const Vehicle& v, std::int32_t n);
// The way point, or the origin for an index past the stops.
Point3 WayPoint(const Vehicle& v, std::uint32_t index);
bool IsHire(const Vehicle& v);  // not ferry or coach
bool IsRacer(const Vehicle& v);  // jet ski or speedboat
void SetBuildingBit(std::uint32_t column, std::uint32_t row, bool on);
void SetDockMarks(Vehicle& v, bool on);
void SetLaneCells(Vehicle& v, bool depart, bool on);
void MarkFishingGrid(Vehicle& v, bool on);
void SetRoamPointFromRoute(Vehicle& v);
// The tile of a world point.
void TileOf(float x, float y, std::uint32_t out[2]);
void TeleportAboard(Vehicle& v, bool turn);
void AdvanceWayPoint(Vehicle& v);
// The coach plays its doors (once) and departs after them.
void PlayDoorsThenDepart(Vehicle& v);

}  // namespace vux::object::vehicle_detail
