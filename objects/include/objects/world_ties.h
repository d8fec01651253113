#pragma once
// Objects made only to check a saved record (a load's phase one) are copies,
// not part of the running game: their end must not reach into it. A table's
// end marks its waiter for removal and a boat's end clears its dock or
// fishing marks on the map, which would hit the running game's waiter (or
// whatever object has that id there) and the running game's map.
#include "objects/object.h"

namespace vux::object {

// Cuts those ties of `object` before it is destroyed: its end then leaves
// every other object and the map as they are.
void CutWorldTies(Base& object);

}  // namespace vux::object
