#pragma once
// The World's links to the input, cursor, renderer, player's options and GUI.
namespace vux::game {
void InstallWorldGuiLinks();
}  // namespace vux::game
