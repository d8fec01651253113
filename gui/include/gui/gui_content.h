#pragma once
// The pack's GUI content for the whole process: the object browser's six
// lists, the table headings, the eight button labels and the credit rows
// (the pack's with the program's own appended). Loaded once at start-up and
// never changed.
//
// Every accessor but CreditRows ends the game while nothing is loaded, with
// "Cannot load remaster GUI data (<error>).\r\nImport the game data again"
// ("not loaded" when loading was never tried).
#include <cstdint>
#include <span>
#include <string>

#include "content/gui_content.h"

namespace vux::gui::gui_content {

using List = vux::gui_content::List;

struct Row {
  const char* text = nullptr;  // the entry's key; null for an empty key
  std::int32_t value = 0;
};

// Reads the selected pack below the game directory. True at once when loaded;
// a failure logs "gui content: <error>" and keeps the error. Success logs
// "gui content: <n> headings, <n> credit rows".
bool Load(const std::u16string& game_directory);
bool Loaded();
const std::string& LoadError();
std::span<const Row> Rows(List list);
std::span<const Row> Headings();
const char* ButtonResource(int index);  // 0 to 7; null for another index
std::span<const vux::gui_content::Credit> Credits();
// Usable before loading: then the program's own rows alone.
std::span<const vux::gui_content::Credit> CreditRows();

}  // namespace vux::gui::gui_content
