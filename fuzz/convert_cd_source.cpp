// CD source over an untrusted cabinet: the input is a 2-byte little-endian
// header length, the header "data1.hdr", one byte choosing the memory cap,
// and the rest as the volume "data1.cab". Every listed file must answer its
// size, and reads inside it must succeed or fail without leaving a trace,
// whether they go through memory or the spool.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/byte_source.h"
#include "convert/cd_source.h"
#include "convert/identify.h"
#include "convert/spool.h"

namespace {

using namespace vux::convert;

void Walk(const ByteSource& cd, const std::string& dir, int depth, int& files) {
  std::optional<std::vector<DirEntry>> entries = cd.List(dir);
  if (!entries || depth > 8) return;
  for (const DirEntry& entry : *entries) {
    if (++files > 64) return;
    const std::string path = dir.empty() ? entry.name : dir + "/" + entry.name;
    if (entry.is_directory) {
      Walk(cd, path, depth + 1, files);
      continue;
    }
    std::optional<std::uint64_t> size = cd.Size(path);
    if (!size) __builtin_trap();
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(*size, 64));
    std::vector<std::uint8_t> first(length);
    std::vector<std::uint8_t> again(length);
    const bool read = cd.Read(path, *size - length, first);
    if (read && (!cd.Read(path, *size - length, again) || first != again)) __builtin_trap();
    std::vector<std::uint8_t> past(1);
    if (cd.Read(path, *size, past)) __builtin_trap();
    (void)IdentifyData(first);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t header_size = std::min<std::size_t>(data[0] | data[1] << 8, size - 3);
  MemorySource root;
  root.Add("data1.hdr", std::vector<std::uint8_t>(data + 2, data + 2 + header_size));
  const std::uint64_t cap = std::uint64_t{data[2 + header_size]} * 16;
  root.Add("data1.cab", std::vector<std::uint8_t>(data + 3 + header_size, data + size));
  root.Add("Mirtavale.exe", std::vector<std::uint8_t>(data, data + std::min<std::size_t>(size, 32)));
  if (!IsCdRoot(root)) __builtin_trap();

  std::unique_ptr<Spool> spool = OpenMemorySpool();
  std::string error;
  std::unique_ptr<ByteSource> cd = OpenCdSource(root, *spool, error, {cap, false});
  if (!cd) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  int files = 0;
  Walk(*cd, "", 0, files);
  return 0;
}
