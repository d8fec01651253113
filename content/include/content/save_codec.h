#pragma once
// The save document codec: which pack a save belongs to, floats that survive
// exactly, writing the document to its file, and filling the save schema's
// defaults into the object records of a loaded document.
//
// Writing: the caller builds the document in the engine's form, SlotsToRecords
// (save_forms.h) turns it into the file's form, WriteVuxSaveDocument validates
// and writes it (the object records may come one at a time from a
// RecordSource instead). Loading: ValidateVuxSaveDocument (save_check.h), then
// FillSaveDefaults, then RecordsToSlots.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vux::json_schema {
class Registry;
}

namespace vux::formats {

// The identity of the installed pack as a save records it and is checked against.
struct SaveOrigin {
  std::string file;                              // old save slot a converted save came from
  std::string id = "mirtavale-2002";             // pack id
  std::string content_version = "1.0.0";         // the pack's content version
  std::string pack_hash;                         // SHA-256 of "pack.json", lower-case hex
  std::string language;                          // the pack's language code
  std::map<std::string, std::string> texts;      // the language's text entries (UTF-8)
  std::map<std::int32_t, std::string> states;    // object-script state names by number
};

// Fills `origin` from the pack directory: "pack.json" (read directly, not
// through the mod layer), its digest, the language's text table and the
// object-script vocabulary (both through the mod layer). False with `error`
// when the manifest, its identity members or the text table cannot be read;
// a missing vocabulary leaves `states` empty.
bool ReadSavePackOrigin(const std::filesystem::path& pack_dir, SaveOrigin& origin, std::string& error);

// A float member: the shortest decimal that reads back to the same float, or
// "f32:%08x" for infinities and NaNs.
nlohmann::ordered_json SaveFloat(std::uint32_t bits);

// The float bits of a member: any number (rounded to float) or "f32:" with
// exactly eight hex digits; nothing for anything else.
std::optional<std::uint32_t> SaveFloatBits(const nlohmann::json& value);

// Validates the document against "vux.save" and writes it to `file` (members in
// insertion order, one space of indent per level, then a line feed). The text
// goes to a temporary file beside `file`, which replaces `file` only once it is
// completely written, so a failed write leaves an existing save as it was.
bool WriteVuxSaveDocument(const nlohmann::ordered_json& document, const std::filesystem::path& file,
                          const json_schema::Registry& registry, std::string& error);
// The same for a document the caller gives up: once it has passed the checks
// it is left null (freed beside the file's sync where it can be). A refused
// document is left as it was.
bool WriteVuxSaveDocument(nlohmann::ordered_json&& document, const std::filesystem::path& file,
                          const json_schema::Registry& registry, std::string& error);

// The object records of a save, made one at a time as the writer asks.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Back to the first record.
  virtual void Restart() = 0;
  // The next record, in the engine's form, into `record`; false after the
  // last, or with `error` set when a record cannot be made.
  virtual bool Next(nlohmann::ordered_json& record, std::string& error) = 0;
};

// The same for a document, in the file's form, whose "objects" is an empty
// array standing for the records of `objects`: each record is turned into the
// file's form, checked and written before the next is made, so that a
// resort's thousands never stand in memory together. The file, the refusals
// and their lines are those of the document holding the records; the first
// record that cannot be made refuses the save with its error.
bool WriteVuxSaveDocument(nlohmann::ordered_json&& document, RecordSource& objects, const std::filesystem::path& file,
                          const json_schema::Registry& registry, std::string& error);

// Adds the missing members of every object record from the defaults of the
// "vux.save" schema in `registry` (nothing when the registry lacks it). Meant
// for documents that passed ValidateVuxSaveDocument; other values are left
// alone where they do not fit.
void FillSaveDefaults(nlohmann::json& document, const json_schema::Registry& registry);

}  // namespace vux::formats
