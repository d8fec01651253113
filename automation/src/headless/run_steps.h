#pragma once
// Steps that the headless replay run and the bot run share.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vux::game {
class Game;
}

namespace vux::test::run_steps {

inline constexpr int kPassed = 0;
inline constexpr int kSetUpFailed = 5;
inline constexpr int kCheckFailed = 6;

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point start);

// The run path of the start-up configuration, as a path and in UTF-8.
std::filesystem::path RunPath();
std::string RunPathText();
// The whole file as raw bytes, or nothing (with the reason in `error`) when
// it cannot be read, is not a regular file or is larger than a document may be.
std::optional<std::string> ReadRawFile(const std::filesystem::path& path, std::string* error = nullptr);

// "FAILED cannot read the <what> file <path>[: <reason>]" without a message,
// else "FAILED <what> <path>: <message>".
void PrintFailure(const char* what, const std::string& path, const std::string& message = {},
                  const std::string& reason = {});

// The run path's file read whole and parsed by `read(text, &error)`; nothing
// when it fails, after "FAILED cannot read the <what> file <path>: <reason>"
// or "FAILED <label> <path>: <message>".
template <typename Read>
auto ReadRunFile(const char* what, const char* label, Read read)
    -> decltype(read(std::string_view(), static_cast<std::string*>(nullptr))) {
  std::string refused;
  const std::optional<std::string> text = ReadRawFile(RunPath(), &refused);
  if (!text) {
    PrintFailure(what, RunPathText(), {}, refused);
    return std::nullopt;
  }
  std::string error;
  auto parsed = read(*text, &error);
  if (!parsed) PrintFailure(label, RunPathText(), error);
  return parsed;
}

// Updates until the world settles, at most 10000 frames; prints "FAILED the
// <what> did not settle after 10000 frames" and returns false when it does not.
bool Settle(game::Game& game, int& frames, const char* what = "world");
// One update that must move the in-world command loop from `tick` to
// tick + 1; otherwise prints "FAILED tick ... left gameplay ..." and returns false.
bool AdvanceTick(game::Game& game, std::uint32_t& tick);

}  // namespace vux::test::run_steps
