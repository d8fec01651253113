#pragma once
// How a reader of outside data (the pack, the mod layer, saves, settings)
// says what is wrong with a file: one helper per kind of failure, each naming
// the file first, so that no message hides the file or repeats it.
#include <filesystem>
#include <string>
#include <string_view>

namespace vux::file_message {

// "<path>: cannot open (<reason>)"; the reason is the system's (strerror) or
// the reader's own ("not a regular file", "larger than <n> bytes").
std::string CannotOpen(const std::filesystem::path& path, std::string_view reason);

// "<path>: cannot read (<reason>)": the file opened, but reading it failed.
std::string CannotRead(const std::filesystem::path& path, std::string_view reason);

// "<path>: invalid JSON (<detail>)", the detail saying where the text goes
// wrong ("line <n>, column <n>: <what>").
std::string InvalidJson(const std::filesystem::path& path, std::string_view detail);

// A schema error of the document: the validator's line "<pointer>: <message>"
// becomes "<path>: <pointer>: <message>", and "<path>: <message>" when the
// pointer is empty (the whole document).
std::string Schema(const std::filesystem::path& path, std::string_view error_line);

// "<path>: <what>": a value the format allows but the reader cannot use.
std::string Value(const std::filesystem::path& path, std::string_view what);

// "<path>, line <n>: <what>": an error at a line of a text file.
std::string AtLine(const std::filesystem::path& path, int line, std::string_view what);

// For damage a reader passes over (the game goes on without the file, or
// with a default in place of the bad value): logs one line "damaged file
// passed over: <message>" and prints the same line to standard error, so that
// the player learns of it. `message` names the file (one of the texts above).
// Each distinct message is reported once per process.
void ReportPassedOver(std::string_view message);

}  // namespace vux::file_message
