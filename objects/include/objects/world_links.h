#pragma once
// Fills the World's object links (world/world_links.h) with the object
// manager's answers, and the object services' clock with the current World's.
// The object classes replace single entries afterwards (their set-up and the
// fields the World reads); entries no class fills yet stay empty. Call once
// at start-up, before a World is created.
namespace vux::object {

void LinkWorld();

}  // namespace vux::object
