/*
 * Parses the individual commands of a world script. ParseCommand picks a method by keyword; the
 * method takes its payload from Add and fills it with the words that follow, read one at a time
 * with Word, IntWord and RealWord. Arguments are positional and so must be read in script order,
 * while options run up to a ';'. Methods without options finish with one extra Word() to step over
 * the closing ';'. The code relies on Fail not returning, as the lines after it use the values it
 * has just rejected.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "base/ascii.h"
#include "script_numbers.h"
#include "world_parser.h"

namespace vux::world_script_parse::detail {

using namespace script;

namespace {

// Returns -1 when no row matches, so the values in a table must not be negative.
template <class Row, std::size_t N>
int Lookup(const Row (&rows)[N], std::string_view word, bool ignore_case) {
  for (const Row& row : rows) {
    if (ignore_case ? ascii::EqualsNoCase(row.first, word) : row.first == word) return row.second;
  }
  return -1;
}

using Named = std::pair<std::string_view, int>;

}  // namespace

// Returns false for a word that is no command and leaves it to the caller. Keywords must match in
// case, except Area.
bool Parser::ParseCommand(std::string_view word) {
  static constexpr std::pair<std::string_view, CommandKind> kValueCommands[] = {
      {"Set", kSet}, {"Add", kAdd}, {"Minus", kMinus}, {"Multiply", kMultiply}, {"Divide", kDivide}};
  for (const auto& [name, kind] : kValueCommands) {
    if (word == name) return ParseValueCommand(kind), true;
  }
  if (word == "If") return ParseIf(), true;
  // Else adds no command; it marks the If that is currently open.
  if (word == "Else") {
    if (open_if_ == nullptr) Fail("Else without If");
    open_if_->else_flag = 1;
    return true;
  }
  if (word == "Function") return ParseFunction(), true;
  if (word == "Message") return ParseMessage(), true;
  if (word == "ChangeState") return ParseChangeState(), true;
  if (word == "PlaySound") return ParseSound(), true;
  if (word == "Create") return ParseCreate(), true;
  if (word == "Path") return ParseTileLine(kPath), true;
  if (word == "Grass") return ParseTileLine(kGrass), true;
  if (word == "LoadScript") return ParseTextPair(kLoadScript), true;
  if (word == "ShowMenu") return ParseShowMenu(), true;
  if (ascii::EqualsNoCase(word, "Area")) return ParseArea(), true;
  if (word == "BoatPoint") return ParseBoatPoint(), true;
  if (word == "BoatEntry") return ParseBoatGate(kBoatEntry), true;
  if (word == "BoatExit") return ParseBoatGate(kBoatExit), true;
  if (word == "BoatEvent") return ParseBoatEvent(), true;
  if (word == "CircuitPoint") return ParseCircuitPoint(), true;
  if (word == "Disaster") return ParseDisaster(), true;
  if (word == "Weather") return ParseWeather(), true;
  if (word == "MoveCamera") return ParseCamera(), true;
  return false;
}

void Parser::ParseValueCommand(CommandKind kind) {
  auto* v = Add<ValueCommand>(kind);
  // Two statements rather than one expression, because the target has to be read before the
  // source.
  v->target = Operand(Word());
  v->source = Operand(Word());
  Word();
}

void Parser::ParseFunction() {
  const std::string_view name = Word();
  // Function names ignore case, while the message names in ParseMessage must match exactly.
  const VocabularyEntry* e = script_program::FindEntry(vocabulary_.functions, name, true);
  if (e == nullptr) Fail("unrecognized function in the world script: ", name);
  Add<FunctionCommand>(kFunction)->function = e->id;
  Word();
}

void Parser::ParseMessage() {
  auto* m = Add<MessageCommand>(kMessage);
  // An unknown message name sends message 0.
  const VocabularyEntry* e = script_program::FindEntry(vocabulary_.messages, Word(), false);
  m->message = e != nullptr ? e->id : 0;
  m->receiver = Operand(Word());
  m->data = Operand(Word());
  m->flags = Operand(Word());
  // The world script has no syntax for these three operands, so they are marked as absent.
  m->float_data.kind = m->state.kind = m->send_from.kind = kOperandNone;
  // Words other than Time and MaxTime are skipped without an error.
  for (std::string_view option = Word(); option != ";"; option = Word()) {
    if (option == "Time") {
      m->time = RealWord();
    } else if (option == "MaxTime") {
      m->max_time = RealWord();
    }
  }
}

void Parser::ParseChangeState() {
  auto* c = Add<StateNameCommand>(kChangeState);
  c->state = Text(Word());
  const std::string_view option = Word();
  // The ';' has been read already; another Word() here would swallow the start of the next
  // command.
  if (option == ";") return;
  if (option != "Time") Fail("ChangeState in the world script expects Time");
  c->time = RealWord();
  Word();
}

void Parser::ParseSound() {
  Add<SoundCommand>(kPlaySound)->name = Text(Word());
  Word();
}

// Reads type, key and position, which the three kinds share, then leaves the rest to the method
// for that kind. "Create Building Bar 10 20 4 Age 3 ;" gives object_kind 2, key "Bar", x 10, y 20,
// direction 4 and age 3.
void Parser::ParseCreate() {
  static constexpr Named kTypes[] = {{"Guest", 3}, {"Scenery", 1}, {"Building", 2}};
  const std::string_view type = Word();
  const int kind = Lookup(kTypes, type, false);
  // Checked before Add, so an unknown type creates no command.
  if (kind < 0) Fail("unrecognized Create type in the world script: ", type);
  auto* c = Add<CreateCommand>(kCreate);
  c->object_kind = kind;
  c->number = 1;
  // -1 marks a beer or a price that the script does not give.
  c->beer = -1;
  std::fill(std::begin(c->prices), std::end(c->prices), -1.0f);
  c->key = Text(Word());
  const std::string_view position = Word();
  if (ascii::EqualsNoCase(position, "random")) {
    // "random" is a single word that stands for both coordinates, so no y is read after it.
    c->x = c->y = -1;
  } else {
    c->x = script_program::detail::ReadInt(position);
    c->y = IntWord();
  }
  if (kind == 1) return ParseCreateScenery(*c);
  if (kind == 3) return ParseCreateGuest(*c);
  // A building has a direction even at a random position; scenery has one only at a fixed
  // position, and a guest has none.
  c->direction = IntWord();
  ParseCreateBuilding(*c);
}

void Parser::ParseCreateScenery(CreateCommand& c) {
  // An x below 0 counts as random here, so no direction is expected, even if the script wrote the
  // negative number itself.
  if (c.x >= 0) c.direction = IntWord();
  for (std::string_view option = Word(); option != ";"; option = Word()) {
    if (option == "Number") {
      c.number = IntWord();
    } else {
      // Any word but Number is taken as the name, and the last one wins. The new text is made
      // before the old one is released, so c.name does not point at freed text in between.
      char* name = Text(option);
      Release(c.name);
      c.name = name;
    }
  }
}

void Parser::ParseCreateGuest(CreateCommand& c) {
  for (std::string_view option = Word(); option != ";"; option = Word()) {
    if (option != "Number") Fail("unrecognized Create option in the world script: ", option);
    c.number = IntWord();
  }
}

void Parser::ParseCreateBuilding(CreateCommand& c) {
  int prices = 0;
  const auto add_price = [&](float price) {
    // Tested before the write, so a sixth price fails instead of running past the fifth slot.
    if (prices >= 5) Fail("too many Create Prices");
    c.prices[prices++] = price;
  };
  for (std::string_view option = Word(); option != ";"; option = Word()) {
    if (option == "Age") {
      c.age = IntWord();
    } else if (option == "Broken") {
      c.broken = 1;
    } else if (option == "BeerType") {
      c.beer = CatalogBeer(Word());
      c.beer_price = RealWord();
    } else if (option == "Prices") {
      for (std::string_view price = Word(); price != ";"; price = Word()) {
        // Within Prices, a BeerType also adds its price to the list: "2.5 BeerType Lager 3" gives
        // prices 2.5 and 3 with beer_price 3. Outside Prices it sets only the beer and beer_price.
        if (price == "BeerType") {
          c.beer = CatalogBeer(Word());
          c.beer_price = RealWord();
          add_price(c.beer_price);
        } else {
          add_price(script_program::detail::ReadReal(price));
        }
      }
    } else {
      Fail("unrecognized Create option in the world script: ", option);
    }
  }
}

// An unknown beer gives -1, the same value as no beer at all, and raises no error.
std::int32_t Parser::CatalogBeer(std::string_view name) const {
  const VocabularyEntry* e = script_program::FindEntry(vocabulary_.beers, name, true);
  return e != nullptr ? e->id : -1;
}

// Directions are numbered clockwise from N = 0 to NW = 7 and may be written in any case.
void Parser::ParseTileLine(CommandKind kind) {
  static constexpr Named kDirections[] = {{"N", 0}, {"NE", 1}, {"E", 2}, {"SE", 3},
                                          {"S", 4}, {"SW", 5}, {"W", 6}, {"NW", 7}};
  auto* t = Add<TileLineCommand>(kind);
  t->x = IntWord();
  t->y = IntWord();
  t->count = IntWord();
  const std::string_view direction = Word();
  t->direction = Lookup(kDirections, direction, true);
  if (t->direction < 0) Fail("unrecognized direction: ", direction);
  Word();
}

void Parser::ParseTextPair(CommandKind kind) {
  auto* t = Add<TextPairCommand>(kind);
  t->first = Text(Word());
  t->second = Text(Word());
  Word();
}

void Parser::ParseShowMenu() {
  auto* t = Add<TextPairCommand>(kShowMenu);
  t->first = Text(Word());
  const std::string_view text = Word();
  // The text is optional. If the ';' comes instead, it has been consumed and `second` stays as Add
  // left it.
  if (text != ";") t->second = Text(text);  // the ';' after it is passed over as a stray word
}

void Parser::ParseArea() {
  auto* a = Add<AreaCommand>(kArea);
  const std::string_view type = Word();
  if (ascii::EqualsNoCase(type, "beach")) {
    a->area_kind = 1;
  } else if (ascii::EqualsNoCase(type, "sea")) {
    a->area_kind = 2;
  } else {
    Fail("unrecognized area type in the world script");
  }
  // The limit also keeps the allocation and the 2 * count below in proportion to the script: a
  // text of 100 characters allows at most 50 points.
  const std::int32_t count = IntWord();
  // Each point takes at least two characters of the text.
  if (count < 0 || static_cast<std::uint64_t>(count) > text_.size() / 2) Fail("invalid Area point count");
  a->point_count = count;
  // Two integers per point. With a count of 0 nothing is allocated and the loop below does not
  // run, but the corners are still read.
  if (count > 0) a->points = static_cast<std::int32_t*>(Allocate(sizeof(std::int32_t) * 2 * count));
  for (std::int32_t i = 0; i < 2 * count; ++i) a->points[i] = IntWord();
  for (std::int32_t& corner : a->corners) corner = IntWord();
  Word();
}

void Parser::ParseBoatPoint() {
  auto* p = Add<BoatPointCommand>(kBoatPoint);
  p->x = RealWord();
  p->y = RealWord();
  // Unknown options are skipped, and when both roles are given the last one counts.
  for (std::string_view option = Word(); option != ";"; option = Word()) {
    if (ascii::EqualsNoCase(option, "unload")) {
      p->role = 1;
    } else if (ascii::EqualsNoCase(option, "destroy")) {
      p->role = 2;
    }
  }
}

// BoatEntry and BoatExit share this layout: two reals, an integer, then two more reals.
void Parser::ParseBoatGate(CommandKind kind) {
  auto* g = Add<BoatGateCommand>(kind);
  g->a = RealWord();
  g->b = RealWord();
  g->c = IntWord();
  g->d = RealWord();
  g->e = RealWord();
  Word();
}

void Parser::ParseBoatEvent() {
  auto* e = Add<BoatEventCommand>(kBoatEvent);
  // Stays 1 unless the script gives Now, Day or Day+.
  e->timing = 1;
  // Records which parts the script gave: 1 for a day, 2 for a time, 4 for the arrivals. "Day 3
  // Time 10.5 20 ;" gives timing 0, day 3, hour 10.5, arrival_kind 1, count 20 and flags 7.
  std::uint32_t& flags = flags_[e];
  for (std::string_view option = Word(); option != ";"; option = Word()) {
    if (option == "Now") {
      e->timing = 3;
    } else if (option == "Day" || option == "Day+") {
      e->timing = option == "Day" ? 0 : 2;
      e->day = IntWord();
      flags |= 1;
    } else if (option == "Time") {
      e->hour = RealWord();
      flags |= 2;
    } else if (option == "Random" || option == "Performance") {
      e->arrival_kind = option == "Random" ? 0 : 3;
      e->count = IntWord();
      flags |= 4;
    } else if (option == "Guests") {
      e->arrival_kind = 2;
      flags |= 4;
      return ParseBoatGuests(*e);  // its ';' also ends the command
    } else {
      // A word that is no option must be a plain number of arrivals.
      e->arrival_kind = 1;
      e->count = script_program::detail::ReadInt(option);
      flags |= 4;
    }
  }
}

// Reads name and count pairs up to the ';', with an optional Random before the count: "Surfer
// Random 4" stores the name, sets random_flags to 1 and guest_counts to 4.
void Parser::ParseBoatGuests(BoatEventCommand& e) {
  int entries = 0;
  for (std::string_view name = Word(); name != ";"; name = Word()) {
    // A name must be shorter than its slot, which leaves room for a terminator. The memcpy below
    // writes none, so the rest of the slot has to be zero already.
    if (entries >= kBoatGuestTypes || name.size() >= kBoatGuestNameBytes) {
      Fail("too many or oversized BoatEvent guest types");
    }
    std::memcpy(e.guest_types[entries], name.data(), name.size());
    std::string_view count = Word();
    if (count == "Random") {
      e.random_flags[entries] = 1;
      count = Word();
    }
    e.guest_counts[entries] = script_program::detail::ReadInt(count);
    ++entries;
  }
}

void Parser::ParseCircuitPoint() {
  auto* p = Add<CircuitPointCommand>(kCircuitPoint);
  // Any word other than "powerboat" selects circuit 0.
  p->circuit = ascii::EqualsNoCase(Word(), "powerboat") ? 1 : 0;
  p->x = IntWord();
  p->y = IntWord();
  Word();
}

// Unlike CatalogBeer, this asks the resolver given to the parser, and fails if there is none.
std::int32_t Parser::ResolveBeer(std::string_view name) {
  if (beer_resolver_ == nullptr) Fail("Beer resolver unavailable");
  // The resolver takes a C string and a string_view need not end in a zero, hence the temporary
  // copy, which lives only until the call returns.
  return beer_resolver_(std::string(name).c_str());
}

void Parser::ParseDisaster() {
  static constexpr Named kTypes[] = {
      {"Sharks", 0}, {"WaterContamination", 1}, {"BeerShortage", 2}, {"Lightning", 3}, {"Strike", 4}};
  const std::string_view type = Word();
  const int kind = Lookup(kTypes, type, false);
  if (kind < 0) Fail("unrecognized disaster type: ", type);
  auto* d = Add<DisasterCommand>(kDisaster);
  d->disaster_kind = kind;
  // The default strength when the script gives none; ReplacementStrength sets no flag, so a reader
  // cannot tell the two apart.
  d->replacement_strength = 0.5f;
  // One bit for each value given, so that a 0 in the script differs from an absent option.
  // "Disaster Sharks Day 2 Scale 3 ;" gives day 2, scale 3 and flags 1 | 8 = 9.
  std::uint32_t& flags = flags_[d];
  for (std::string_view option = Word(); option != ";"; option = Word()) {
    if (option == "Day") {
      d->day = IntWord(), flags |= 1;
    } else if (option == "Time") {
      d->hour = RealWord(), flags |= 2;
    } else if (option == "Duration") {
      d->duration = RealWord(), flags |= 4;
    } else if (option == "Scale") {
      d->scale = IntWord(), flags |= 8;
    } else if (option == "Rect") {
      for (std::int32_t& v : d->rect) v = IntWord();
      flags |= 0x10;
    } else if (option == "DisasterValue") {
      d->value = RealWord(), flags |= 0x20;
    } else if (option == "BeerType") {
      d->beer = ResolveBeer(Word()), flags |= 0x40;
    } else if (option == "ReplacementBeer") {
      d->replacement_beer = ResolveBeer(Word()), flags |= 0x80;
    } else if (option == "ReplacementStrength") {
      d->replacement_strength = RealWord();
    } else if (option == "Target") {
      // A repeated Target replaces the earlier one, whose text is released once the new one
      // exists.
      char* target = Text(Word());
      Release(d->target);
      d->target = target;
    } else {
      Fail("unrecognized disaster option: ", option);
    }
  }
}

void Parser::ParseWeather() {
  static constexpr Named kTypes[] = {{"HeatWave", 0},  {"Normal", 1},    {"Overcast", 2},
                                     {"LightRain", 3}, {"HeavyRain", 4}, {"ThunderStorm", 5}};
  const std::string_view type = Word();
  const int state = Lookup(kTypes, type, false);
  if (state < 0) Fail("unrecognized weather type: ", type);
  auto* w = Add<WeatherCommand>(kWeather);
  w->weather_state = state;
  // The bits for day (1) and time (2) are the same as in ParseBoatEvent and ParseDisaster.
  std::uint32_t& flags = flags_[w];
  for (std::string_view option = Word(); option != ";"; option = Word()) {
    if (option == "Time") {
      w->hour = RealWord(), flags |= 2;
    } else if (option == "Day") {
      w->day = IntWord(), flags |= 1;
    } else {
      // Any other word has to name a desire slot, matched in exact case and followed by its
      // modifier.
      const VocabularyEntry* slot = script_program::FindEntry(vocabulary_.desire_slots, option, false);
      // Slot ids index the 26 modifiers.
      if (slot == nullptr || slot->id >= kDesireSlots) Fail("unrecognized weather option: ", option);
      w->modifiers[slot->id] = RealWord();
    }
  }
}

void Parser::ParseCamera() {
  auto* c = Add<CameraCommand>(kMoveCamera);
  c->x = RealWord();
  c->y = RealWord();
  c->duration = RealWord();
  Word();
}

}  // namespace vux::world_script_parse::detail
