#pragma once
// An old save slot read into labelled records: the fourteen sections in stream
// order and every object (buildings, then guests, then all others), each a
// block of fields named as Mirtavale's own serialisation named them
// ("m_dwNumEvents", "Boat[2].GuestType", "burnqueue size"; repetitions kept).
//
// The reader is written once against RecordSource: over slot bytes here, over
// a JSON save in old_save_json.h. Every list count is compared with what the
// input can still hold before the list is read.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/old_save_stream.h"

namespace vux::convert {

struct OldField {
  // Static text, or text the body's storage holds: valid while the body or a
  // copy of it lives.
  std::string_view label;
  SaveRecord record;
};

struct OldBlock {
  std::string name;                // section name, or the object's class label
  std::uint64_t offset = 0;        // where the block began in the source
  std::uint8_t type = 0;           // an object's "Object type" byte as read; 0 for sections
  std::vector<OldField> fields;    // in the order read
  std::uint64_t base_index = 0;    // an object's first static or moving layer field

  // The first field with exactly this label, or null.
  const OldField* Find(std::string_view label) const;
};

struct OldSaveBody {
  std::uint32_t saved_at = 0;
  std::int32_t scenario = 0;
  std::int32_t day = 0;
  std::uint32_t day_time = 0;
  std::uint32_t cash = 0;
  std::int32_t guests = 0;
  SaveRecord title;
  bool sandbox = false;
  std::uint64_t world_offset = 0;
  // Bytes the body owns, shared by its copies: the labels composed while
  // reading and, for a body built from a JSON save, the payloads its records
  // point into. A body read from a caller's span has records pointing there.
  std::shared_ptr<std::deque<std::vector<std::uint8_t>>> storage;
  std::vector<OldBlock> sections;
  std::vector<OldBlock> objects;
};

// Where the body reader takes its records from.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // The next field of `block` with `tag` and, unless `count` is 0, exactly
  // `count` elements; appended to the block (and copied to `out` when given).
  // False with the source's error set. `label` is static or held by the
  // storage of the body being read, so the field may keep it.
  virtual bool ReadField(OldBlock& block, std::string_view label, SaveTag tag, std::uint32_t count,
                         SaveRecord* out) = 0;
  // Whether the optional field `label` comes next; `tags` are the n tags of
  // the records that would follow. Consumes nothing.
  virtual bool PeekTags(const OldBlock& block, std::string_view label, const SaveTag* tags, std::size_t n) = 0;
  // Opens a section named `class_label`.
  virtual bool EnterSection(OldBlock& block, std::string_view class_label) = 0;
  // Records a problem with a field of `block`; always false.
  virtual bool Fail(std::uint64_t offset, const OldBlock& block, std::string_view label, std::string_view message) = 0;
  virtual std::uint64_t Position() const = 0;
  virtual std::uint64_t Remaining() const = 0;
};

// Reads every section and object from `source` (a stream source stands behind
// the "World" class record). On success `body` gets the header's values, keeps
// its storage (made when it has none; it then also holds the labels) and
// receives the new blocks; on failure it is unchanged and the
// message is in the source's error. Besides the source's messages:
// "ObjectManager.counts: object counts exceed the input",
// "<object>.Object type: unsupported type <n>", "<block>.<label>: negative count",
// "<block>.<label>: count <n> exceeds the remaining records",
// "FerryManager.Current It: cursor past the schedule",
// "ConstructionManager.m_NumberOfBuilders: <n> builders, at most 50",
// "<object>.Plate: plate count differs from the chair count".
bool ReadOldSaveBody(RecordSource& source, const OldSaveHeader& header, OldSaveBody& body);

// A whole slot file: header, body, and nothing after the Weather section
// ("offset <n>: records after the weather section"). `body` is cleared first
// and holds the result only on success; its records point into `input`.
// Stream messages read "offset <n>: <block>.<label>: <message>".
bool ReadOldSaveBody(std::span<const std::uint8_t> input, OldSaveBody& body, std::string& error);

// The consistency problems of a read body (counts, type bytes, id range and
// duplicates, references between objects and from the construction manager),
// in the order found; empty when consistent. Never fails.
std::vector<std::string> CheckOldSaveBody(const OldSaveBody& body);

// The sections, the objects by class, the record total and the problems of a
// slot file. True whenever the file reads, problems or not.
bool DescribeOldSaveObjects(std::span<const std::uint8_t> input, std::string& report, std::string& error);

}  // namespace vux::convert
