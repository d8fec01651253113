// Reading the sound-script document into the scripted-sound tables, freeing
// them and playing from them. Every block comes from the load host and is
// entered into the tables the moment it exists, so that Destruct frees
// exactly what was allocated, also after a failed load.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/scripted_sound.h"
#include "base/ascii.h"

namespace vux::scripted_sound {
namespace {

using Json = nlohmann::ordered_json;

// Carries a string literal, so nothing has to be owned or freed. LoadDocument catches it and turns
// it into the error text.
struct LoadError {
  const char* text;
};

[[noreturn]] void Fail(const char* text) { throw LoadError{text}; }

// Needed before items(), which also accepts an array and would give its indices as names. Throwing
// the JSON library's own error type lets LoadDocument report it like other type mismatches.
void RequireObject(const Json& value) {
  if (!value.is_object()) {
    throw Json::type_error::create(302, std::string("type must be object, but is ") + value.type_name(), &value);
  }
}

void RequireArray(const Json& value) {
  if (!value.is_array()) {
    throw Json::type_error::create(302, std::string("type must be array, but is ") + value.type_name(), &value);
  }
}

void* AllocateBytes(Host& host, std::size_t bytes) {
  // An empty list still gets a block of one byte, so a null from the host can only mean failure.
  bytes = std::max<std::size_t>(bytes, 1);
  void* memory = host.Allocate(bytes);
  if (!memory) Fail("allocation failed");
  // The zeros are relied on: slots not yet filled read as null pointers, which Destruct skips
  // after a load that stopped halfway.
  std::memset(memory, 0, bytes);
  return memory;
}

template <class T>
T* AllocateArray(Host& host, std::size_t count) {
  // Bounds the count before it is multiplied by the element size and before callers store it in 32
  // bits.
  if (count > static_cast<std::size_t>(kMaxArrayCount)) Fail("invalid array count");
  return static_cast<T*>(AllocateBytes(host, count * sizeof(T)));
}

char* CopyText(Host& host, const std::string& text) {
  // The extra byte stays 0 from the allocation and ends the string: "door" takes 5 bytes.
  auto* copy = static_cast<char*>(AllocateBytes(host, text.size() + 1));
  std::memcpy(copy, text.data(), text.size());
  return copy;
}

// Releases the sprite of the last successful LoadSprite on every way out.
struct SpriteGuard {
  Host& host;
  bool loaded = false;
  // Runs at the end of each sprite's turn in ReadSprites, and also when a Fail or a JSON error
  // unwinds through it.
  ~SpriteGuard() {
    if (loaded) host.ReleaseSprite();
  }
};

class Reader {
 public:
  Reader(Tables& tables, Host& host) : tables_(tables), host_(host) {}

  void Read(const Json& doc) {
    const Json& format = doc.at("format");
    if (!format.is_string() || format.get_ref<const std::string&>() != "vux.sound_script" ||
        doc.at("version").get<int>() != 2) {
      Fail("not a sound script document");
    }
    ReadCrowd(doc);
    // Groups come before sprites and events because ReadGroup looks their names up. The crowd and
    // groups sections may be missing; at() throws for a missing one of the other three.
    ReadGroups(doc);
    ReadSprites(doc.at("sprite_sounds"));
    ReadBuildings(doc.at("building_sounds"));
    ReadEvents(doc.at("events"));
  }

 private:
  // A value the document leaves out keeps what the tables already had, and a crowd that is not an
  // object is ignored.
  void ReadCrowd(const Json& doc) {
    const auto crowd = doc.find("crowd");
    if (crowd == doc.end() || !crowd->is_object()) return;
    if (crowd->contains("max_number")) tables_.crowd_max_number = crowd->at("max_number").get<float>();
    if (crowd->contains("max_volume")) tables_.crowd_max_volume = crowd->at("max_volume").get<float>();
    if (crowd->contains("fade_time")) tables_.crowd_fade_time = crowd->at("fade_time").get<float>();
  }

  void ReadGroups(const Json& doc) {
    const auto groups = doc.find("groups");
    if (groups == doc.end()) return;
    RequireObject(*groups);
    tables_.group_limits = AllocateArray<std::int32_t>(host_, groups->size());
    // Set before the limits are read, which is fine because the array is already zeroed and is
    // freed by its pointer.
    tables_.group_count = static_cast<std::int32_t>(groups->size());
    std::size_t i = 0;
    for (const auto& [name, group] : groups->items()) {
      // A group's number is its place in the document, which ordered_json preserves. If "steps"
      // comes first and "doors" second, "doors" is group 1 in both group_names_ and group_limits.
      group_names_.push_back(name);
      tables_.group_limits[i++] = group.at("limit").get<std::int32_t>();
    }
  }

  std::int32_t ReadGroup(const Json& entry) const {
    const auto group = entry.find("group");
    // No group is a valid choice and gives -1, while an unknown name fails the load.
    if (group == entry.end()) return -1;
    const std::string name = group->get<std::string>();
    const auto it = std::find(group_names_.begin(), group_names_.end(), name);  // exact, with case
    if (it == group_names_.end()) Fail("sound script names a group it does not define");
    return static_cast<std::int32_t>(it - group_names_.begin());
  }

  // The references point straight into the tables, so each block is owned there before the next
  // step can throw.
  void ReadSounds(const Json& sounds, char**& samples, float*& volumes, std::int32_t& count) {
    samples = AllocateArray<char*>(host_, sounds.size());
    volumes = AllocateArray<float>(host_, sounds.size());
    // Set to the full length before the entries are read. If the third of five fails, the rest are
    // null and are skipped when freeing.
    count = static_cast<std::int32_t>(sounds.size());
    std::size_t i = 0;
    for (const Json& item : sounds) {
      samples[i] = CopyText(host_, item.at("sample").get<std::string>());
      // Checked after the copy is stored, so a missing sample's name is still freed by Destruct.
      if (!host_.HasSample(samples[i])) Fail("sound not found");
      volumes[i] = item.at("volume").get<float>();
      ++i;
    }
  }

  void ReadSprites(const Json& sprites) {
    RequireObject(sprites);
    for (const auto& [name, animations] : sprites.items()) {
      if (tables_.sprite_count == kMaxSprites) Fail("too many sprites");
      SpriteSounds& sprite = tables_.sprites[tables_.sprite_count];
      sprite = SpriteSounds{};
      sprite.name = CopyText(host_, name);
      // Raised as soon as the name is stored, so Destruct visits this sprite even if a later step
      // fails.
      tables_.sprite_count += 1;
      SpriteGuard guard{host_};
      std::vector<std::string> names;
      if (!host_.LoadSprite(sprite.name, names)) Fail("sprite not found");
      // Only now is there something to release; a failed LoadSprite must not be followed by
      // ReleaseSprite.
      guard.loaded = true;
      // Sized by the sprite's own animations, not by the script's. Those the script leaves out
      // keep a null sample list and play nothing.
      AllocateAnimations(sprite, names.size());
      RequireObject(animations);
      for (const auto& [key, animation] : animations.items()) ReadAnimation(sprite, names, key, animation);
    }
  }

  void AllocateAnimations(SpriteSounds& sprite, std::size_t count) {
    if (count > static_cast<std::size_t>(kMaxArrayCount)) Fail("invalid array count");
    sprite.samples = AllocateArray<char**>(host_, count);
    sprite.counts = AllocateArray<std::int32_t>(host_, count);
    sprite.next = AllocateArray<std::int32_t>(host_, count);
    sprite.groups = AllocateArray<std::int32_t>(host_, count);
    sprite.volumes = AllocateArray<float*>(host_, count);
    // Zero is a real group number, so the zeroed array would put animations in group 0.
    std::fill(sprite.groups, sprite.groups + count, -1);
    // Set last because FreeSprite indexes counts without a null test. While it is 0 only the
    // arrays themselves are freed.
    sprite.animation_count = static_cast<std::int32_t>(count);
  }

  void ReadAnimation(SpriteSounds& sprite, const std::vector<std::string>& names, const std::string& key,
                     const Json& animation) {
    const auto it = std::find_if(names.begin(), names.end(),
                                 [&key](const std::string& name) { return ascii::EqualsNoCase(name, key); });
    if (it == names.end()) Fail("animation not found");
    const auto index = static_cast<std::size_t>(it - names.begin());
    // Reading it again would overwrite the pointers and lose the first blocks. With "Walk" and
    // "walk" the first in the document wins.
    if (sprite.samples[index]) return;  // a second key for an animation already read
    const Json& sounds = animation.at("sounds");
    RequireArray(sounds);
    // An animation must have a sound once it is listed, whereas ReadEvents accepts an empty list.
    if (sounds.empty()) Fail("zero sound count");
    sprite.groups[index] = ReadGroup(animation);
    ReadSounds(sounds, sprite.samples[index], sprite.volumes[index], sprite.counts[index]);
  }

  void ReadBuildings(const Json& buildings) {
    RequireObject(buildings);
    for (const auto& [name, entry] : buildings.items()) {
      if (tables_.building_count == kMaxBuildings) Fail("too many buildings");
      BuildingSound& building = tables_.buildings[tables_.building_count];
      building = BuildingSound{};
      building.name = CopyText(host_, name);
      // Counted before the sample is read, so the name is freed if the entry turns out to be
      // incomplete.
      tables_.building_count += 1;
      building.sample = CopyText(host_, entry.at("sample").get<std::string>());
      if (!host_.HasSample(building.sample)) Fail("building sound not found");
      building.volume = entry.at("volume").get<float>();
      building.loop = entry.at("loop").get<bool>();
    }
  }

  void ReadEvents(const Json& events) {
    RequireObject(events);
    tables_.events = AllocateArray<EventSound>(host_, events.size());
    // Starts each event with its member defaults instead of raw zeros, before the loop fills it.
    // Destruct frees the block without running destructors, so EventSound must not gain members
    // that need one.
    for (std::size_t i = 0; i < events.size(); ++i) new (&tables_.events[i]) EventSound();
    for (const auto& [name, entry] : events.items()) {
      EventSound& event = tables_.events[tables_.event_count];
      event.name = CopyText(host_, name);
      tables_.event_count += 1;
      event.group = ReadGroup(entry);
      const Json& sounds = entry.at("sounds");
      RequireArray(sounds);
      if (!sounds.empty()) ReadSounds(sounds, event.samples, event.volumes, event.count);
    }
  }

  Tables& tables_;
  Host& host_;
  // Needed only while reading; the tables keep group numbers, not names.
  std::vector<std::string> group_names_;
};

void FreeIfSet(RuntimeHost& host, void* memory) {
  if (memory) host.Free(memory);
}

// Frees from the inside out, since the sample lists can only be reached through the arrays that
// hold them. Null tests let it handle a sprite whose loading stopped at any step.
void FreeSprite(SpriteSounds& sprite, RuntimeHost& host) {
  for (std::int32_t a = 0; a < sprite.animation_count; ++a) {
    char** samples = sprite.samples ? sprite.samples[a] : nullptr;
    if (samples) {
      for (std::int32_t k = 0; k < sprite.counts[a]; ++k) FreeIfSet(host, samples[k]);
    }
    FreeIfSet(host, samples);
    if (sprite.volumes) FreeIfSet(host, sprite.volumes[a]);
  }
  FreeIfSet(host, sprite.samples);
  FreeIfSet(host, sprite.counts);
  FreeIfSet(host, sprite.next);
  FreeIfSet(host, sprite.groups);
  FreeIfSet(host, sprite.volumes);
  FreeIfSet(host, sprite.name);
  // Leaves no stale pointers, so a later pass over this slot frees nothing twice.
  sprite = SpriteSounds{};
}

std::int32_t GroupLimit(const Tables& tables, std::int32_t group) {
  return group >= 0 && group < tables.group_count ? tables.group_limits[group] : -1;
}

}  // namespace

// Only overwrites; blocks the tables still own must be freed with Destruct before this.
void Construct(Tables& tables) { tables = Tables{}; }

// Expects tables fresh from Construct, since it appends at the current counts and replaces the
// group and event pointers. On false, error holds the reason and the tables may be partly filled,
// so Destruct is still needed. JSON errors cover bad syntax, missing keys and wrong types; other
// exceptions pass through.
bool LoadDocument(Tables& tables, std::string_view text, Host& host, std::string& error) {
  try {
    const Json doc = Json::parse(text.begin(), text.end());
    Reader(tables, host).Read(doc);
    return true;
  } catch (const LoadError& failure) {
    error = failure.text;
  } catch (const Json::exception& failure) {
    error = failure.what();
  }
  return false;
}

void Destruct(Tables& tables, RuntimeHost& host) {
  for (std::int32_t i = 0; i < tables.sprite_count; ++i) FreeSprite(tables.sprites[i], host);
  for (std::int32_t i = 0; i < tables.building_count; ++i) {
    FreeIfSet(host, tables.buildings[i].name);
    FreeIfSet(host, tables.buildings[i].sample);
    tables.buildings[i] = BuildingSound{};
  }
  for (std::int32_t i = 0; i < tables.event_count; ++i) {
    EventSound& event = tables.events[i];
    FreeIfSet(host, event.name);
    FreeIfSet(host, event.volumes);
    if (event.samples) {
      // Uses the event's count and must run before the sample array and the events block are
      // freed.
      for (std::int32_t k = 0; k < event.count; ++k) FreeIfSet(host, event.samples[k]);
    }
    FreeIfSet(host, event.samples);
  }
  FreeIfSet(host, tables.events);
  FreeIfSet(host, tables.group_limits);
  tables.events = nullptr;
  tables.group_limits = nullptr;
  // With the counts at 0 and both pointers null, a second call does nothing.
  tables.sprite_count = tables.building_count = tables.event_count = tables.group_count = 0;
}

// Plays an animation's samples in turn, one for each call. The first sprite whose name matches
// decides the result; later entries are not searched even if it has nothing to play.
bool PlaySpriteSound(Tables& tables, const char* sprite, int animation, const float* position, RuntimeHost& host) {
  if (!sprite) return false;
  for (std::int32_t i = 0; i < tables.sprite_count; ++i) {
    SpriteSounds& entry = tables.sprites[i];
    if (!entry.name || !ascii::EqualsNoCase(entry.name, sprite)) continue;
    // Only the sprite's own animation numbers: the arrays hold no others.
    if (animation < 0 || animation >= entry.animation_count || !entry.samples[animation]) return false;
    const std::int32_t count = entry.counts[animation];
    if (count <= 0) return false;
    // Brings the stored cursor into range before it is used as an index.
    const std::int32_t index = EventIndex(entry.next[animation], count);
    const char* sample = entry.samples[animation][index];
    if (!sample) return false;
    const std::int32_t group = entry.groups[animation];
    host.PlaySpriteSound(sample, position, GroupLimit(tables, group), group, entry.volumes[animation][index]);
    // Moves on after the host call whether or not the host made a sound. With 3 samples, index 2
    // is followed by 0.
    entry.next[animation] = (index + 1) % count;
    return true;
  }
  return false;
}

// Finds the building by the object's name, ignoring case. An object without a name or without an
// entry stays quiet.
void StartBuildingSound(Tables& tables, int id, RuntimeHost& host) {
  const char* name = host.ObjectName(id);
  if (!name) return;
  for (std::int32_t i = 0; i < tables.building_count; ++i) {
    const BuildingSound& building = tables.buildings[i];
    if (!building.name || !ascii::EqualsNoCase(building.name, name)) continue;
    if (building.sample) host.StartLoop(building.sample, id, building.loop, building.volume);
    return;
  }
}

void StopBuildingSound(int id, RuntimeHost& host) { host.StopLoop(id); }

// Compares with case, unlike the sprite and building lookups. The result points into the tables
// and is valid until Destruct.
const EventSound* FindEvent(const Tables& tables, const char* name) {
  if (!name) return nullptr;
  for (std::int32_t i = 0; i < tables.event_count; ++i) {
    if (tables.events[i].name && std::strcmp(tables.events[i].name, name) == 0) return &tables.events[i];
  }
  return nullptr;
}

std::int32_t EventIndex(int random, std::int32_t count) {
  if (count <= 0) return 0;
  // The remainder takes the sign of the dividend, so a negative number needs the shift below: -7 %
  // 3 is -1, which becomes 2. The test above avoids dividing by zero, but its 0 is no valid index,
  // so callers check count themselves.
  const std::int32_t index = random % count;
  return index < 0 ? index + count : index;
}

}  // namespace vux::scripted_sound
