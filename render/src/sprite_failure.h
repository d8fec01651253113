#pragma once
// The sprite bank and the animation loader end the process themselves: a
// pack whose sprites do not load cannot run a single frame.
namespace vux::ui {

// Log "FatalError: sprite bank: <message>" / "FatalError: sprite animation:
// <message>" and exit with 1 at once.
[[noreturn]] void BankFailure(const char* message);
[[noreturn]] void AnimationFailure(const char* message);

}  // namespace vux::ui
