#pragma once
// One readable page followed by an unmapped one, for readers that must stop
// at memory they cannot read: bytes placed to end at `end()` run into the hole.
#include <cstddef>
#include <string_view>

namespace vux::test::testing {

class PageEdge {
 public:
  PageEdge();
  ~PageEdge();
  PageEdge(const PageEdge&) = delete;
  PageEdge& operator=(const PageEdge&) = delete;

  // The first byte past the readable page.
  char* end() const { return page_ + kPage; }
  // Copies `bytes` so that their last byte is the page's last byte; returns
  // where they start.
  char* PlaceAtEnd(std::string_view bytes);

  static constexpr std::size_t kPage = 4096;

 private:
  char* page_ = nullptr;
};

}  // namespace vux::test::testing
