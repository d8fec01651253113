// The supported executables come from the file the build was configured
// with (VUX_SUPPORTED_EXES); this file holds nothing else, so a program can
// link its own table in place of this one.
#include <array>

#include "convert/identify.h"

namespace vux::convert {

namespace {
#include "supported_exes.inc"
}  // namespace

std::span<const KnownExe> SupportedExes() { return kSupportedExeRows; }

}  // namespace vux::convert
