/*
 * Maps two adjacent pages and unmaps the second, leaving a hole right behind the readable one.
 */
#include "automation_testsupport/page_edge.h"

#include <sys/mman.h>

#include <cstring>
#include <stdexcept>

namespace vux::test::testing {

PageEdge::PageEdge() {
  void* block = mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::runtime_error("mmap failed");
  page_ = static_cast<char*>(block);
  munmap(page_ + kPage, kPage);
}

PageEdge::~PageEdge() { munmap(page_, kPage); }

// `bytes` may hold at most kPage bytes; more would start before the page.
char* PageEdge::PlaceAtEnd(std::string_view bytes) {
  char* start = end() - bytes.size();
  std::memcpy(start, bytes.data(), bytes.size());
  return start;
}

}  // namespace vux::test::testing
