#pragma once
// The places and claims of buildings and scenery that the World's jobs and
// the movers read: serve, queue-tail, entrance and walk points, the approach
// point of an item, the claim flags of a prop, the weather state and a
// guest's name. Part of LinkWorld.
namespace vux::object {

void LinkWorldPlaces();

}  // namespace vux::object
