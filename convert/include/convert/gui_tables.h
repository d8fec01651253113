#pragma once
// The object browser's tables and the credits roll as pack documents
// "gui/object_browser.json" (vux.object_browser 2) and "gui/credits.json"
// (vux.credits 2). The browser's tables are fixed; the credits rows are found
// in Mirtavale's executable by their shape: a title row (line 999) followed
// by rows whose lines rise strictly from 0, each row five little-endian int32
// {font, line, colour, long_spacing, kind}.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vux::convert {

class PackSink;
class PeFile;

struct ExeGuiEntry {
  std::string key;         // text-table key; empty for a separator row
  std::int32_t value = 0;  // filter kind (-1 for a separator) or the row's value
};

struct ExeCreditRow {
  std::int32_t font = 0;
  std::int32_t line = 0;
  std::int32_t colour = 0;
  std::int32_t long_spacing = 0;
  std::int32_t kind = 0;
};

struct ExeGuiTables {
  std::vector<ExeGuiEntry> guest;
  std::vector<ExeGuiEntry> building;
  std::vector<ExeGuiEntry> cell;
  std::vector<ExeGuiEntry> staff;
  std::vector<ExeGuiEntry> hire;
  std::vector<ExeGuiEntry> event;
  std::vector<ExeGuiEntry> headings;
  std::vector<std::string> buttons;
  std::vector<ExeCreditRow> credits;  // title row first
};

// Fills the fixed tables and finds the one credits table of the executable.
// Every field is emptied first and again on failure. Errors:
//   "no credits table (a title row, then rows of rising line numbers from 0)"
//   "two credits tables"
bool FindGuiTables(const PeFile& pe, ExeGuiTables& tables, std::string& error);

// Builds both documents (object members in ascending order of their names)
// and checks them with the game's own reader; its message on refusal. The
// outputs are assigned only on success.
bool GuiDocuments(const ExeGuiTables& tables, nlohmann::json& object_browser, nlohmann::json& credits,
                  std::string& error);

// GuiDocuments, then validation against the embedded schemas, then writes
// "gui/object_browser.json" and "gui/credits.json" (two-space indentation, a
// final newline). Errors are those of the game's reader, the schemas and the
// sink; a failure after the first write leaves that file in the sink.
bool WriteGuiTables(const ExeGuiTables& tables, PackSink& sink, std::string& error);

}  // namespace vux::convert
