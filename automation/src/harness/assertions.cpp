// The log tap that counts verdicts and keeps published values, the harness
// frame count, and the assertion commands.
#include "automation/assertions.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "automation/probes.h"
#include "base/codepage.h"
#include "base/log.h"
#include "render/text_table.h"

namespace vux::test {
namespace {

// Turns the log itself into the test record: the commands write a verdict line, and the tap set by
// RegisterAssertions sees it, counts PASS or FAILED and stores the key=value pairs it finds. The
// expect-last and expect-same commands compare those stored values, while expect and expect-range
// ask ReadValue. No command touches the counters directly, so the tap must be set before the first
// verdict. The stored values have their own lock, the verdict counters are atomic, and
// ResetAssertions clears both along with the frame count.
constexpr std::string_view kPrefix = "autotest: ";

std::atomic<int> g_passes{0};
std::atomic<int> g_failures{0};
std::uint64_t g_frames = 0;

// The published values; taken inside the log's lock by the tap, so the
// commands below never log while they hold it.
struct Published {
  std::mutex lock;
  std::map<std::string, double, std::less<>> values;
};
// Never destroyed: the game's own exit (a fatal error ends the process through
// exit) logs while it takes the game down, after the statics are gone.
Published& Values() {
  static Published* published = new Published;
  return *published;
}

bool KeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

bool NumberEnd(char c) { return c == '\0' || c == ' ' || c == ')' || c == ',' || c == ';' || c == ']'; }

// The word after the prefix, followed by a blank or the text's end.
bool StartsWithWord(const char* text, std::string_view word) {
  // The comparison runs first: once it matches, the text is at least as long as the word, so
  // reading the character after it stays in bounds. "PASSED" is not taken for "PASS".
  return std::strncmp(text, word.data(), word.size()) == 0 && (text[word.size()] == ' ' || text[word.size()] == '\0');
}

void Publish(const char* text) {
  Published& published = Values();
  std::lock_guard<std::mutex> hold(published.lock);
  const char* p = text;
  while (*p != '\0') {
    const char* key = p;
    while (KeyChar(*p)) ++p;
    // A run of key characters without '=' is dropped; a character that cannot start a key is
    // stepped over, which keeps the loop moving.
    if (p == key || *p != '=') {
      if (p == key) ++p;
      continue;
    }
    const char* number = p + 1;
    char* end = nullptr;
    const double value = std::strtod(number, &end);
    // The number must end cleanly: "steps=60 " stores 60, while "size=12x7" stores nothing because
    // 'x' follows the 12.
    if (end != number && NumberEnd(*end)) {
      // A key seen again replaces the older value, so readers get the latest one.
      published.values.insert_or_assign(std::string(key, static_cast<std::size_t>(p - key)), value);
    }
    p = end != number ? end : number;
  }
}

// The whole argument as a number, or nothing.
std::optional<double> WholeNumber(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  // Rejects an empty argument and trailing text such as "12ms".
  if (end == start || *end != '\0') return std::nullopt;
  return value;
}

double Tolerance(const std::vector<std::string>& args, std::size_t index) {
  return index < args.size() ? std::strtod(args[index].c_str(), nullptr) : 0.0;
}

// The word right after the prefix is what makes the tap count this as a failure.
void Fail(const std::string& what, const char* why) { log::Write("autotest: FAILED %s (%s)", what.c_str(), why); }

void Verdict(const std::string& label, double expected, double value, bool pass) {
  if (pass) {
    log::Write("autotest: PASS %s (%g)", label.c_str(), value);
  } else {
    // The comparison was made on full doubles, but %g prints six significant digits, so 1000000
    // and 1000001 both show as 1e+06.
    log::Write("autotest: FAILED %s (oczekiwano %g, jest %g)", label.c_str(), expected, value);
  }
}

void RangeVerdict(const std::string& label, double low, double high, double value) {
  // Both ends are inside the range, and a NaN value fails because its comparisons are false.
  if (low <= value && value <= high) {
    log::Write("autotest: PASS %s (%g)", label.c_str(), value);
  } else {
    log::Write("autotest: FAILED %s (oczekiwano [%g, %g], jest %g)", label.c_str(), low, high, value);
  }
}

using Reader = bool (*)(const std::string& name, double& value);

// "expect" / "expect-last": key expected [tolerance].
void ExpectValue(const std::vector<std::string>& args, Reader read) {
  // Needs at least two arguments, which ExecuteAssertionCommand checks before calling.
  const std::optional<double> expected = WholeNumber(args[1]);
  if (!expected) return Fail(args[0], "invalid number");
  double value = 0;
  if (!read(args[0], value)) return Fail(args[0], "missing value");
  // The tolerance is inclusive: expected 100 with tolerance 2 passes from 98 to 102.
  Verdict(args[0], *expected, value, std::fabs(value - *expected) <= Tolerance(args, 2));
}

// "expect-range" / "expect-last-range": key low high.
void ExpectRange(const std::vector<std::string>& args, Reader read) {
  const std::optional<double> low = WholeNumber(args[1]);
  if (!low) return Fail(args[0], "invalid number");
  // A missing upper bound is treated like an unreadable one, so two arguments end in "invalid
  // number".
  const std::optional<double> high = args.size() >= 3 ? WholeNumber(args[2]) : std::nullopt;
  if (!high) return Fail(args[0], "invalid number");
  double value = 0;
  if (!read(args[0], value)) return Fail(args[0], "missing value");
  RangeVerdict(args[0], *low, *high, value);
}

void ExpectSame(const std::vector<std::string>& args) {
  // The blanks around "==" keep Publish from reading the label as a key and its value when the
  // verdict passes the tap.
  const std::string label = args[0] + " == " + args[1];
  double a = 0;
  double b = 0;
  if (!ReadTapValue(args[0], a) || !ReadTapValue(args[1], b)) return Fail(label, "missing value");
  Verdict(label, b, a, std::fabs(a - b) <= Tolerance(args, 2));
}

void ExpectText(const std::vector<std::string>& args) {
  if (args.size() < 2 || ui::text_table::Current() == nullptr) {
    return Fail("expect-text", "requires a key, a UTF-8 value and a loaded text table");
  }
  std::string words;
  // Joins the remaining words with single blanks, since the value may span several arguments.
  for (std::size_t i = 1; i < args.size(); ++i) words += (i > 1 ? " " : "") + args[i];
  const char16_t* held = ui::text_table::Lookup(args[0].c_str());
  const std::u16string expected = code_page::Utf8ToUtf16(words);
  const bool same = held != nullptr && std::u16string_view(held) == expected;
  // The verdict shows 1 or 0 for equal or not, never the texts; a key without a text counts as
  // different.
  Verdict("text-" + args[0], 1, same ? 1 : 0, same);
}

}  // namespace

void AssertionLogTap(const char* message) {
  if (std::strncmp(message, kPrefix.data(), kPrefix.size()) != 0) return;
  const char* rest = message + kPrefix.size();
  if (StartsWithWord(rest, "PASS")) {
    g_passes.fetch_add(1, std::memory_order_relaxed);
  } else if (StartsWithWord(rest, "FAILED")) {
    g_failures.fetch_add(1, std::memory_order_relaxed);
  }
  // Verdict lines are searched too: the rand-test line starts with PASS or FAILED and still
  // publishes rand-calls.
  Publish(rest);
}

void RegisterAssertions() { log::SetTap(AssertionLogTap); }
void CountFrame() { ++g_frames; }
std::uint64_t Frames() { return g_frames; }

void ResetAssertions() {
  {
    Published& published = Values();
    std::lock_guard<std::mutex> hold(published.lock);
    published.values.clear();
  }
  g_passes = 0;
  g_failures = 0;
  g_frames = 0;
}

int PassCount() { return g_passes.load(); }
int FailureCount() { return g_failures.load(); }

bool ReadTapValue(const std::string& key, double& value) {
  Published& published = Values();
  std::lock_guard<std::mutex> hold(published.lock);
  const auto found = published.values.find(key);
  if (found == published.values.end()) return false;
  // Written on success alone; a missing key leaves the caller's variable as it was.
  value = found->second;
  return true;
}

bool ExecuteAssertionCommand(const std::string& name, const std::vector<std::string>& args) {
  if (name == "expect-text") {
    ExpectText(args);
    return true;
  }
  const bool probe = name == "expect" || name == "expect-range";
  const bool range = name == "expect-range" || name == "expect-last-range";
  // False means the name belongs to someone else; a failed assertion still returns true, because
  // the command was recognized.
  if (!probe && !range && name != "expect-last" && name != "expect-same") return false;
  if (args.size() < 2) {
    Fail(name, "missing arguments");
  } else if (name == "expect-same") {
    ExpectSame(args);
  } else if (range) {
    ExpectRange(args, probe ? ReadValue : ReadTapValue);
  } else {
    ExpectValue(args, probe ? ReadValue : ReadTapValue);
  }
  return true;
}

}  // namespace vux::test
