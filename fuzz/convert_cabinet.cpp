// InstallShield cabinet reader: the input is a 2-byte little-endian header
// length, the header "data1.hdr", and the rest as the volume "data1.cab".
// Every listed path is '/'-separated without doubled separators, an entry
// says it is safe exactly when the path stays inside a directory, an unsafe
// entry is never found or extracted, and every extraction that succeeds
// matches its listed size and digest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/byte_source.h"
#include "convert/cabinet.h"

namespace {

bool Safe(const std::string& path) {
  if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos ||
      path.find('\0') != std::string::npos) {
    return false;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string component = path.substr(start, slash - start);
    if (component.empty() || component == "." || component == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vux::convert;
  if (size < 2) return 0;
  const std::size_t header_size = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
  MemorySource source;
  source.Add("CD/data1.hdr", std::vector<std::uint8_t>(data + 2, data + 2 + header_size));
  source.Add("CD/DATA1.CAB", std::vector<std::uint8_t>(data + 2 + header_size, data + size));

  std::string error;
  std::optional<Cabinet> cabinet = Cabinet::Open(source, "CD/data1.hdr", error);
  if (!cabinet) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  std::size_t tried = 0;
  for (const CabinetFile& file : cabinet->files) {
    if (file.path.find('\\') != std::string::npos || file.path.find("//") != std::string::npos) __builtin_trap();
    if (file.HasSafePath() != Safe(file.path)) __builtin_trap();
    if (++tried > 32) break;
    if (!file.HasSafePath()) {
      const std::string refused = "unsafe path in the cabinet: " + file.path;
      bool sunk = false;
      if (cabinet->Extract(file, [&](std::span<const std::uint8_t>) { return sunk = true; }, error) || sunk ||
          error != refused) {
        __builtin_trap();
      }
      std::vector<std::uint8_t> bytes;
      if (cabinet->ExtractToMemory(file, bytes, error, 1 << 20) || error != refused) __builtin_trap();
      if (cabinet->Find(file.path, error) != nullptr) __builtin_trap();
      continue;
    }
    error.clear();
    const CabinetFile* found = cabinet->Find(file.path, error);
    if (found == nullptr && error.empty()) __builtin_trap();
    std::vector<std::uint8_t> bytes;
    error.clear();
    if (cabinet->ExtractToMemory(file, bytes, error, 1 << 20)) {
      if (bytes.size() != file.expanded_size || Md5Of(bytes) != file.md5) __builtin_trap();
    } else if (error.empty()) {
      __builtin_trap();
    }
    // A sink that stops early must end the extraction with a message.
    int pieces = 0;
    if (cabinet->Extract(file, [&](std::span<const std::uint8_t>) { return ++pieces < 2; }, error) && pieces >= 2) {
      __builtin_trap();
    }
  }
  return 0;
}
