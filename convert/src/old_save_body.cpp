// The sections of an old save body and the stream source they are read from.
#include <algorithm>
#include <cstring>
#include <utility>

#include "old_save_reader.h"

namespace vux::convert {

using detail::BodyReader;
using T = SaveTag;

// Labels may repeat within a block, and this returns the first match in read order: a construction
// job lists m_BuildingReady twice, so Find reaches the earlier one. The pointer goes into fields
// and is no longer valid once that vector regrows. Null means no such label.
const OldField* OldBlock::Find(std::string_view label) const {
  for (const OldField& field : fields) {
    if (field.label == label) return &field;
  }
  return nullptr;
}

namespace {

// Reads records in order from a SaveStream it does not own and appends a labelled field to the
// block for each accepted one. The stream and error string are held by reference, so both have to
// outlive the source. Records keep pointers into the stream's bytes, so those bytes must outlive
// the blocks too.
class StreamSource final : public RecordSource {
 public:
  StreamSource(SaveStream& stream, std::string& error, std::uint64_t size)
      : stream_(stream), error_(error), size_(size) {
    for (int tag = 0; tag < kTagCount; ++tag) {
      widths_[tag] = SaveTagWidth(static_cast<SaveTag>(tag));
      counted_[tag] = SaveTagCounted(static_cast<SaveTag>(tag));
    }
  }

  // TryRead takes a record that matches outright. When it refuses, it has not moved the stream, so
  // ReadChecked starts at the same record and either accepts it or words the error. A count of 0
  // accepts any element count, and out may be null.
  bool ReadField(OldBlock& block, std::string_view label, SaveTag tag, std::uint32_t count, SaveRecord* out) override {
    SaveRecord record;
    if (!TryRead(tag, count, record)) return ReadChecked(block, label, tag, count, out);
    if (out != nullptr) *out = record;
    block.fields.push_back(OldField{label, record});
    return true;
  }

  // The general path, which also words every refusal.
  bool ReadChecked(OldBlock& block, std::string_view label, SaveTag tag, std::uint32_t count, SaveRecord* out) {
    SaveRecord record;
    const std::uint64_t at = stream_.position;
    if (!stream_.Next(record, error_)) {
      // An empty error after a failed Next is taken to mean that the records ran out, so the
      // missing label is named here. Text that is already there is kept.
      if (!error_.empty()) return false;
      return Fail(at, block, label, "missing record");
    }
    if (record.tag != tag) {
      stream_.position = at;
      return Fail(record.offset, block, label,
                  std::string("expected ") + SaveTagName(tag) + ", found " + SaveTagName(record.tag));
    }
    // A table row asking for 128 items that meets a record of 127 fails with "expected 128 items,
    // found 127", and the stream goes back to the start of that record.
    if (count != 0 && record.count != count) {
      stream_.position = at;
      return Fail(record.offset, block, label,
                  "expected " + std::to_string(count) + " items, found " + std::to_string(record.count));
    }
    if (out != nullptr) *out = record;
    block.fields.push_back(OldField{label, record});
    return true;
  }

  // Tests the tags of the next n records without consuming them: the copy has its own position,
  // and its error text goes to a throwaway string, so running out of input is a plain "no". Block
  // and label play no part.
  bool PeekTags(const OldBlock&, std::string_view, const SaveTag* tags, std::size_t n) override {
    SaveStream copy = stream_;
    SaveRecord record;
    std::string ignored;
    for (std::size_t i = 0; i < n; ++i) {
      if (!copy.Next(record, ignored) || record.tag != tags[i]) return false;
    }
    return true;
  }

  // Consumes the class record that opens a section. That record is not added to block.fields, so
  // index 0 is the record after it, which CheckOldSaveBody depends on when it reads ObjectManager
  // counts by position. The block is named first so that a failure message already carries the
  // section's name.
  bool EnterSection(OldBlock& block, std::string_view class_label) override {
    block.name = std::string(class_label);
    SaveRecord record;
    const std::uint64_t at = stream_.position;
    if (!stream_.Next(record, error_)) {
      if (!error_.empty()) return false;
      return Fail(at, block, "class", "missing section");
    }
    block.offset = record.offset;
    const auto name = record.ClassName();
    if (record.tag != SaveTag::kClass || name.size() != class_label.size() ||
        (!name.empty() && std::memcmp(name.data(), class_label.data(), name.size()) != 0)) {
      stream_.position = at;
      return Fail(record.offset, block, "class", "expected class " + std::string(class_label));
    }
    return true;
  }

  // Returns false in every case so that callers can write "return Fail(...)". The text has the
  // form "offset 120: FerryManager.Current It: cursor past the schedule".
  bool Fail(std::uint64_t offset, const OldBlock& block, std::string_view label, std::string_view message) override {
    error_ = "offset " + std::to_string(offset) + ": " + block.name + "." + std::string(label) + ": " +
             std::string(message);
    return false;
  }

  std::uint64_t Position() const override { return stream_.position; }
  std::uint64_t Remaining() const override { return size_ - stream_.position; }

 private:
  // The common case, a well-formed record with the expected tag and count,
  // read as SaveStream::Next reads it; false, consuming nothing, otherwise.
  bool TryRead(SaveTag tag, std::uint32_t count, SaveRecord& record) {
    const std::uint64_t at = stream_.position;
    const auto tag_byte = static_cast<std::uint8_t>(tag);
    // The position test comes first so that the tag byte is read only inside the input, and the
    // kTagCount test guards the array lookups below.
    if (at >= stream_.size || stream_.data[at] != tag_byte || tag_byte >= kTagCount) return false;
    std::uint64_t start = at + 1;
    // Tags without a stored count hold one element. For a counted tag, four little-endian bytes
    // follow the tag byte: 05 00 00 00 gives 5.
    std::uint32_t elements = 1;
    if (counted_[tag_byte]) {
      if (stream_.size - start < 4) return false;
      const std::uint8_t* p = stream_.data + start;
      elements = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
      // Counts with the top bit set are left to SaveStream::Next; the rest stay below 2^31, which
      // the size calculation below needs.
      if ((elements & 0x80000000u) != 0) return false;
      start += 4;
    }
    const std::uint32_t width = widths_[tag_byte];
    // Below 2^31 elements of at most 4 bytes: the product cannot overflow.
    if (stream_.size - start < std::uint64_t{elements} * width || (count != 0 && elements != count)) return false;
    // For a counted record at 100 with five 4-byte elements, start is 101, then 105 past the
    // count, the size is 20 and the stream moves to 125. The position changes only here, after the
    // last test, so a refusal has no side effects on the stream.
    record.offset = at;
    record.tag = tag;
    record.count = elements;
    record.data = stream_.data + start;
    record.size = static_cast<std::uint64_t>(elements) * width;
    stream_.position = start + record.size;
    return true;
  }

  static constexpr int kTagCount = 14;

  SaveStream& stream_;
  std::string& error_;
  std::uint64_t size_;
  std::uint32_t widths_[kTagCount];
  bool counted_[kTagCount];
};

// Every object takes at least this many bytes in a slot.
constexpr std::uint64_t kMinObjectBytes = 60;
// Mirtavale's construction manager has room for this many builders.
constexpr std::uint32_t kMaxBuilders = 50;

// The reference holds only while sections does not regrow. ReadSections keeps several at once, so
// capacity has to be reserved beforehand, as ReadOldSaveBody does.
OldBlock& AddSection(std::vector<OldBlock>& sections, std::string name) {
  sections.push_back(OldBlock{});
  sections.back().name = std::move(name);
  return sections.back();
}

// Records carry a tag but no label, so a row's place in the table is what ties a label to a
// record; inserting, dropping or swapping rows shifts everything after it. A count of 0, as for
// m_MapName, accepts any length. No class record comes first, so ReadSections sets the offset from
// the header.
bool ReadWorld(BodyReader& r, OldBlock& b) {
  return r.Fields(
      b, "",
      {{"sizeof", T::kUint, 1}, {"m_MapName", T::kString, 0}, {"m_fGameStartTime", T::kFloat, 1},
       {"m_fGameTime", T::kFloat, 1}, {"m_GameDay", T::kInt, 1}, {"m_GameDayTime", T::kFloat, 1},
       {"m_LastGameDayTime", T::kFloat, 1}, {"m_fLastGameDayTime", T::kFloat, 1}, {"m_fGameDeltaTime", T::kFloat, 1},
       {"m_fGameSpeed", T::kFloat, 1}, {"m_GameSpeedLevel", T::kInt, 1}, {"m_fNextStaffFeedbackTime", T::kFloat, 1},
       {"m_bStartup", T::kBool, 1}, {"m_NumValidBuildings", T::kInt, 1}, {"m_ValidBuildingIDs", T::kIntArray, 128},
       {"m_bBreakDownsAllowed", T::kBool, 1}, {"m_bAllowLitter", T::kBool, 1}, {"m_BoatList", T::kIntArray, 5},
       {"m_NumBoats", T::kInt, 1}, {"m_fPowerUse", T::kFloat, 1}, {"m_fMaxPower", T::kFloat, 1},
       {"m_fCurrentPower", T::kFloat, 1}, {"m_fPowerDemand", T::kFloat, 1}, {"m_ScriptFlags", T::kInt, 1},
       {"m_ScriptVars", T::kIntArray, 32}, {"m_bPaused", T::kBool, 1}, {"m_bForcedPaused", T::kBool, 1},
       {"m_NumGuests", T::kInt, 1}, {"m_NumLitter", T::kInt, 1}, {"m_NumBuildings", T::kInt, 1},
       {"m_fScenicVal", T::kFloat, 1}, {"m_fWaterContam", T::kFloat, 1}, {"m_iObjectiveStatus[0]", T::kUint, 1},
       {"m_iObjectiveStatus[1]", T::kUint, 1}, {"m_iObjectiveStatus[2]", T::kUint, 1},
       {"m_iObjectiveStatus[3]", T::kUint, 1}, {"m_TotalGuestArrive", T::kIntArray, 2},
       {"m_TotalGuestDepart", T::kIntArray, 2}, {"m_TodayGuestArrive", T::kIntArray, 2},
       {"m_TodayGuestDepart", T::kIntArray, 2}, {"m_TotalGuestUnhappyDepart", T::kIntArray, 2},
       {"m_TodayGuestUnhappyDepart", T::kIntArray, 2}, {"m_fIncomeToday", T::kFloat, 1},
       {"m_fDemolishIncomeToday", T::kFloat, 1}, {"m_fFineIncomeToday", T::kFloat, 1},
       {"m_fAccomIncomeToday", T::kFloat, 1}, {"m_fAttractIncomeToday", T::kFloat, 1},
       {"m_fRetailIncomeToday", T::kFloat, 1}, {"m_fTotalFines", T::kFloat, 1}, {"m_fCostsToday", T::kFloat, 1},
       {"m_fConstructCostToday", T::kFloat, 1}, {"m_fSceneryCostToday", T::kFloat, 1},
       {"m_fWagesCostToday", T::kFloat, 1}, {"m_fStockCostToday", T::kFloat, 1}, {"m_fAverageProfit", T::kFloat, 1},
       {"m_fAverageCost", T::kFloat, 1}, {"m_fAverageIncome", T::kFloat, 1}, {"m_fProfitRecord", T::kFloatArray, 128},
       {"m_fIncomeRecord", T::kFloatArray, 128}, {"m_fCostRecord", T::kFloatArray, 128},
       {"m_BuildingsConstructed", T::kInt, 1}, {"m_DiffBuildingsConstructed", T::kInt, 1},
       {"m_BarsConstructed", T::kInt, 1}, {"m_BuildingsLeftToBuild", T::kInt, 1}, {"m_fAverageTotty", T::kFloat, 1},
       {"m_fAverageBeauty", T::kFloat, 1}, {"m_fAverageSafety", T::kFloat, 1}, {"m_PartyCount", T::kInt, 1},
       {"m_ShagCount", T::kInt, 1}, {"m_PissedCount", T::kInt, 1}, {"m_GuestsDrowned", T::kInt, 1},
       {"m_GuestsEaten", T::kInt, 1}, {"m_UnbuiltAfterStartup", T::kInt, 1}, {"Worldscript state", T::kInt, 1}});
}

// Neither loop uses m_IslandSize as its length; each goes on while the next record has the tag it
// wants. A run of kUint records comes first, then pairs of kDword and kWord, until another tag
// such as the class record of the Path section. Each turn consumes a record, so the end of the
// input stops both loops at the latest.
bool ReadWorldMap(BodyReader& r, OldBlock& b) {
  if (!r.source().EnterSection(b, "WorldMap")) return false;
  if (!r.Fields(b, "", {{"sizeof", T::kUint, 1}, {"m_IslandSize", T::kInt, 1}})) return false;
  for (std::uint64_t i = 0;; ++i) {
    const std::string_view label = r.labels().Join("m_Points->Closed[", i, "]");
    if (!r.Peek(b, label, {T::kUint})) break;
    if (!r.source().ReadField(b, label, T::kUint, 1, nullptr)) return false;
  }
  // A kDword commits to a full pair: if the next record is not a kWord, the read fails instead of
  // ending the loop.
  while (r.Peek(b, "m_uiFlags", {T::kDword})) {
    if (!r.Field(b, "m_uiFlags", T::kDword) || !r.Field(b, "m_usZOffset", T::kWord)) return false;
  }
  return true;
}

// Reads three consecutive lists whose lengths come from the manager's fields: buildings, guests,
// then others. Each object begins with a type byte and a name, after which ObjectLayout reads the
// rest for its type. All land in one vector in that order, and Checker::FirstPass relies on it to
// tell the lists apart by index.
bool ReadObjects(BodyReader& r, OldBlock& manager, std::vector<OldBlock>& objects) {
  auto count_of = [&](std::string_view label) {
    const OldField* field = manager.Find(label);
    return field ? static_cast<std::int32_t>(field->record.Bits(0)) : 0;
  };
  const std::int32_t lists[3] = {count_of("m_dwNumActiveBuildingObjects"), count_of("m_dwNumActiveGuestObjects"),
                                 count_of("m_dwNumActiveOtherObjects")};
  std::uint64_t total = 0;
  for (const std::int32_t n : lists) {
    if (n < 0) return r.source().Fail(manager.offset, manager, "counts", "object counts exceed the input");
    total += static_cast<std::uint64_t>(n);
  }
  // Three counts below 2^31 times 60 fit in 64 bits, so the product cannot wrap. With 2 buildings,
  // 3 guests and 1 other, at least 360 bytes must remain. The test precedes reserve, which would
  // otherwise request memory by a damaged count.
  if (total * kMinObjectBytes > r.source().Remaining()) {
    return r.source().Fail(manager.offset, manager, "counts", "object counts exceed the input");
  }
  objects.reserve(objects.size() + total);
  static constexpr const char* kListNames[3] = {"BuildingObject", "GuestObject", "Object"};
  // Objects of one type take about as many fields as the largest before.
  std::size_t most_fields[21] = {};
  for (int list = 0; list < 3; ++list) {
    for (std::int32_t k = 0; k < lists[list]; ++k) {
      OldBlock block;
      block.name = kListNames[list];
      block.offset = r.source().Position();
      SaveRecord type_record;
      if (!r.Field(block, "Object type", T::kByte, 1, &type_record)) return false;
      block.type = static_cast<std::uint8_t>(type_record.Bits(0));
      if (!r.Field(block, "Object Name", T::kString, 0)) return false;
      // The list, not the type byte, picks the layout for buildings and guests. block.type keeps
      // the byte as read: a building with byte 5 is still read as type 2, and CheckOldSaveBody
      // later reports the mismatch.
      std::uint8_t type = list == 0 ? 2 : list == 1 ? 3 : block.type;
      // The third list goes by the object's own byte, which has to be 1 or 4 to 20. Types 2 and 3
      // belong to the first two lists, and the upper limit keeps the index within most_fields.
      if (list == 2 && (type == 0 || type == 2 || type == 3 || type > 20)) {
        return r.source().Fail(type_record.offset, block, "Object type", "unsupported type " + std::to_string(type));
      }
      block.name = detail::ObjectClassLabel(type);
      block.fields.reserve(most_fields[type]);
      if (!r.ObjectLayout(block, type)) return false;
      most_fields[type] = std::max(most_fields[type], block.fields.size());
      objects.push_back(std::move(block));
    }
  }
  return true;
}

bool ReadObjectManager(BodyReader& r, OldBlock& b, std::vector<OldBlock>& objects) {
  if (!r.source().EnterSection(b, "ObjectManager")) return false;
  // Row order matters beyond the stream here: the checks and the report take values by index, with
  // 1 the total, 2 buildings, 3 guests, 4 others and 6 the next free id. ReadObjects finds its
  // three counts by label instead, and a label it cannot find counts as zero objects.
  if (!r.Fields(b, "",
                {{"sizeof", T::kUint, 1}, {"m_dwNumActiveObjects", T::kInt, 1},
                 {"m_dwNumActiveBuildingObjects", T::kInt, 1}, {"m_dwNumActiveGuestObjects", T::kInt, 1},
                 {"m_dwNumActiveOtherObjects", T::kInt, 1}, {"m_dwObjectIDList", T::kIntArray, 18500},
                 {"m_dwNextFreeObjectID", T::kInt, 1}, {"m_bGlobalKeyline", T::kBool, 1}})) {
    return false;
  }
  return ReadObjects(r, b, objects);
}

// One boat is 2 + 20 + 5 = 27 records, the per-element figure ReadFerry hands to Count for both
// boat lists. A field added here changes that figure.
bool ReadBoat(BodyReader& r, OldBlock& b, std::string_view p) {
  if (!r.Fields(b, p, {{"GuestInfo", T::kInt, 1}, {"GuestType", T::kIntArray, 20}})) return false;
  for (std::uint64_t i = 0; i < 20; ++i) {
    if (!r.source().ReadField(b, r.labels().Join(p, "GuestKeyword[", i, "]"), T::kString, 0, nullptr)) return false;
  }
  return r.Fields(b, p,
                  {{"GuestKeywordNumbers", T::kIntArray, 20}, {"NumGuests", T::kInt, 1}, {"Time", T::kFloat, 1},
                   {"Day", T::kInt, 1}, {"TimeFlags", T::kInt, 1}});
}

bool ReadFerry(BodyReader& r, OldBlock& b) {
  if (!r.source().EnterSection(b, "FerryManager")) return false;
  if (!r.Field(b, "sizeof", T::kUint)) return false;
  std::uint32_t boats = 0;
  if (!r.Count(b, "List size", T::kUint, 27, boats)) return false;
  for (std::uint32_t i = 0; i < boats; ++i) {
    if (!ReadBoat(r, b, r.Element("", "Boat", i))) return false;
  }
  SaveRecord cursor;
  if (!r.Field(b, "Current It", T::kUint, 1, &cursor)) return false;
  // 0xFFFFFFFF is accepted as a cursor on no boat; any other value has to index the list just
  // read. With 3 boats, 0 to 2 pass and 3 fails; with none, only 0xFFFFFFFF passes.
  if (cursor.Bits(0) != 0xFFFFFFFFu && cursor.Bits(0) >= boats) {
    return r.source().Fail(cursor.offset, b, "Current It", "cursor past the schedule");
  }
  std::uint32_t now = 0;
  if (!r.Count(b, "Now list size", T::kUint, 27, now)) return false;
  for (std::uint32_t j = 0; j < now; ++j) {
    if (!ReadBoat(r, b, r.Element("", "NowBoat", j))) return false;
  }
  return r.Fields(b, "",
                  {{"m_GuestsLeft.fAvgHapp", T::kFloatArray, 20}, {"m_GuestsLeft.iHappyLeavers", T::kUint, 1},
                   {"m_GuestsLeft.iUnhappyLeavers", T::kUint, 1}});
}

// No class record opens this section, so the offset is taken from the stream before the first
// read.
bool ReadEvents(BodyReader& r, OldBlock& b) {
  b.offset = r.source().Position();
  if (!r.Fields(b, "", {{"m_dwNextEvent", T::kInt, 1}, {"m_dwNumEvents", T::kInt, 1}, {"m_dwNumCurEvents", T::kInt, 1}})) {
    return false;
  }
  std::uint32_t events = 0;
  if (!r.Count(b, "m_CurEvents.size()", T::kUint, 1, events)) return false;
  for (std::uint32_t k = 0; k < events; ++k) {
    if (!r.source().ReadField(b, r.labels().Join("EventID[", k, "]"), T::kInt, 1, nullptr)) return false;
  }
  return r.Fields(b, "", {{"m_dwDayOffset", T::kInt, 1}, {"m_dwCurDayOffset", T::kInt, 1}});
}

// The building and scenery lists share one layout of six records per job, each led by its own
// count; active jobs take four. The figures given to Count have to match the tables below them.
bool ReadRepair(BodyReader& r, OldBlock& b) {
  if (!r.source().EnterSection(b, "RepairManager") || !r.Field(b, "sizeof", T::kUint)) return false;
  for (const char* list : {"BuildingJob", "SceneryJob"}) {
    std::uint32_t jobs = 0;
    if (!r.Count(b, r.labels().Join(list, " list size"), T::kUint, 6, jobs)) return false;
    for (std::uint32_t j = 0; j < jobs; ++j) {
      if (!r.Fields(b, r.Element("", list, j),
                    {{"RepairID", T::kInt, 1}, {"iCalls", T::kUint, 1}, {"fDistance", T::kFloat, 1},
                     {"fTimeCalled", T::kFloat, 1}, {"bUrgent", T::kBool, 1}, {"Type", T::kInt, 1}})) {
        return false;
      }
    }
  }
  std::uint32_t active = 0;
  if (!r.Count(b, "ActiveJob list size", T::kUint, 4, active)) return false;
  for (std::uint32_t i = 0; i < active; ++i) {
    if (!r.Fields(b, r.Element("", "ActiveJob", i),
                  {{"RepairID", T::kInt, 1}, {"bRepairing", T::kBool, 1}, {"bUrgent", T::kBool, 1}, {"Type", T::kInt, 1}})) {
      return false;
    }
  }
  return r.Fields(b, "", {{"m_BreakdownCount", T::kInt, 1}, {"m_VandalismCount", T::kInt, 1}, {"m_ActiveCount", T::kInt, 1}});
}

// The flag record selects the tag of the text that follows: non-zero means a kWString, zero a
// kString. Either way the message takes two records, which makes a pending entry 3 records and a
// history entry 5, the figures ReadFeedback gives to Count.
bool ReadMessageText(BodyReader& r, OldBlock& b, std::string_view p) {
  SaveRecord wide;
  if (!r.source().ReadField(b, r.labels().Join(p, "pwText set"), T::kBool, 1, &wide)) return false;
  if (wide.Bits(0) != 0) return r.source().ReadField(b, r.labels().Join(p, "pwText"), T::kWString, 0, nullptr);
  return r.source().ReadField(b, r.labels().Join(p, "pText"), T::kString, 0, nullptr);
}

bool ReadFeedback(BodyReader& r, OldBlock& b) {
  if (!r.source().EnterSection(b, "FeedbackManager") || !r.Field(b, "sizeof", T::kUint)) return false;
  std::uint32_t pending = 0;
  if (!r.Count(b, "List size", T::kUint, 3, pending)) return false;
  for (std::uint32_t i = 0; i < pending; ++i) {
    const std::string_view p = r.Element("", "Pending", i);
    if (!r.source().ReadField(b, r.labels().Join(p, "ID"), T::kInt, 1, nullptr) || !ReadMessageText(r, b, p)) {
      return false;
    }
  }
  std::uint32_t history = 0;
  if (!r.Count(b, "Buffer size", T::kUint, 5, history)) return false;
  for (std::uint32_t j = 0; j < history; ++j) {
    const std::string_view p = r.Element("", "History", j);
    if (!r.Fields(b, p, {{"ID", T::kInt, 1}, {"day", T::kInt, 1}, {"time", T::kFloat, 1}}) || !ReadMessageText(r, b, p)) {
      return false;
    }
  }
  return r.Fields(b, "",
                  {{"m_CleanerMessages", T::kInt, 1}, {"m_LifeGuardMessages", T::kInt, 1},
                   {"m_SecurityGuardMessages", T::kInt, 1}, {"m_MechanicMessages", T::kInt, 1},
                   {"m_RepMessages", T::kInt, 1}, {"m_BuilderMessages", T::kInt, 1}, {"m_StaffMessages", T::kInt, 1},
                   {"m_NumOfSuppressedMessages", T::kInt, 1}, {"m_SuppressWorldMess", T::kBool, 1},
                   {"m_SuppressObjectMess", T::kBool, 1}, {"m_SuppressedMessages", T::kIntArray, 100},
                   {"m_fLastCheckedMissedDesires", T::kFloat, 1}});
}

bool ReadMessages(BodyReader& r, OldBlock& b) {
  if (!r.source().EnterSection(b, "MessageHandler") || !r.Field(b, "sizeof", T::kUint)) return false;
  std::uint32_t delayed = 0;
  if (!r.Count(b, "Delayed list size", T::kUint, 8, delayed)) return false;
  for (std::uint32_t i = 0; i < delayed; ++i) {
    if (!r.Fields(b, r.Element("", "DelayedMessage", i),
                  {{"dwSender", T::kInt, 1}, {"dwReciever", T::kInt, 1}, {"dwType", T::kInt, 1}, {"dwFlags", T::kInt, 1},
                   {"dwData", T::kInt, 1}, {"fData", T::kFloat, 1}, {"fTime", T::kFloat, 1}, {"member@0x14", T::kInt, 1}})) {
      return false;
    }
  }
  return true;
}

bool ReadView(BodyReader& r, OldBlock& b) {
  if (!r.source().EnterSection(b, "Quorbix")) return false;
  if (!r.Fields(b, "",
                {{"sizeof", T::kUint, 1}, {"m_MapX", T::kUint, 1}, {"m_MapY", T::kUint, 1},
                 {"m_MapPosition.x", T::kFloat, 1}, {"m_MapPosition.y", T::kFloat, 1}, {"m_MapVelocity.x", T::kFloat, 1},
                 {"m_MapVelocity.y", T::kFloat, 1}})) {
    return false;
  }
  std::uint32_t burn = 0;
  // An entry is a single record, so the limit is half the remaining bytes: 100 bytes left allow at
  // most 50 entries.
  if (!r.Count(b, "burnqueue size", T::kUint, 1, burn)) return false;
  for (std::uint32_t i = 0; i < burn; ++i) {
    if (!r.source().ReadField(b, r.labels().Join("burnqueue entry[", i, "]"), T::kUint, 1, nullptr)) return false;
  }
  return r.Fields(b, "",
                  {{"m_bMapLocked", T::kBool, 1}, {"m_bMovingMap", T::kBool, 1}, {"m_fMoveMapDuration", T::kFloat, 1},
                   {"m_fMoveMapStartTime", T::kFloat, 1}, {"m_iMoveMapStartX", T::kUint, 1},
                   {"m_iMoveMapStartY", T::kUint, 1}, {"m_iMoveMapDestX", T::kUint, 1}, {"m_iMoveMapDestY", T::kUint, 1},
                   {"m_fLastUnBurnTime", T::kFloat, 1}, {"m_GuestObjectsDrawn", T::kInt, 1}});
}

bool ReadCleaning(BodyReader& r, OldBlock& b) {
  if (!r.source().EnterSection(b, "CleaningManager") || !r.Field(b, "sizeof", T::kUint)) return false;
  std::uint32_t jobs = 0;
  if (!r.Count(b, "Job list size", T::kUint, 4, jobs)) return false;
  for (std::uint32_t i = 0; i < jobs; ++i) {
    if (!r.Fields(b, r.Element("", "Job", i),
                  {{"CleaningID", T::kInt, 1}, {"iCalls", T::kUint, 1}, {"fTimeCalled", T::kFloat, 1}, {"bUrgent", T::kBool, 1}})) {
      return false;
    }
  }
  std::uint32_t active = 0;
  if (!r.Count(b, "ActiveJob list size", T::kUint, 3, active)) return false;
  for (std::uint32_t j = 0; j < active; ++j) {
    if (!r.Fields(b, r.Element("", "ActiveJob", j),
                  {{"CleaningID", T::kInt, 1}, {"bCleaning", T::kBool, 1}, {"bUrgent", T::kBool, 1}})) {
      return false;
    }
  }
  return r.Fields(b, "", {{"m_CleaningCount", T::kInt, 1}, {"m_ActiveCount", T::kInt, 1}});
}

// The smallest job is 43 records: 2, the hoarding count, 10 fields and 10 points of 3 each.
// ReadConstruction passes 43 to Count; hoardings add 4 records apiece, so the figure is a lower
// bound and does not reject a list that would fit.
bool ReadConstructionJob(BodyReader& r, OldBlock& b, std::string_view p) {
  if (!r.Fields(b, p, {{"BuildID", T::kInt, 1}, {"BuildersOnJob", T::kInt, 1}})) return false;
  std::uint32_t hoardings = 0;
  if (!r.Count(b, r.labels().Join(p, "m_NumHoardings"), T::kInt, 4, hoardings)) return false;
  for (std::uint32_t j = 0; j < hoardings; ++j) {
    if (!r.Fields(b, r.Element(p, "Hoarding", j),
                  {{"Direct", T::kInt, 1}, {"x", T::kInt, 1}, {"y", T::kInt, 1}, {"member@0xc", T::kInt, 1}})) {
      return false;
    }
  }
  if (!r.Fields(b, p,
                {{"m_fConstStart", T::kFloat, 1}, {"m_fDemolishStart", T::kFloat, 1}, {"m_fConstDone", T::kFloat, 1},
                 {"m_fDemolDone", T::kFloat, 1}, {"m_fConstDone", T::kFloat, 1}, {"m_fDemolishDone", T::kFloat, 1},
                 {"m_bUnderConstruction", T::kBool, 1}, {"m_bUnderDemolishion", T::kBool, 1},
                 {"m_BuildingReady", T::kBool, 1}, {"m_BuildingReady", T::kBool, 1}})) {
    return false;
  }
  for (std::uint64_t k = 0; k < 10; ++k) {
    if (!r.Fields(b, r.Element(p, "BuilderConstPoint", k), {{"X", T::kUint, 1}, {"Y", T::kUint, 1}, {"Dir", T::kInt, 1}})) {
      return false;
    }
  }
  return true;
}

bool ReadConstruction(BodyReader& r, OldBlock& b) {
  if (!r.source().EnterSection(b, "ConstructionManager") || !r.Field(b, "sizeof", T::kUint)) return false;
  std::uint32_t jobs = 0;
  if (!r.Count(b, "List size", T::kUint, 43, jobs)) return false;
  for (std::uint32_t i = 0; i < jobs; ++i) {
    if (!ReadConstructionJob(r, b, r.Element("", "Job", i))) return false;
  }
  SaveRecord builders;
  if (!r.Field(b, "m_ConstructionCount", T::kInt) || !r.Field(b, "m_NumberOfBuilders", T::kInt, 1, &builders)) {
    return false;
  }
  // The game's table holds 50 builders; a larger or negative count would make
  // the records after the 50th be taken for the weather section.
  const auto count = static_cast<std::int32_t>(builders.Bits(0));
  // Tested before the unsigned cast, where -1 would become 4294967295 and be reported as too many
  // instead of negative. In the next test 50 passes and 51 fails.
  if (count < 0) return r.source().Fail(builders.offset, b, "m_NumberOfBuilders", "negative count");
  if (static_cast<std::uint32_t>(count) > kMaxBuilders) {
    return r.source().Fail(builders.offset, b, "m_NumberOfBuilders",
                           std::to_string(count) + " builders, at most " + std::to_string(kMaxBuilders));
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (!r.Fields(b, r.Element("", "Builder", static_cast<std::uint64_t>(i)),
                  {{"ID", T::kInt, 1}, {"Status", T::kInt, 1}, {"Location", T::kUint, 1}, {"BuildID", T::kInt, 1},
                   {"ManuallyAssigned", T::kBool, 1}})) {
      return false;
    }
  }
  return true;
}

// Like the events, this section has no class record, so its offset is the stream position on
// entry.
bool ReadWeather(BodyReader& r, OldBlock& b) {
  b.offset = r.source().Position();
  return r.Fields(
      b, "",
      {{"m_LightIndex", T::kUint, 1}, {"m_LightPrevIndex", T::kUint, 1}, {"m_WeatherTime", T::kFloat, 1},
       {"m_DesireModifiers", T::kFloatArray, 26}, {"m_dwNextEvent", T::kInt, 1}, {"m_dwNumEvents", T::kInt, 1},
       {"m_bLightFlash", T::kBool, 1}, {"m_dwLightCol", T::kInt, 1}, {"m_fFlashTime", T::kFloat, 1},
       {"m_bManual", T::kBool, 1}, {"m_ManualCol", T::kUint, 1}, {"m_fLightningStrikeTime", T::kFloat, 1},
       {"m_dwStrikeLevel", T::kInt, 1}, {"m_dwStrikeBuilding", T::kInt, 1}, {"m_bStrikeBuilding", T::kBool, 1},
       {"m_rStrikeArea.top", T::kUint, 1}, {"m_rStrikeArea.bottom", T::kUint, 1}, {"m_rStrikeArea.left", T::kUint, 1},
       {"m_rStrikeArea.right", T::kUint, 1}, {"m_StrikePoint.x", T::kFloat, 1}, {"m_StrikePoint.y", T::kFloat, 1},
       {"m_StrikePoint.z", T::kFloat, 1}, {"m_bStrikes", T::kBool, 1}, {"m_LightningLightmap", T::kBool, 1},
       {"PrevState", T::kUint, 1}, {"CurState", T::kUint, 1}, {"m_LastCol", T::kDword, 1},
       {"m_dwDayOffset", T::kInt, 1}, {"m_dwCurDayOffset", T::kInt, 1}});
}

// Reads the sections in their order in the save and stops at the first failure. The call order is
// the format: moving a call makes the reads start at the wrong records. Blocks are added before
// they are filled, so a failure leaves partial sections behind, which ReadOldSaveBody discards.
bool ReadSections(BodyReader& r, OldSaveBody& body) {
  auto& s = body.sections;
  OldBlock& world = AddSection(s, "World");
  world.offset = body.world_offset;
  if (!ReadWorld(r, world)) return false;
  if (!ReadWorldMap(r, AddSection(s, "WorldMap"))) return false;
  OldBlock& path = AddSection(s, "Path");
  if (!r.source().EnterSection(path, "Path") || !r.Field(path, "sizeof", T::kUint)) return false;
  if (!ReadObjectManager(r, AddSection(s, "ObjectManager"), body.objects)) return false;
  OldBlock& player = AddSection(s, "Player");
  if (!r.source().EnterSection(player, "Player") ||
      !r.Fields(player, "", {{"sizeof", T::kUint, 1}, {"Name", T::kWString, 0}, {"Cash", T::kFloat, 1}})) {
    return false;
  }
  OldBlock& ferry = AddSection(s, "FerryManager");
  OldBlock& events = AddSection(s, "EventManager");
  if (!ReadFerry(r, ferry) || !ReadEvents(r, events)) return false;
  if (!ReadRepair(r, AddSection(s, "RepairManager")) || !ReadFeedback(r, AddSection(s, "FeedbackManager")) ||
      !ReadMessages(r, AddSection(s, "MessageHandler")) || !ReadView(r, AddSection(s, "Quorbix")) ||
      !ReadCleaning(r, AddSection(s, "CleaningManager"))) {
    return false;
  }
  OldBlock& construction = AddSection(s, "ConstructionManager");
  OldBlock& weather = AddSection(s, "Weather");
  return ReadConstruction(r, construction) && ReadWeather(r, weather);
}

}  // namespace

namespace detail {

// Returns room for size bytes without claiming it: used_ is not advanced here. A request that does
// not fit starts a new chunk and gives up the rest of the old one, as when 12 bytes are wanted and
// 10 are left. The chunks sit in a deque, whose emplace_back does not move existing elements, so
// earlier labels stay valid.
char* LabelStore::Reserve(std::size_t size) {
  if (chunk_ == nullptr || chunk_->size() - used_ < size) {
    chunk_ = &storage_.emplace_back(std::max(kChunk, size));
    used_ = 0;
  }
  return reinterpret_cast<char*>(chunk_->data()) + used_;
}

// With an empty prefix the table's own string becomes the label, so names have to outlive the
// block, as string literals do. Reading stops at the first refused record, and the fields before
// it stay in the block.
bool BodyReader::Fields(OldBlock& block, std::string_view prefix, std::initializer_list<FieldEntry> table) {
  for (const FieldEntry& entry : table) {
    const std::string_view label = prefix.empty() ? entry.name : labels_.Join(prefix, entry.name);
    if (!source_.ReadField(block, label, entry.tag, entry.count, nullptr)) return false;
  }
  return true;
}

// Reads a list length and refuses one that the rest of the input could not hold. A record is
// reckoned at no less than 2 bytes, so 540 bytes left with 27 records per element allow 10
// elements. per_element is a divisor and must not be zero; it has to be the smallest number of
// records an element takes, or valid lists would be refused.
bool BodyReader::Count(OldBlock& block, std::string_view label, SaveTag tag, std::uint32_t per_element,
                       std::uint32_t& count) {
  SaveRecord record;
  if (!source_.ReadField(block, label, tag, 1, &record)) return false;
  count = record.Bits(0);
  if (tag == SaveTag::kInt && static_cast<std::int32_t>(count) < 0) {
    return source_.Fail(record.offset, block, label, "negative count");
  }
  if (count > source_.Remaining() / 2 / per_element) {
    return source_.Fail(record.offset, block, label,
                        "count " + std::to_string(count) + " exceeds the remaining records");
  }
  return true;
}

}  // namespace detail

// Fills a fresh body and moves it into the caller's on success, so a failure leaves the caller's
// body as it was. The source must already stand at the first world record: world_offset is
// recorded for the block, but nothing here seeks to it.
bool ReadOldSaveBody(RecordSource& source, const OldSaveHeader& header, OldSaveBody& body) {
  OldSaveBody fresh;
  fresh.saved_at = header.saved_at;
  fresh.scenario = header.scenario;
  fresh.day = header.day;
  fresh.day_time = header.day_time;
  fresh.cash = header.cash;
  fresh.guests = header.guests;
  fresh.title = header.title;
  fresh.sandbox = header.sandbox;
  fresh.world_offset = header.world_offset;
  // Labels built while reading live in this storage and the fields refer to them, so it travels
  // with the body. Storage that the caller's body already has is used again.
  fresh.storage = body.storage ? body.storage : std::make_shared<std::deque<std::vector<std::uint8_t>>>();
  // Blocks are referenced while later sections are appended.
  fresh.sections.reserve(16);
  BodyReader reader(source, *fresh.storage);
  if (!ReadSections(reader, fresh)) return false;
  body = std::move(fresh);
  return true;
}

// body is cleared first, so unlike the overload above, a failure leaves it empty. The fields of a
// successful read point into input, which the caller has to keep alive as long as the body.
bool ReadOldSaveBody(std::span<const std::uint8_t> input, OldSaveBody& body, std::string& error) {
  body = OldSaveBody{};
  SaveStream stream{input.data(), input.size(), 0};
  OldSaveHeader header;
  if (!ReadOldSaveHeader(stream, header, error)) return false;
  StreamSource source(stream, error, input.size());
  OldSaveBody fresh;
  if (!ReadOldSaveBody(source, header, fresh)) return false;
  // The weather section has to end exactly where the input does; a body that parsed but left bytes
  // over is refused.
  if (stream.position != input.size()) {
    error = "offset " + std::to_string(stream.position) + ": records after the weather section";
    return false;
  }
  body = std::move(fresh);
  return true;
}

}  // namespace vux::convert
