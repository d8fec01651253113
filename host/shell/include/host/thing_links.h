#pragma once
// Puts the running game's answers into the scenery's, vehicles' and sharks'
// service record.
namespace vux::host {

// Fills the things' script programs (the world script host's), their sounds
// at a world point, the player's cash a removed item refunds, and a guest's
// action state that seats and tables read and set. Every entry looks its
// subject up when called and does nothing without it. Call before the first
// World is made.
void InstallThingLinks();

}  // namespace vux::host
