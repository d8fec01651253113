/*
 * Converts the installation's sound script into one JSON document. ConvertScript finds the four
 * input files, decodes the script, and collects the sample, sprite and animation names that it may
 * refer to. Parser then walks the text once, filling the document and throwing ScriptError at the
 * first broken rule; ParseSoundScript turns that into a message with a byte position. The document
 * is written only after it passes its schema. Other exceptions travel up to ConvertSoundScript,
 * which reports them as an ordinary failure.
 */
#include "convert/sound_script.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/ascii.h"
#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert/sound_samples.h"
#include "convert/sprite_bank.h"
#include "document_text.h"

namespace vux::convert {
namespace {

using Json = nlohmann::ordered_json;

// A token of 51 characters passes; a 52nd raises the error.
constexpr std::size_t kLongestToken = 51;
// This limit and the next count over the whole script, not per block.
constexpr int kMostSpriteBlocks = 30;
constexpr int kMostBuildings = 20;
// Valid group ids run from 0 to 19.
constexpr int kGroupCount = 20;

// Pairs the word used in the script, matched without regard to case, with the member it fills
// under "events".
struct Opinion {
  const char* word;
  const char* key;
};

constexpr Opinion kOpinions[] = {
    {"Male_StinkyToilet", "guest_male_stench"},
    {"Male_Vomit", "guest_male_vomit"},
    {"Male_Vandalism", "guest_male_vandalism"},
    {"Male_Fight", "guest_male_fight"},
    {"Male_Topless", "guest_male_topless"},
    {"Male_WetTShirt", "guest_male_wet_shirt"},
    {"Male_BuildingQueueClosed", "guest_male_queue_closed"},
    {"Male_GoodSale", "guest_male_purchase_good"},
    {"Male_BadSale", "guest_male_purchase_bad"},
    {"Female_StinkyToilet", "guest_female_stench"},
    {"Female_Vomit", "guest_female_vomit"},
    {"Female_Vandalism", "guest_female_vandalism"},
    {"Female_Fight", "guest_female_fight"},
    {"Female_BuildingQueueClosed", "guest_female_queue_closed"},
    {"Female_GoodSale", "guest_female_purchase_good"},
    {"Female_BadSale", "guest_female_purchase_bad"},
};

// A finding of the grammar; the parser's edge adds the byte position.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// C's atoi on a token, saturated instead of undefined on overflow.
int ReadInt(std::string_view token) {
  // Reading stops at the first character that is not a digit, so "12abc" gives 12 and a token
  // without digits gives 0.
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  std::int64_t value = 0;
  for (; i < token.size() && ascii::IsDigit(token[i]); ++i) {
    // Capping after each digit keeps the next multiplication by ten far from overflowing 64 bits.
    // The cap still lies outside the int range, so "99999999999" is clamped to 2147483647, and to
    // -2147483648 with a minus sign.
    value = std::min<std::int64_t>(value * 10 + (token[i] - '0'), std::int64_t{1} << 32);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

std::string GroupName(int number) { return "group_" + std::to_string(number); }

// Reads the text once from front to back, with one method per block type. It keeps a view of the
// text and references to the names and the document, so all three must outlive it. Use one Parser
// per script, since its position and counters are not reset.
class Parser {
 public:
  Parser(std::string_view text, const SoundNames& names, Json& document)
      : text_(text), names_(names), doc_(document) {}

  // Tokens are consumed before their value is judged, so after a rejected value this lies just
  // past the token, not at its start.
  std::size_t Position() const { return pos_; }

  void Run() {
    doc_ = Json::object();
    doc_["format"] = "vux.sound_script";
    doc_["version"] = 2;
    // Creating the members up front fixes their order in the output and lets the block methods
    // test for duplicates even before an entry exists.
    for (const char* member : {"crowd", "groups", "sprite_sounds", "building_sounds", "events"}) {
      doc_[member] = Json::object();
    }
    // The text may end only here, between blocks. Inside a block the next Token call throws.
    while (SkipBlank()) {
      // Commands and "End" must match in exact case, unlike the names inside the blocks. A block
      // type may occur more than once and adds to the same document.
      const std::string command = Token();
      if (command == "Groups") Groups();
      else if (command == "CrowdSound") Crowd();
      else if (command == "SpriteSounds") SpriteSounds();
      else if (command == "OpinionSounds") OpinionSounds();
      else if (command == "BuildingSounds") BuildingSounds();
      else throw ScriptError("invalid Sounds.mvx command " + command);
    }
    Finish();
  }

 private:
  // Skips whitespace and '/' comments; false at the end of the text.
  bool SkipBlank() {
    while (pos_ < text_.size()) {
      if (IsWhitespace(text_[pos_])) {
        ++pos_;
      } else if (text_[pos_] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        return true;
      }
    }
    return false;
  }

  std::string Token() {
    // The order of the tests matters: SkipBlank returning true is what makes reading the character
    // valid. A zero byte can neither start a token nor belong to one.
    if (!SkipBlank() || text_[pos_] == '\0') throw ScriptError("missing or oversized token");
    const std::size_t start = pos_;
    // A semicolon is a token by itself and also ends the one before it, so "5;" reads as "5" and
    // then ";".
    if (text_[pos_] == ';') {
      ++pos_;
    } else {
      while (pos_ < text_.size() && !IsWhitespace(text_[pos_]) && text_[pos_] != '\0' && text_[pos_] != ';') {
        if (pos_ - start == kLongestToken) throw ScriptError("missing or oversized token");
        ++pos_;
      }
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  std::string LowerToken() { return ascii::ToLower(Token()); }
  int IntToken() { return ReadInt(Token()); }

  // C's atof; an infinite or NaN value has no JSON form and is refused.
  double DecimalToken(const std::string& entry) {
    // strtod needs a terminated string, which a view into the text would not give. Text that is
    // not a number reads as 0, and an overflowing "1e999" reads as infinity and is refused below.
    const std::string token = Token();
    const double value = std::strtod(token.c_str(), nullptr);
    if (!std::isfinite(value)) throw ScriptError("non-finite value for " + entry);
    return value;
  }

  // Reads the next token; false when it is "End".
  bool Entry(std::string& first) {
    first = Token();
    return first != "End";
  }

  // Reads pairs of id and limit: "3 5" becomes "group_3" with limit 5. The duplicate test looks at
  // the document, so it also spans separate Groups blocks.
  void Groups() {
    std::string token;
    while (Entry(token)) {
      const int number = ReadInt(token);
      if (number < 0 || number >= kGroupCount) throw ScriptError("invalid group id");
      const std::string name = GroupName(number);
      if (doc_["groups"].contains(name)) throw ScriptError("group listed twice");
      const int limit = IntToken();
      doc_["groups"][name] = Json{{"limit", limit}};
    }
  }

  // Unlike the other blocks this one has no duplicate test; a repeated word replaces the earlier
  // value.
  void Crowd() {
    std::string token;
    while (Entry(token)) {
      const std::string word = ascii::ToLower(token);
      const char* member = word == "fadetime"    ? "fade_time"
                           : word == "maxnumber" ? "max_number"
                           : word == "maxvolume" ? "max_volume"
                                                 : nullptr;
      if (member == nullptr) throw ScriptError("unrecognized CrowdSound command");
      doc_["crowd"][member] = DecimalToken(member);
    }
  }

  // The optional "Group <n>" prefix and the sample count, then the samples.
  Json Choice(bool at_least_one) {
    // For example "Group 4 2 splash 1 dive 0.5" gives group "group_4" and two sounds, splash at
    // volume 1 and dive at 0.5. Without the prefix the first token is already the count and no
    // "group" member is written.
    Json choice = Json::object();
    std::string token = Token();
    if (token == "Group") {
      const int number = IntToken();
      if (number < 0 || number >= kGroupCount) throw ScriptError("invalid sound group");
      choice["group"] = GroupName(number);
      // The group may be declared later in the script or not at all, so the number is only noted
      // here and settled in Finish.
      referenced_.insert(number);
      token = Token();
    }
    // Callers that pass false accept a count of zero or less, which skips the loop and yields an
    // empty "sounds" array.
    const int count = ReadInt(token);
    if (at_least_one && count < 1) throw ScriptError("zero sound count");
    Json sounds = Json::array();
    for (int i = 0; i < count; ++i) {
      // The token must equal a key from the sample index, which is lowered and has lost its ".wav"
      // ending.
      const std::string sample = LowerToken();
      if (!names_.samples.contains(sample)) throw ScriptError("sample not found");
      const double volume = DecimalToken("sample " + sample);
      sounds.push_back(Json{{"sample", sample}, {"volume", volume}});
    }
    choice["sounds"] = std::move(sounds);
    return choice;
  }

  void SpriteSounds() {
    // Counted before anything is read, so the 31st block fails whatever it holds.
    if (++sprite_blocks_ > kMostSpriteBlocks) throw ScriptError("too many sprites");
    const std::string sprite = LowerToken();
    const auto found = names_.sprites.find(sprite);
    if (found == names_.sprites.end()) throw ScriptError("sprite not found");
    if (doc_["sprite_sounds"].contains(sprite)) throw ScriptError("sprite listed twice");
    // Only this sprite's own animations are accepted in the block; another sprite's names are
    // refused.
    const std::vector<std::string>& animations = found->second;
    Json block = Json::object();
    std::string token;
    while (Entry(token)) {
      const std::string animation = ascii::ToLower(token);
      if (std::find(animations.begin(), animations.end(), animation) == animations.end()) {
        throw ScriptError("animation not found");
      }
      if (block.contains(animation)) throw ScriptError("animation listed twice");
      block[animation] = Choice(true);
    }
    // The block is stored only once its "End" was read, so the document never holds a half-read
    // sprite.
    doc_["sprite_sounds"][sprite] = std::move(block);
  }

  void OpinionSounds() {
    std::string token;
    while (Entry(token)) {
      const Opinion* opinion = nullptr;
      // The table's words are distinct, so scanning on after a match cannot change the result.
      for (const Opinion& o : kOpinions) {
        if (ascii::EqualsNoCase(token, o.word)) opinion = &o;
      }
      if (opinion == nullptr) throw ScriptError("unrecognized opinion");
      if (doc_["events"].contains(opinion->key)) throw ScriptError("opinion listed twice");
      doc_["events"][opinion->key] = Choice(false);
    }
  }

  // Each entry is a building, a sample, a volume and a loop flag, where a nonzero number means
  // true. Building names are checked for repeats only, not against a list of known ones.
  void BuildingSounds() {
    std::string token;
    while (Entry(token)) {
      if (++buildings_ > kMostBuildings) throw ScriptError("too many buildings");
      const std::string building = ascii::ToLower(token);
      if (doc_["building_sounds"].contains(building)) throw ScriptError("building listed twice");
      const std::string sample = LowerToken();
      if (!names_.samples.contains(sample)) throw ScriptError("building sound not found");
      const double volume = DecimalToken("building " + building);
      const bool loop = IntToken() != 0;
      doc_["building_sounds"][building] = Json{{"sample", sample}, {"volume", volume}, {"loop", loop}};
    }
  }

  // Runs after the last block because only then is it known which groups were declared. If a sound
  // uses "Group 7" and no Groups block lists 7, "group_7" is added with limit 0. An empty "crowd"
  // is removed, while the other members stay even when empty.
  void Finish() {
    if (doc_["crowd"].empty()) doc_.erase("crowd");
    for (int number : referenced_) {
      const std::string name = GroupName(number);
      if (!doc_["groups"].contains(name)) doc_["groups"][name] = Json{{"limit", 0}};
    }
  }

  std::string_view text_;
  const SoundNames& names_;
  Json& doc_;
  std::size_t pos_ = 0;
  // As a set it keeps each number once and in ascending order, which is also the order in which
  // Finish adds missing groups.
  std::set<int> referenced_;
  int sprite_blocks_ = 0;
  int buildings_ = 0;
};

}  // namespace

// On failure the document may be partly filled and should be discarded. Only grammar findings are
// caught here; other exceptions pass through to the caller.
bool ParseSoundScript(std::string_view text, const SoundNames& names, Json& document, std::string& error) {
  Parser parser(text, names, document);
  try {
    parser.Run();
    return true;
  } catch (const ScriptError& e) {
    error = std::string(e.what()) + " at byte " + std::to_string(parser.Position());
    return false;
  }
}

namespace {

constexpr std::uint64_t kScriptCap = std::uint64_t{1} << 20;
constexpr std::uint64_t kSpriteHeaderCap = std::uint64_t{64} << 20;

// The sample keys of the bank index and the sprite and animation names of the
// sprite header, lowered.
bool ReadSoundNames(const ByteSource& source, const std::string& index_path, const std::string& bank_path,
                    const std::string& sprite_path, SoundNames& names, std::string& error) {
  // This buffer serves both files in turn, so nothing taken from the index may still point into it
  // when the sprite header is read. The sample names are inserted before that.
  std::vector<std::uint8_t> bytes;
  if (!ReadBoundedFile(source, index_path, kSampleIndexCap, bytes, error)) return false;
  // Only the bank's size is needed, to check the index records; no sound data is read.
  const std::optional<std::uint64_t> bank_size = source.Size(bank_path);
  if (!bank_size) {
    error = CannotRead(source, bank_path);
    return false;
  }
  std::vector<SoundSample> samples;
  if (!ParseSampleIndex(bytes, *bank_size, samples, error)) {
    error = "mvsnd.hdr: " + error;
    return false;
  }
  for (const SoundSample& s : samples) names.samples.insert(s.name);

  if (!ReadBoundedFile(source, sprite_path, kSpriteHeaderCap, bytes, error)) return false;
  SpriteBank bank;
  if (!ParseSpriteBank(bytes, bank, error)) {
    error = "MVSprite.hdr: " + error;
    return false;
  }
  for (const SpriteRecord& sprite : bank.sprites) {
    // Sprites whose names differ only in case share one entry, and their animations are joined in
    // one list.
    std::vector<std::string>& animations = names.sprites[ascii::ToLower(sprite.name)];
    for (const SpriteAnimRecord& a : sprite.animations) animations.push_back(ascii::ToLower(a.name));
  }
  return true;
}

bool ConvertScript(const ByteSource& source, PackSink& sink, const json_schema::Registry& schemas, int& count,
                   std::string& error) {
  const std::optional<std::string> script_path = FindFile(source, "Data/Sounds/Sounds.mvx");
  const std::optional<std::string> index_path = FindFile(source, kSampleIndexPath);
  const std::optional<std::string> bank_path = FindFile(source, kSampleBankPath);
  const std::optional<std::string> sprite_path = FindFile(source, "Data/Sprites/MVSprite.hdr");
  if (!script_path || !index_path || !bank_path || !sprite_path) {
    error = "missing installation Data/Sounds/Sounds.mvx, mvsnd.hdr or mvsnd.spf, or Data/Sprites/MVSprite.hdr";
    return false;
  }
  std::vector<std::uint8_t> script;
  if (!ReadBoundedFile(source, *script_path, kScriptCap, script, error)) return false;
  std::string text(script.size(), '\0');
  // The cast keeps the low byte of the complement. A byte of 0xFF becomes zero, which Token
  // refuses where a token is expected.
  for (std::size_t i = 0; i < script.size(); ++i) text[i] = static_cast<char>(~script[i]);

  SoundNames names;
  if (!ReadSoundNames(source, *index_path, *bank_path, *sprite_path, names, error)) return false;
  Json document;
  if (!ParseSoundScript(text, names, document, error)) {
    error = "Sounds.mvx: " + error;
    return false;
  }
  // Validation comes before the write, so a document that breaks the schema never reaches the
  // pack.
  if (!formats::ValidateDocument(schemas, "vux.sound_script", document, error)) return false;
  if (!sink.WriteText("sounds/sound_script.json", DocumentText(document), error)) return false;
  count = 1;
  return true;
}

}  // namespace

// `count` is 1 after success and 0 after a failure, since it is set only once the write has gone
// through.
bool ConvertSoundScript(const ByteSource& source, PackSink& sink, const json_schema::Registry& schemas, int& count,
                        std::string& error) {
  count = 0;
  try {
    return ConvertScript(source, sink, schemas, count, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
