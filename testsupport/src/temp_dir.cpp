/*
 * Gives a test its own scratch directory and moves fixture bytes to and from disk. The TempDir
 * constructor creates the directory, Write fills it through WriteFile, and the destructor removes
 * the tree. The vector forms of reading and writing go through the string forms, which raise the
 * errors. The PutLE functions only edit a buffer in memory.
 */
#include "testsupport/temp_dir.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace vux::testsupport {

namespace fs = std::filesystem;

void PreferMemoryTempDirectory() {
  std::error_code ec;
  // Affects only directories created afterwards, as the constructor asks for the temporary path
  // each time. A TMPDIR set to an empty string counts as set.
  if (std::getenv("TMPDIR") == nullptr && fs::is_directory("/dev/shm", ec)) ::setenv("TMPDIR", "/dev/shm", 0);
}

TempDir::TempDir() {
  // Shared by all objects of the process, so two of them never try the same number until it wraps;
  // the process id and random part separate runs.
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() /
                         ("vux-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                          std::to_string(rd() & 0xffffff));
    std::error_code ec;
    // Also false when the directory already exists, so the destructor never deletes one that this
    // object did not make.
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary test directory");
}

TempDir::~TempDir() {
  // With an error code a failed removal is ignored instead of throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path TempDir::Write(const fs::path& relative, std::string_view bytes) const {
  // `relative` must not be absolute, or the join would drop path_.
  fs::path file = path_ / relative;
  WriteFile(file, bytes);
  return file;
}

fs::path TempDir::Write(const fs::path& relative, const std::vector<std::uint8_t>& bytes) const {
  fs::path file = path_ / relative;
  WriteFile(file, bytes);
  return file;
}

void WriteFile(const fs::path& file, std::string_view bytes) {
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this one test covers both steps.
  if (!out) throw std::runtime_error("cannot write fixture file " + file.string());
}

void WriteFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  WriteFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> ReadFileBytes(const fs::path& file) {
  std::string s = ReadFile(file);
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  out.reserve(values.size());
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

namespace {
void PutLE(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int size) {
  // Growth fills any gap with zeros: 4 bytes at 6 in a 2-byte buffer make it 10 long, with 2 to 5
  // zero.
  if (bytes.size() < at + size) bytes.resize(at + size);
  // Lowest byte first, higher bits dropped: 0x12345 in 2 bytes is stored as 45 23.
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
}  // namespace

void PutLE16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) { PutLE(bytes, at, value, 2); }
void PutLE32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) { PutLE(bytes, at, value, 4); }
void PutLE64(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value) { PutLE(bytes, at, value, 8); }

}  // namespace vux::testsupport
