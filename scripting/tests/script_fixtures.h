/*
 * Supplies the input and the test doubles that the script tests share. The JSON builders make
 * vocabulary documents, which ObjectVocabulary also parses into tables; FakeObject answers the
 * interpreter's questions from a map and records what it is told to do. CountingMemory and
 * LogCapture keep their state in statics, so one test's numbers or lines are visible to the next
 * until Reset or a new LogCapture clears them.
 */
#pragma once
// Shared pieces of the scripting tests: vocabulary documents, a counting
// Memory, a fake scripted object and a log capture.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/log.h"
#include "scripting/script_runtime.h"
#include "scripting/script_vocabulary.h"

namespace vux::scripting_test {

// {"format", "version", "states": [...], "messages": [...]} with states
// "Idle" 0, "Walk" 1, "STATE_GO" 2 and messages "MSG_<i>" i.
inline std::string ObjectVocabularyJson(int messages = 108, int states = 3) {
  static const char* const kStates[] = {"Idle", "Walk", "STATE_GO"};
  std::string text = R"({"format": "vux.object_script_vocabulary", "version": 1, "states": [)";
  // A count of 0 gives an empty array, "states": [], which a runtime test searches for and
  // replaces with its own list.
  for (int i = 0; i < states; ++i) {
    // From the fourth state on, the index is added to keep names distinct: state 3 is "Idle3" and
    // state 4 is "Walk4".
    text += (i ? ", " : "") + std::string(R"({"id": )") + std::to_string(i) + R"(, "name": ")" + kStates[i % 3] +
            (i >= 3 ? std::to_string(i) : "") + "\"}";
  }
  text += R"(], "messages": [)";
  for (int i = 0; i < messages; ++i) {
    text += (i ? ", " : "") + std::string(R"({"id": )") + std::to_string(i) + R"(, "name": "MSG_)" +
            std::to_string(i) + "\"}";
  }
  return text + "]}";
}

// The world parser accepts exactly 108 messages, so another count makes a document it refuses.
inline std::string WorldVocabularyJson(int messages = 108) {
  std::string text = R"({"format": "vux.world_script_vocabulary", "version": 1, "messages": [)";
  for (int i = 0; i < messages; ++i) {
    text += (i ? ", " : "") + std::string(R"({"id": )") + std::to_string(i) + R"(, "name": "MSG_)" +
            std::to_string(i) + "\"}";
  }
  return text + "]}";
}

// Aborts on failure because a test fixture calls this while its members are being initialized, and
// without the vocabulary no later check would mean anything.
inline script_program::Vocabulary ObjectVocabulary() {
  script_program::Vocabulary vocabulary;
  std::string error;
  if (!object::ParseScriptIds(ObjectVocabularyJson(), vocabulary, error)) std::abort();
  return vocabulary;
}

// A Memory that counts what is obtained and returned.
struct CountingMemory {
  static inline std::int64_t allocations = 0;
  static inline std::int64_t releases = 0;
  // With 3, three allocations succeed and the fourth returns null; 0 makes the next one fail, and
  // -1 never fails.
  static inline std::int64_t fail_after = -1;  // allocations left before allocate returns null
  static void* Allocate(std::size_t bytes) {
    // A refused request is not counted, so allocations stays equal to the blocks really handed
    // out.
    if (fail_after == 0) return nullptr;
    if (fail_after > 0) --fail_after;
    ++allocations;
    return std::malloc(bytes);
  }
  // Counts the call even for a null pointer, so releasing null would upset a comparison with
  // allocations.
  static void Release(void* storage) {
    ++releases;
    std::free(storage);
  }
  static void Reset() { allocations = releases = 0, fail_after = -1; }
  static const script_program::Memory& Get() {
    static const script_program::Memory memory{Allocate, Release};
    return memory;
  }
};

// Records every call the interpreter makes.
class FakeObject : public script::ScriptObject {
 public:
  struct Sent {
    messages::Message message;
    float delay;  // -1 for Send
  };
  struct Animation {
    std::string name;
    unsigned reverse;
    int exit_state;
    unsigned loop;
    std::string finish;
  };

  std::int32_t id = 7;
  std::int32_t state = 0;
  // Keyed by value id. Tests fill it before a script runs and read it afterwards to see what the
  // script stored.
  std::map<int, script::ScriptValue> values;
  std::vector<Sent> sent;
  std::vector<Animation> animations;
  std::vector<int> functions;
  float animation_duration = 1.5f;

  std::int32_t ScriptObjectId() const override { return id; }
  std::int32_t ScriptCurrentState() const override { return state; }
  void ScriptPosition(float out[3]) const override { out[0] = 1.0f, out[1] = 2.0f, out[2] = 3.0f; }
  void Send(messages::Message message) override { sent.push_back({message, -1.0f}); }
  void SendDelayed(messages::Message message, float delay) override { sent.push_back({message, delay}); }
  float PlayAnimation(const char* name, unsigned reverse, int exit_state, unsigned loop,
                      const char* finish) override {
    // A null finish name is recorded as an empty string, so the record cannot tell the two apart.
    animations.push_back({name, reverse, exit_state, loop, finish != nullptr ? finish : ""});
    return animation_duration;
  }
  void GetValue(script::ScriptValue* out, int value_id, long payload) override {
    // Literal operands such as numbers and random draws are answered first and never reach the
    // map.
    if (script::AnswerLiteralOperand(*out, value_id, payload)) return;
    switch (value_id) {  // the values every object answers alike
      case 226: *out = script::ScriptValue{script::kInteger, static_cast<std::uint32_t>(id)}; return;
      case 229: *out = script::ScriptValue{script::kInteger, 0xFFFFFFFFu}; return;
      case 230: *out = script::ScriptValue{script::kTruth, 1}; return;
      case 231: *out = script::ScriptValue{script::kTruth, 0}; return;
      case 233: *out = script::ScriptValue{script::kInteger, static_cast<std::uint32_t>(state)}; return;
      default: break;
    }
    // An id with no entry leaves *out as the caller set it.
    const auto found = values.find(value_id);
    if (found != values.end()) *out = found->second;
  }
  // Ignores the payload argument. A value stored under one of the fixed ids in GetValue is kept
  // but never read back there.
  void SetValue(int value_id, long, int type, int value) override {
    values[value_id] = script::ScriptValue{type, static_cast<std::uint32_t>(value)};
  }
  void CallFunction(int function) override { functions.push_back(function); }
};

// Collects the bare log messages while alive.
class LogCapture {
 public:
  // Use one at a time: the tap is global, and destroying either of two captures would silence
  // both. The lines stay readable after destruction, until the next capture clears them.
  LogCapture() {
    Lines().clear();
    log::SetTap([](const char* message) { Lines().emplace_back(message); });
  }
  ~LogCapture() { log::SetTap(nullptr); }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
};

}  // namespace vux::scripting_test
