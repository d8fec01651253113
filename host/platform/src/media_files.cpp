/*
 * Raises game::FatalError with the check's message when a media file is not readable; headless
 * runs skip the check.
 */
#include "ui/media_files.h"

#include "content/media_pack.h"
#include "game/fatal_error.h"

namespace vux::ui::media_files {

void RequireWindowedFile(const std::string& path) {
  if (game::FatalErrorHeadless()) return;
  std::string message;
  if (!media_pack::CheckReadable(path, message)) game::FatalError("%s", message.c_str());
}

}  // namespace vux::ui::media_files
