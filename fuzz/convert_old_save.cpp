// Old save slots: the record stream, the header report and the body reader
// with its checks and object report.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "convert/old_save_body.h"
#include "convert/old_save_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  std::string report;
  std::string error;
  vux::convert::DescribeOldSave(input, report, error);
  vux::convert::OldSaveBody body;
  if (vux::convert::ReadOldSaveBody(input, body, error)) {
    vux::convert::CheckOldSaveBody(body);
    vux::convert::DescribeOldSaveObjects(input, report, error);
  }
  return 0;
}
