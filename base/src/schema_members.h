#pragma once
// The members of an instance object as the schema validator walks them: in
// ascending byte order of their names, whatever the document type keeps.
#include <algorithm>
#include <cstddef>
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
class SortedMembers {
 public:
  using Member = std::pair<const std::string, nlohmann::ordered_json>;

  SortedMembers(const nlohmann::ordered_json::object_t& members, std::vector<const Member*>& stack)
      : stack_(stack), base_(stack.size()) {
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
  std::vector<const Member*>& stack_;
  std::size_t base_;
  std::size_t size_ = 0;
};

}  // namespace vux::json_schema::detail
