#include "pack_file.h"

#include <cstdio>
#include <memory>

namespace vux::pack_file {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

template <typename Buffer>
bool ReadAll(const std::filesystem::path& path, Buffer& out) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  Buffer data;
  char chunk[65536];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    data.insert(data.end(), chunk, chunk + n);
    if (n < sizeof chunk) break;
  }
  // A directory opens but cannot be read.
  if (std::ferror(file.get())) return false;
  out = std::move(data);
  return true;
}

bool IsPathChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-'; }

}  // namespace

bool ReadBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) { return ReadAll(path, bytes); }

bool ReadText(const std::filesystem::path& path, std::string& text) { return ReadAll(path, text); }

bool IsKey(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

bool IsPackPath(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = text.find('/', start);
    const std::string_view part = text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      if (!IsPathChar(c)) return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string CannotOpen(const std::filesystem::path& path) {
  return path.string() + ": cannot open (Import the game data again)";
}

}  // namespace vux::pack_file
