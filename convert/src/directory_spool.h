#pragma once
// The directory spool with its source of random names chosen by the caller,
// so that tests can take the random device away.
#include <filesystem>
#include <memory>
#include <string>

#include "convert/spool.h"

namespace vux::convert::detail {

// OpenDirectorySpool with another random device.
std::unique_ptr<Spool> OpenDirectorySpool(const std::filesystem::path& directory,
                                          const std::filesystem::path& random_device, std::string& error);

}  // namespace vux::convert::detail
