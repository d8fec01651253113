// Object records of every type whose every saved field is fuzzed (flags above
// 1, catalog indexes without keys, texts without their zero, any sprite
// direction), written by WriteObjectJson: a record that is written passes the
// save schema's object definition, and a record that is refused names one of
// the writer's messages.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "content/save_forms.h"
#include "objects/save_fields.h"
#include "savegame/world_save.h"
#include "savegame_testsupport/every_kind_world.h"
#include "testsupport/fuzz_input.h"

namespace {

using namespace vux;
using nlohmann::ordered_json;
using testsupport::FuzzInput;

using save_test::EveryKindWorld;
using Kind = save_test::ObjectKind;
constexpr const auto& kKinds = save_test::kEveryKind;

// Gives every field the table names a value from the input.
class Filler : public world_save::FieldVisitor {
 public:
  explicit Filler(FuzzInput& in) : in_(in) {}
  // Reading is true because this visitor supplies values and takes none, so a table that asks sees
  // the walk as a load.
  bool Reading() const override { return true; }
  void Fail(std::string_view) override {}
  void Float(std::string_view, float& v) override { v = in_.Take<float>(); }
  void Flag(std::string_view, std::uint8_t& v) override { v = Small(); }
  // The range is ignored here and in Unsigned, so numbers outside what the table declares reach
  // the writer too.
  void Int(std::string_view, std::int32_t& v, world_save::IntRange) override { v = in_.Take<std::int32_t>(); }
  void Unsigned(std::string_view, std::uint32_t& v, world_save::IntRange) override { v = in_.Take<std::uint32_t>(); }
  void Byte(std::string_view, std::uint8_t& v) override { v = in_.Take<std::uint8_t>(); }
  // The byte is made signed before the remainder, which keeps the sign, so the index runs from -5
  // to 5: byte 8 gives 2, byte 255 gives -1 and byte 200, read as -56, gives -2. The catalog of
  // the run has two buildings, one beer and one event, so both known and unknown indexes come up.
  void CatalogKey(std::string_view, std::int32_t& index, world_save::CatalogTable) override {
    index = static_cast<std::int8_t>(in_.Take<std::uint8_t>()) % 6;
  }
  void Name(std::string_view, char* bytes, std::size_t width) override {
    // One input byte decides each position: a multiple of 4 puts a zero there, and another value
    // puts the letter of that position. When no zero is drawn, the name fills its whole width
    // without a terminator.
    for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<char>(in_.Take<std::uint8_t>() % 4 == 0 ? 0 : 'a' + i % 26);
  }
  void Text(std::string_view, std::u16string& text, std::size_t) override {
    text.assign(in_.Take<std::uint8_t>() * 2u, static_cast<char16_t>(in_.Take<std::uint16_t>()));
  }
  void Counter(std::string_view, std::int32_t& v) override { v = in_.Take<std::int32_t>(); }
  void JobFlag(std::string_view, std::int32_t, bool) override {}
  void Ints(std::string_view, std::int32_t* values, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) values[i] = in_.Take<std::int32_t>();
  }
  void Unsigneds(std::string_view, std::uint32_t* values, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) values[i] = in_.Take<std::uint32_t>();
  }
  void Bytes(std::string_view, std::uint8_t* values, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) values[i] = in_.Take<std::uint8_t>();
  }
  void Floats(std::string_view, float* values, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) values[i] = in_.Take<float>();
  }
  void Point(std::string_view, float* values, std::size_t count) override { Floats({}, values, count); }
  void Rect(std::string_view, std::int32_t* values) override { Ints({}, values, 4); }
  void Sprite(std::string_view, world_save::SavedSprite& s) override {
    s.start_time = in_.Take<float>();
    s.anim = in_.Take<std::uint32_t>();
    s.dir = in_.Take<std::uint8_t>() % 6;
    s.lit = Small();
    s.keyline = Small();
  }
  // The sprite is filled even when it is absent, but the answer stays the object's own, so the
  // input cannot claim a sprite that the object lacks.
  bool Attached(std::string_view key, world_save::SavedSprite& s, bool present) override {
    Sprite(key, s);
    return present;
  }
  void CatalogKeyList(std::string_view, std::string_view, std::int32_t&, std::int32_t*, std::size_t,
                      world_save::CatalogTable) override {}
  void IntList(std::string_view, std::vector<std::int32_t>& values) override {
    values.assign(in_.Take<std::uint8_t>() % 4, in_.Take<std::int32_t>());
  }
  // Lists can nest, so each open list keeps its own remaining count, from 0 to 2, on the stack.
  std::size_t BeginList(std::string_view, std::size_t) override {
    lists_.push_back(in_.Take<std::uint8_t>() % 3);
    return lists_.back();
  }
  // The count is tested and then lowered, so a list of 2 answers true, true, false. The false
  // answer wraps the unsigned count, which is why EndList has to drop it before NextElement is
  // asked again.
  bool NextElement() override { return lists_.back()-- > 0; }
  void EndList() override { lists_.pop_back(); }
  bool Present(std::string_view, bool present) override { return present; }

 private:
  // Mostly 0 or 1, sometimes a byte a flag cannot hold.
  std::uint8_t Small() {
    // Bytes under 240 are cut to their lowest bit, so 7 becomes 1; the 16 values from 240 to 255
    // pass unchanged.
    const std::uint8_t b = in_.Take<std::uint8_t>();
    return b < 240 ? b & 1 : b;
  }
  FuzzInput& in_;
  std::vector<std::size_t> lists_;
};

const json_schema::Registry& ObjectSchema() {
  static json_schema::Registry registry = [] {
    json_schema::Registry r;
    std::string error;
    formats::LoadEmbeddedSchemas(r, error);
    // Validate finds a schema by its id, so this wrapper gives the object definition inside the
    // save schema an id of its own.
    r.Add(nlohmann::json{{"$id", "fuzz.object"}, {"$ref", "vux.save#/$defs/object"}}, error);
    return r;
  }();
  return registry;
}

// The whole message has to match: a lower-case word and a number, then the rotation message or a
// field path with its complaint, as in "hut 3.sprite.lit: bool value 241". The path admits no
// digits, so a message with a list index in its path would trap.
const std::regex kMessages(
    R"(^[a-z]+ \d+(: building rotation out of range|\.[a-z_.\[\]]+: (bool value \d+|no catalog (buildings|beers|events) entry -?\d+))$)");

}  // namespace

// The run's object leaves with what it posted; the world stays. Nothing a
// run makes outlives it, so that the leak check stays quiet.
void Forget(EveryKindWorld& world, object::Base& o) {
  // The object goes first, so that any message its deletion posts is cleared by the lines below as
  // well.
  world.manager->DeleteObject(o.id);
  world.handler->pending.clear();
  world.handler->ready.clear();
  world.handler->dispatch_depth = 0;
  object_test::Day().posted.clear();
  object_test::Shows() = object_test::ShowLog{};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Made once and never deleted; the static pointer keeps the world reachable, so a leak checker
  // does not report it.
  static EveryKindWorld* world = new EveryKindWorld;
  FuzzInput in(data, size);
  const Kind& kind = kKinds[in.Take<std::uint8_t>() % std::size(kKinds)];
  object::Base* o = world->Create(kind.name, kind.type);
  if (o == nullptr) return 0;
  Filler filler(in);
  object::ObjectSaveFields(*o, filler);
  const world_save::JsonContext context = world_save::MakeJsonContext(
      formats::SaveOrigin{}, nlohmann::json{{"buildings", {"bar", "stage"}}, {"beers", {"lager"}}, {"events", {"show"}}});
  ordered_json record;
  std::string error;
  const bool written = world_save::WriteObjectJson(*o, context, record, error);
  // The checks below need only the record and the error, so the object is removed before them and
  // a refused record is cleaned up too.
  Forget(*world, *o);
  if (!written) {
    if (!std::regex_match(error, kMessages)) __builtin_trap();
    return 0;
  }
  // SlotsToRecords works on a whole document, so the record becomes the one element of an objects
  // array and is validated from there after the conversion.
  ordered_json document = {{"objects", ordered_json::array({std::move(record)})}};
  formats::SlotsToRecords(document);
  if (!ObjectSchema().Validate("fuzz.object", document["objects"][0]).empty()) __builtin_trap();
  return 0;
}
