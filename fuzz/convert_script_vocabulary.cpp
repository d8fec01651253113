// Script decoder and the state/message table scan. The data becomes one
// section of an executable; the scan's result must equal that of the plain
// quadratic reading (every run re-read from every address), which is cheap
// enough at these sizes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/pe_file.h"
#include "convert/script_convert.h"
#include "convert/script_vocabulary.h"

namespace {

using vux::convert::PeFile;
using vux::convert::ScriptName;
using vux::convert::ScriptTables;

constexpr std::uint32_t kBase = 0x400000;
// The input starts at address 0x401000, so a name pointer p in a record refers to input byte p -
// 0x401000.
constexpr std::uint32_t kRva = 0x1000;

void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int n) {
  if (b.size() < at + n) b.resize(at + n, 0);
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> Image(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> b(0x80, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put(b, 0x3C, 0x80, 4);
  Put(b, 0x80, 0x00004550, 4);
  Put(b, 0x84, 0x14C, 2);
  Put(b, 0x86, 1, 2);
  Put(b, 0x94, 224, 2);
  Put(b, 0x98, 0x10B, 2);
  Put(b, 0x80 + 52, kBase, 4);
  const std::size_t h = 0x80 + 24 + 224;
  b.resize(h + 40, 0);
  b[h] = '.';
  b[h + 1] = 'd';
  Put(b, h + 8, static_cast<std::uint32_t>(size), 4);
  Put(b, h + 12, kRva, 4);
  Put(b, h + 16, static_cast<std::uint32_t>(size), 4);
  Put(b, h + 20, static_cast<std::uint32_t>(b.size()), 4);
  b.insert(b.end(), data, data + size);
  return b;
}

struct Record {
  std::uint32_t id;
  std::string name;
};

// Reads the 8-byte record at a, an id and a name pointer; nullopt ends the caller's run. A null
// pointer gives an accepted unnamed record, while a pointer to an empty string is refused, so an
// empty name stands only for the former. Addresses are 64-bit so that a + 8 does not wrap at the
// top of the 32-bit range.
std::optional<Record> ReferenceRecord(const PeFile& pe, std::uint64_t a, std::uint64_t end) {
  if (a + 8 > end) return std::nullopt;
  const auto id = pe.ReadU32(static_cast<std::uint32_t>(a));
  const auto name = pe.ReadU32(static_cast<std::uint32_t>(a + 4));
  if (!id || !name || *id >= 65536) return std::nullopt;
  if (*name == 0) return Record{*id, ""};
  const auto text = pe.CString(*name, 96);
  if (!text || text->empty()) return std::nullopt;
  for (char c : *text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return std::nullopt;
  }
  return Record{*id, std::string(*text)};
}

// The scan as first described: read the run at every address, step 4.
bool Reference(const PeFile& pe, ScriptTables& out, std::string& error) {
  std::optional<ScriptTables> found;
  for (const auto& section : pe.sections()) {
    const std::uint64_t start = std::uint64_t{pe.image_base()} + section.virtual_address;
    const std::uint64_t end = start + section.raw_size;
    for (std::uint64_t a = start; a + 8 <= end;) {
      std::vector<Record> run;
      std::size_t named = 0;
      while (auto r = ReferenceRecord(pe, a + 8 * run.size(), end)) {
        named += r->name.empty() ? 0 : 1;
        run.push_back(*r);
      }
      // Both tables need 64 names, so a run with fewer than 128 cannot qualify. The next start is
      // 4 bytes on, not 8, because a table may begin halfway through a misread record.
      if (named < 128) {
        a += 4;
        continue;
      }
      // The whole run is skipped even if it is rejected below; re-reading its tail could count one
      // table twice and report it as not unique.
      a += 8 * run.size();
      std::size_t lo = 0, hi = run.size();
      while (lo < hi && run[lo].name.empty()) ++lo;
      while (hi > lo && run[hi - 1].name.empty()) --hi;
      if (hi - lo < 2 || run[lo].id != 0) continue;
      std::optional<std::size_t> split;
      // The split is the first index from which the ids count 0, 1, 2 up to the end. With lo = 0
      // and ids 0, 1, 5, 0, 1, 2 it is 3, since indexes 1 and 2 hold 1 and 5, not 0. Starting at
      // lo + 1 keeps at least one record for the states.
      for (std::size_t s = lo + 1; s < hi && !split; ++s) {
        bool counts = true;
        for (std::size_t i = s; i < hi && counts; ++i) counts = run[i].id == i - s;
        if (counts) split = s;
      }
      if (!split) continue;
      ScriptTables t;
      for (std::size_t i = lo; i < hi; ++i) {
        if (run[i].name.empty()) continue;
        (i < *split ? t.states : t.messages).push_back(ScriptName{static_cast<std::int32_t>(run[i].id), run[i].name});
      }
      if (t.states.size() < 64 || t.messages.size() < 64) continue;
      if (found) {
        error = "the state and message tables are not unique";
        return false;
      }
      found = std::move(t);
    }
  }
  if (!found) {
    error = "no state and message tables ({id, name} records, the messages numbered by index)";
    return false;
  }
  // Messages are checked before states, so when both counts are wrong this is the text compared
  // with the extractor's.
  if (found->messages.size() != 108) {
    error = "the scripts need 108 messages, found " + std::to_string(found->messages.size());
    return false;
  }
  if (found->states.size() == 134) {
    // With 134 states the ids from 64 up move by one: 63 stays 63 and 64 becomes 65, so no state
    // keeps number 64.
    for (auto& s : found->states) s.id += s.id >= 64 ? 1 : 0;
  } else if (found->states.size() != 135) {
    error = "the engine numbers 135 states, found " + std::to_string(found->states.size());
    return false;
  }
  out = std::move(*found);
  return true;
}

bool Same(const std::vector<ScriptName>& a, const std::vector<ScriptName>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].name != b[i].name) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Bounds the quadratic scan: 8192 bytes give at most 2048 start addresses and 1024 records a
  // run.
  if (size > 8192) return 0;
  std::string text;
  std::string error;
  if (vux::convert::DecodeScript(std::span<const std::uint8_t>(data, size), text, error)) {
    if (text.size() != size) __builtin_trap();
    for (std::size_t i = 0; i < size; ++i) {
      // Each character is the complement of its byte, 0xBE giving 0x41. The casts matter because ~
      // works on int and would yield -191.
      if (static_cast<std::uint8_t>(~data[i]) != static_cast<std::uint8_t>(text[i])) __builtin_trap();
    }
  }
  const std::optional<PeFile> pe = PeFile::Parse(Image(data, size), error);
  if (!pe) __builtin_trap();
  ScriptTables tables;
  std::string message;
  const bool ok = vux::convert::ExtractScriptVocabulary(*pe, tables, message);
  ScriptTables expected;
  std::string expected_message;
  const bool expected_ok = Reference(*pe, expected, expected_message);
  if (ok != expected_ok) __builtin_trap();
  // A failure must leave the tables empty and give the reference's exact words, so a message
  // changed in the extractor has to be changed in Reference too.
  if (!ok && (message != expected_message || !tables.states.empty() || !tables.messages.empty())) __builtin_trap();
  if (ok && (!Same(tables.states, expected.states) || !Same(tables.messages, expected.messages))) __builtin_trap();
  return 0;
}
