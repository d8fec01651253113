// Look-ups over the old save field rule tables.
#include "convert/old_save_keys.h"

#include "base/ascii.h"
#include "old_save_tables.h"

namespace vux::convert {
namespace {

// The name with the digits of every "[<digits>]" left out.
std::string Normalize(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    out += name[i];
    if (name[i] != '[') continue;
    std::size_t j = i + 1;
    while (j < name.size() && ascii::IsDigit(name[j])) ++j;
    // Only a closed pair with at least one digit is shortened: "a[12]" gives "a[]", while "a[12"
    // and "a[x]" stay unchanged. With i at j - 1 the loop goes on at the "]", which still has to
    // be copied.
    if (j > i + 1 && j < name.size() && name[j] == ']') i = j - 1;
  }
  return out;
}

// The part of `name` (as read) that follows what the group name covers.
std::string_view AfterGroup(std::string_view group, std::string_view name) {
  std::size_t at = 0;
  for (const char c : group) {
    if (at >= name.size()) return {};
    ++at;
    // The group name has empty brackets where the read name has an index, so group "Slot[]." on
    // "Slot[12].Type" leaves "Type".
    if (c == '[') {
      while (at < name.size() && ascii::IsDigit(name[at])) ++at;
    }
  }
  return name.substr(at);
}

std::string_view KeyOf(const OldFieldRule& rule) { return rule.key == nullptr ? std::string_view() : rule.key; }

// The first group that covers the start of the name settles the result, even when nothing inside
// it matches, so the order of the rules matters. Plain rules match the name as read or its
// index-free form; n skips that many matches, and a nested call gets what is left of it.
OldFieldMatch Find(OldFieldRules rules, std::string_view name, const std::string& normalized, std::uint32_t n) {
  for (const OldFieldRule& rule : rules) {
    const std::string_view old_name = rule.old_name;
    if (rule.kind != OldFieldKind::kGroup) {
      if (old_name != name && old_name != normalized) continue;
      if (n == 0) return {&rule, std::string(KeyOf(rule))};
      --n;
      continue;
    }
    if (!std::string_view(normalized).starts_with(old_name)) continue;
    const std::string_view rest = AfterGroup(old_name, name);
    OldFieldMatch found = Find({rule.rules, rule.rule_count}, rest, Normalize(rest), n);
    // Keys are joined only when both are set: "queue" and "owner" give "queue.owner". A group
    // without a key passes the inner key up as it is.
    if (found.rule != nullptr && !found.key.empty() && !KeyOf(rule).empty()) {
      found.key = std::string(KeyOf(rule)) + "." + found.key;
    }
    return found;
  }
  return {};
}

}  // namespace

OldFieldMatch FindOldField(OldFieldRules rules, std::string_view name, std::uint32_t n) {
  return Find(rules, name, Normalize(name), n);
}

bool OldFieldKeyKnown(OldFieldRules rules, std::string_view key) {
  for (const OldFieldRule& rule : rules) {
    const std::string_view own = KeyOf(rule);
    if (rule.kind == OldFieldKind::kGroup) {
      const OldFieldRules nested{rule.rules, rule.rule_count};
      // A group without a key adds no part to the path, so its rules are searched with the whole
      // key. Unlike in Find, a miss goes on to the next rule.
      if (own.empty()) {
        if (OldFieldKeyKnown(nested, key)) return true;
      } else if (key.size() > own.size() && key.starts_with(own) && key[own.size()] == '.' &&
                 OldFieldKeyKnown(nested, key.substr(own.size() + 1))) {
        return true;
      }
      continue;
    }
    // The null test keeps a rule without a key from matching an empty key.
    if (rule.key != nullptr && own == key) return true;
  }
  return false;
}

OldFieldRules OldSectionRules(std::string_view label) { return detail::SectionRules(label); }

bool OldSectionLabelKnown(std::string_view label, std::string_view name) {
  const OldFieldRules rules = detail::SectionRules(label);
  return !rules.empty() && FindOldField(rules, name, 0).rule != nullptr;
}

OldFieldRules OldObjectTypeRules(std::uint8_t type) { return detail::ObjectTypeRules(type); }
OldFieldRules OldMovingLayerRules() { return detail::MovingLayerRules(); }
OldFieldRules OldStaticLayerRules() { return detail::StaticLayerRules(); }
OldFieldRules OldObjectHeaderRules() { return detail::ObjectHeaderRules(); }

std::string OldObjectFieldKey(std::uint8_t type, std::string_view name) {
  return FindOldField(detail::ObjectTypeRules(type), name, 0).key;
}
std::string OldMovingFieldKey(std::string_view name) { return FindOldField(detail::MovingLayerRules(), name, 0).key; }
// Occurrence counts from zero among rules of the same name. Only the first eight rules take part,
// so the table must hold at least that many.
std::string OldStaticFieldKey(std::string_view name, std::uint32_t occurrence) {
  return FindOldField(detail::StaticLayerRules().first(8), name, occurrence).key;
}
bool OldObjectFieldKeyKnown(std::uint8_t type, std::string_view key) {
  return OldFieldKeyKnown(detail::ObjectTypeRules(type), key);
}
bool OldMovingFieldKeyKnown(std::string_view key) { return OldFieldKeyKnown(detail::MovingLayerRules(), key); }
bool OldStaticFieldKeyKnown(std::string_view key) {
  return OldFieldKeyKnown(detail::StaticLayerRules().first(8), key);
}

}  // namespace vux::convert
