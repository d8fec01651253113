#include "convert/script_vocabulary.h"

#include <optional>
#include <string_view>

#include "base/ascii.h"
#include "convert/pe_file.h"

namespace vux::convert {

namespace {

constexpr std::uint64_t kRecordBytes = 8;
constexpr std::uint32_t kIdLimit = 65536;
constexpr std::uint64_t kLongestName = 96;
constexpr std::uint32_t kRunNamedMinimum = 128;
constexpr std::size_t kPartNamedMinimum = 64;
constexpr std::int32_t kMissingStateId = 64;
constexpr const char* kNoTables = "no state and message tables ({id, name} records, the messages numbered by index)";

struct Record {
  std::uint32_t id = 0;
  std::string_view name;  // empty: the record has no name
};

bool IsNameCharacter(char c) { return ascii::IsAlnum(c) || c == '_'; }

// The record at `a` when it may belong to a run of a section ending at `end`.
std::optional<Record> RecordAt(const PeFile& pe, std::uint64_t a, std::uint64_t end) {
  if (a + kRecordBytes > end || a + 4 > UINT32_MAX) return std::nullopt;
  const std::optional<std::uint32_t> id = pe.ReadU32(static_cast<std::uint32_t>(a));
  const std::optional<std::uint32_t> name = pe.ReadU32(static_cast<std::uint32_t>(a + 4));
  if (!id || !name || *id >= kIdLimit) return std::nullopt;
  Record record{*id, {}};
  if (*name == 0) return record;
  const std::optional<std::string_view> text = pe.CString(*name, kLongestName);
  if (!text || text->empty()) return std::nullopt;
  for (char c : *text) {
    if (!IsNameCharacter(c)) return std::nullopt;
  }
  record.name = *text;
  return record;
}

// The run starting at one address, kept for each of the two 8-byte phases of
// the 4-byte scan: the run at a + 8 is the run at a without its first record,
// so moving on costs one record, not a rescan. This keeps zero-filled data
// (one endless run of unnamed records) linear.
struct Run {
  std::uint64_t from = 0;
  std::uint64_t end = 0;  // the first address not in the run
  std::uint32_t named = 0;
  bool closed = false;  // the record at `end` fails (or lies past the section)
};

void MoveRunTo(const PeFile& pe, Run& run, std::uint64_t a, std::uint64_t section_end) {
  if (a >= run.end || a < run.from) {
    run = Run{a, a, 0, false};
  } else {
    for (; run.from < a; run.from += kRecordBytes) {
      if (!RecordAt(pe, run.from, section_end)->name.empty()) --run.named;
    }
  }
  while (!run.closed) {
    const std::optional<Record> record = RecordAt(pe, run.end, section_end);
    if (!record) {
      run.closed = true;
      break;
    }
    if (!record->name.empty()) ++run.named;
    run.end += kRecordBytes;
  }
}

std::size_t CountNamed(const std::vector<Record>& records, std::size_t from, std::size_t to) {
  std::size_t named = 0;
  for (std::size_t i = from; i < to; ++i) named += records[i].name.empty() ? 0 : 1;
  return named;
}

void AppendNamed(const std::vector<Record>& records, std::size_t from, std::size_t to, std::vector<ScriptName>& out) {
  for (std::size_t i = from; i < to; ++i) {
    if (!records[i].name.empty()) {
      out.push_back(ScriptName{static_cast<std::int32_t>(records[i].id), std::string(records[i].name)});
    }
  }
}

// The states and messages of a run, when its tail restarts the ids at 0.
std::optional<ScriptTables> Candidate(const std::vector<Record>& records) {
  std::size_t lo = 0;
  std::size_t hi = records.size();
  while (lo < hi && records[lo].name.empty()) ++lo;
  while (hi > lo && records[hi - 1].name.empty()) --hi;
  if (hi - lo < 2 || records[lo].id != 0) return std::nullopt;
  // The last record's id fixes the only split whose tail counts 0, 1, 2, ...
  const std::uint64_t last_id = records[hi - 1].id;
  if (last_id + 1 >= hi - lo) return std::nullopt;
  const std::size_t split = hi - 1 - static_cast<std::size_t>(last_id);
  for (std::size_t i = split; i < hi; ++i) {
    if (records[i].id != i - split) return std::nullopt;
  }
  if (CountNamed(records, lo, split) < kPartNamedMinimum || CountNamed(records, split, hi) < kPartNamedMinimum) {
    return std::nullopt;
  }
  ScriptTables tables;
  AppendNamed(records, lo, split, tables.states);
  AppendNamed(records, split, hi, tables.messages);
  return tables;
}

std::vector<Record> RunRecords(const PeFile& pe, const Run& run, std::uint64_t section_end) {
  std::vector<Record> records;
  records.reserve((run.end - run.from) / kRecordBytes);
  for (std::uint64_t a = run.from; a < run.end; a += kRecordBytes) records.push_back(*RecordAt(pe, a, section_end));
  return records;
}

// Scans one section; false when a second candidate turns up.
bool ScanSection(const PeFile& pe, const PeSection& section, std::optional<ScriptTables>& found) {
  const std::uint64_t start = std::uint64_t{pe.image_base()} + section.virtual_address;
  const std::uint64_t end = start + section.raw_size;
  Run runs[2];
  std::uint64_t a = start;
  while (a + kRecordBytes <= end) {
    Run& run = runs[((a - start) / 4) % 2];
    MoveRunTo(pe, run, a, end);
    if (run.named < kRunNamedMinimum) {
      a += 4;
      continue;
    }
    std::optional<ScriptTables> candidate = Candidate(RunRecords(pe, run, end));
    a = run.end;
    if (!candidate) continue;
    if (found) return false;
    found = std::move(candidate);
  }
  return true;
}

}  // namespace

bool ExtractScriptVocabulary(const PeFile& pe, ScriptTables& tables, std::string& error) {
  tables = ScriptTables{};
  std::optional<ScriptTables> found;
  for (const PeSection& section : pe.sections()) {
    if (!ScanSection(pe, section, found)) {
      error = "the state and message tables are not unique";
      return false;
    }
  }
  if (!found) {
    error = kNoTables;
    return false;
  }
  if (found->messages.size() != kScriptMessageCount) {
    error = "the scripts need " + std::to_string(kScriptMessageCount) + " messages, found " +
            std::to_string(found->messages.size());
    return false;
  }
  if (found->states.size() == kScriptStateCount - 1) {
    // This build of the game lacks state 64; the engine keeps its numbering.
    for (ScriptName& state : found->states) {
      if (state.id >= kMissingStateId) ++state.id;
    }
  } else if (found->states.size() != kScriptStateCount) {
    error = "the engine numbers " + std::to_string(kScriptStateCount) + " states, found " +
            std::to_string(found->states.size());
    return false;
  }
  tables = std::move(*found);
  return true;
}

}  // namespace vux::convert
