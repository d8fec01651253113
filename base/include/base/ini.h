#pragma once
// INI files ("zandrovia.ini", "Mirtavale.ini"): reads parse the whole file
// afresh; writes edit the text in place so comments and layout survive.
// Sections and keys are compared without ASCII case and surrounding blanks.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vux::ini {

// The value of `key` in the first section named `section` (blanks trimmed,
// one pair of matching quotes removed); nothing when missing.
std::optional<std::string> Find(std::string_view text, std::string_view section,
                                std::string_view key);
// The text with the key set to `value` (inserted unchanged).
std::string Set(std::string_view text, std::string_view section, std::string_view key,
                std::string_view value);

// The found value, else the fallback without trailing blanks; cut to
// capacity - 1 characters.
std::string ReadString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::string_view fallback, unsigned long capacity);
// The value as a decimal or 0x-hexadecimal integer; the fallback when the file,
// section or key is missing or the value is empty.
int ReadInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
            int fallback);
// Reads the file (missing counts as empty), applies Set and replaces the file
// atomically (temporary file in the same directory, then rename). True on success;
// on failure the old file is left untouched and the reason is logged.
bool WriteString(const std::filesystem::path& file, std::string_view section,
                 std::string_view key, std::string_view value);
// The same, with the reason in `error` on failure ("cannot read <file>" or
// os::WriteFileAtomically's message, which tells a full disk apart); nothing
// is logged.
bool WriteString(const std::filesystem::path& file, std::string_view section,
                 std::string_view key, std::string_view value, std::string& error);

}  // namespace vux::ini
