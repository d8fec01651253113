// The object-browser and credits documents through the game's reader: the
// input up to its first NUL byte is "gui/object_browser.json", the rest
// "gui/credits.json"; both are parsed, validated and checked, and whatever
// is accepted must hold only keys, lists and rows the reader promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "content/gui_content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view browser_text = input.substr(0, split);
  const std::string_view credits_text = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  const nlohmann::json browser = nlohmann::json::parse(browser_text, nullptr, false);
  const nlohmann::json credits = nlohmann::json::parse(credits_text, nullptr, false);
  vux::gui_content::Content content;
  std::string message;
  if (!vux::gui_content::Parse(browser, credits, content, message)) {
    if (message.empty()) std::abort();  // every refusal says why
    return 0;
  }
  if (!message.empty()) std::abort();
  for (const vux::gui_content::Credit& row : content.rows) {
    if (row.font < 0 || row.font > 3) std::abort();
  }
  return 0;
}
