#pragma once
// The program's own six credit rows (lines 9000 to 9005), appended after the
// pack's credits, and their texts in the six languages (fallback entries of
// every text table, so a pack may override them).
#include <string_view>
#include <vector>

#include "content/gui_content.h"
#include "content/text_table.h"

namespace vux::own_credits {

// The pack's rows (the last one turned into a plain row with long spacing),
// then the own rows; the very last row gets kind 1.
std::vector<gui_content::Credit> Merge(const std::vector<gui_content::Credit>& rows);
// Keys "CREDIT_ENTRY_9000" to "CREDIT_ENTRY_9005" with the texts of the
// language code ("en", "fr", "it", "de", "es", "pl"; anything else English).
std::vector<text::Entry> Texts(std::string_view code);

}  // namespace vux::own_credits
