/*
 * Loads the GUI tables of the selected data pack once into a single static state and hands out
 * views of it. Load has to succeed before the accessors that go through Require, which otherwise
 * raise a fatal error carrying the last load error. CreditRows also works without a pack.
 */
#include "gui/gui_content.h"

#include <vector>

#include "base/log.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "game/fatal_error.h"
#include "gui/services.h"

namespace vux::gui::gui_content {
namespace {

using vux::gui_content::Credit;

// The rows in lists and headings point into the strings of content, so content must stay unchanged
// once they are built.
struct State {
  vux::gui_content::Content content;
  std::vector<Row> lists[vux::gui_content::kListCount];
  std::vector<Row> headings;
  std::vector<Credit> credit_rows;  // for CreditRows
  std::vector<Credit> credits;      // the copy for Credits
  bool loaded = false;
  std::string error = "not loaded";
};

State& Get() {
  static State state;
  return state;
}

// Without a merge hook in the shell, the rows pass through unchanged.
std::vector<Credit> MergeOwn(const std::vector<Credit>& rows) {
  const auto merge = GetShell().merge_own_credits;
  return merge != nullptr ? merge(rows) : rows;
}

// Keys are borrowed, not copied, so the entries must outlive the rows. An empty key becomes null.
std::vector<Row> RowsOf(const std::vector<vux::gui_content::Entry>& entries) {
  std::vector<Row> rows;
  rows.reserve(entries.size());
  for (const auto& entry : entries) rows.push_back({entry.key.empty() ? nullptr : entry.key.c_str(), entry.value});
  return rows;
}

const State& Require() {
  const State& state = Get();
  if (!state.loaded)
    game::FatalError("Cannot load remaster GUI data (%s).\r\nImport the game data again", state.error.c_str());
  return state;
}

}  // namespace

// Reads into a local, so a failed load leaves the state's tables untouched and can be tried again.
bool Load(const std::u16string& game_directory) {
  State& state = Get();
  if (state.loaded) return true;
  const std::filesystem::path pack = os::PathFromUtf16(game_directory) / pack_path::Selected();
  vux::gui_content::Content content;
  std::string error;
  if (!vux::gui_content::LoadPack(pack, content, error)) {
    state.error = error;
    log::Write("gui content: %s", error.c_str());
    return false;
  }
  // The move must come before RowsOf: short strings may change address when moved, which would
  // leave the row keys dangling.
  state.content = std::move(content);
  for (int list = 0; list < vux::gui_content::kListCount; ++list)
    state.lists[list] = RowsOf(state.content.lists[static_cast<std::size_t>(list)]);
  state.headings = RowsOf(state.content.headings);
  state.credit_rows = MergeOwn(state.content.rows);
  state.credits = state.credit_rows;
  state.loaded = true;
  state.error.clear();
  log::Write("gui content: %u headings, %u credit rows", static_cast<unsigned>(state.headings.size()),
             static_cast<unsigned>(state.credit_rows.size()));
  return true;
}

bool Loaded() { return Get().loaded; }
const std::string& LoadError() { return Get().error; }

std::span<const Row> Rows(List list) {
  const State& state = Require();
  if (list < 0 || list >= vux::gui_content::kListCount) return {};
  return state.lists[list];
}

std::span<const Row> Headings() { return Require().headings; }

// Gives null for an index out of range. The pointer belongs to the loaded content.
const char* ButtonResource(int index) {
  const State& state = Require();
  if (index < 0 || static_cast<std::size_t>(index) >= state.content.buttons.size()) return nullptr;
  return state.content.buttons[static_cast<std::size_t>(index)].c_str();
}

std::span<const Credit> Credits() { return Require().credits; }

std::span<const Credit> CreditRows() {
  const State& state = Get();
  if (state.loaded) return state.credit_rows;
  // Built once, on the first call made before loading, from the shell's own credits alone.
  static const std::vector<Credit> own = MergeOwn({});
  return own;
}

}  // namespace vux::gui::gui_content
