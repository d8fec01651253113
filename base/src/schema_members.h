#pragma once
// The members of an instance object as the schema validator walks them: in
// ascending byte order of their names, whatever the document type keeps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vux::json_schema::detail {

// The members of a plain object, which the library keeps in name order.
class PlainMembers {
 public:
  explicit PlainMembers(const nlohmann::json::object_t& members) : members_(members) {}
  std::size_t size() const { return members_.size(); }
  bool Has(const std::string& name) const { return members_.find(name) != members_.end(); }
  // Calls visit(name, value) in name order while it returns true.
  template <typename Visit>
  void ForEach(const Visit& visit) const {
    for (auto member = members_.begin(), next = member; member != members_.end(); member = next) {
      // The walk waits on memory more than on anything else: the step to the
      // next member starts before this one is validated.
      next = std::next(member);
      if (!visit(member->first, member->second)) return;
    }
  }

 private:
  const nlohmann::json::object_t& members_;
};

// The members of an order-keeping object, put in name order (of a repeated
// name the last) on a stack shared by the objects being validated; taken off
// again when it goes.
//
// Objects checked against one schema node mostly list the same names in the
// same order, so the caller keeps the last order found (member positions) and
// it is tried first: strictly ascending names under it prove it sorted and
// free of repeats, in a single pass and without a sort.
class SortedMembers {
 public:
  using Member = std::pair<const std::string, nlohmann::ordered_json>;

  SortedMembers(const nlohmann::ordered_json::object_t& members, std::vector<const Member*>& stack,
                std::vector<std::uint32_t>& last_order)
      : stack_(stack), base_(stack.size()) {
    const std::size_t n = members.size();
    if (n > 1 && last_order.size() == n && Ascending(members, last_order)) {
      for (const std::uint32_t position : last_order) stack_.push_back(&members.data()[position]);
      size_ = n;
      return;
    }
    for (const Member& member : members) stack_.push_back(&member);
    const auto first = stack_.begin() + static_cast<std::ptrdiff_t>(base_);
    std::stable_sort(first, stack_.end(), [](const Member* a, const Member* b) { return a->first < b->first; });
    std::size_t kept = base_;
    for (std::size_t i = base_; i < stack_.size(); ++i) {
      if (i + 1 < stack_.size() && stack_[i]->first == stack_[i + 1]->first) continue;
      stack_[kept++] = stack_[i];
    }
    stack_.resize(kept);
    size_ = kept - base_;
    if (size_ == n && n > 1 && n <= UINT32_MAX) {
      last_order.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        last_order[i] = static_cast<std::uint32_t>(stack_[base_ + i] - members.data());
      }
    }
  }
  ~SortedMembers() { stack_.resize(base_); }
  SortedMembers(const SortedMembers&) = delete;
  SortedMembers& operator=(const SortedMembers&) = delete;

  std::size_t size() const { return size_; }
  bool Has(const std::string& name) const {
    const auto first = stack_.begin() + static_cast<std::ptrdiff_t>(base_);
    const auto last = first + static_cast<std::ptrdiff_t>(size_);
    const auto it = std::lower_bound(first, last, name, [](const Member* m, const std::string& n) { return m->first < n; });
    return it != last && (*it)->first == name;
  }
  template <typename Visit>
  void ForEach(const Visit& visit) const {
    // By index: validating a member pushes more members onto the stack.
    for (std::size_t i = 0; i < size_; ++i) {
      const Member& member = *stack_[base_ + i];
      if (!visit(member.first, member.second)) return;
    }
  }

 private:
  // Whether the names at these positions (as many as there are members, each
  // below the count) ascend strictly.
  static bool Ascending(const nlohmann::ordered_json::object_t& members, const std::vector<std::uint32_t>& order) {
    const std::size_t n = members.size();
    if (order[0] >= n) return false;
    for (std::size_t i = 1; i < n; ++i) {
      if (order[i] >= n) return false;
      const std::string& a = members.data()[order[i - 1]].first;
      const std::string& b = members.data()[order[i]].first;
      if (!Less(a, b)) return false;
    }
    return true;
  }

  // std::string's order, byte by byte in place: neighbours in name order
  // mostly share a short prefix, and the names are short.
  static bool Less(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    const char* p = a.data();
    const char* q = b.data();
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] != q[i]) return static_cast<unsigned char>(p[i]) < static_cast<unsigned char>(q[i]);
    }
    return a.size() < b.size();
  }

  std::vector<const Member*>& stack_;
  std::size_t base_;
  std::size_t size_ = 0;
};

}  // namespace vux::json_schema::detail
