/*
 * Checks JSON documents against registered JSON Schemas and returns one text line per violation. A
 * schema is checked keyword by keyword when it is added and stored under its "$id"; on first use
 * its nodes are compiled into Keywords records, cached by node address, with references resolved
 * and patterns compiled. Validation then walks the compiled nodes and the document together,
 * passing down a location, an error sink, a depth and the nodes already applied to the same value.
 * The caches are mutable members filled from const methods without a lock, so calls on one
 * Registry must not overlap between threads. Adding a schema drops the compiled nodes.
 */
#include "base/json_schema.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/name_order.h"
#include "json_values.h"
#include "schema_members.h"
#include "schema_pattern.h"

namespace vux::json_schema {
namespace {

using json = nlohmann::json;
using detail::CompilePattern;
using detail::JsonEqual;
using detail::JsonHash;
using detail::PlainMembers;
using detail::SortedMembers;
using detail::Pattern;
using detail::Search;
using detail::Utf8Length;
using detail::ValueExcerpt;

// Keyword sets of the supported subset.
using NameSet = std::set<std::string, std::less<>>;

// Accepted by the schema check but not looked at by Fill, so they have no effect on validation.
// The set is a function-local static, built on the first call.
const NameSet& AnnotationKeywords() {
  static const NameSet kAnnotationKeywords{"$schema", "$id",      "$comment", "title",
                                           "description", "examples", "default"};
  return kAnnotationKeywords;
}
// The value is an object whose member values are schemas. The member names are free text
// (definition names, property names, patterns) and must not be checked as keywords.
const NameSet& SchemaMapKeywords() {
  static const NameSet kSchemaMapKeywords{"$defs", "properties", "patternProperties"};
  return kSchemaMapKeywords;
}
// The value is a single schema, which may be a plain true or false as in "additionalProperties":
// false.
const NameSet& SubschemaKeywords() {
  static const NameSet kSubschemaKeywords{"additionalProperties", "propertyNames", "items"};
  return kSubschemaKeywords;
}
// The value is a non-empty array of schemas.
const NameSet& SchemaListKeywords() {
  static const NameSet kSchemaListKeywords{"prefixItems", "oneOf", "anyOf", "allOf"};
  return kSchemaListKeywords;
}
// The value must satisfy IsCount: 0 and 12 are accepted, -1 and 2.5 are refused.
const NameSet& CountKeywords() {
  static const NameSet kCountKeywords{"minItems",  "maxItems",      "minLength",
                                      "maxLength", "minProperties", "maxProperties"};
  return kCountKeywords;
}
// The value may be any number, negative or fractional ones included.
const NameSet& NumberKeywords() {
  static const NameSet kNumberKeywords{"minimum", "maximum", "exclusiveMinimum",
                                       "exclusiveMaximum"};
  return kNumberKeywords;
}

// Type names and the instance kinds they accept, as bits.
enum TypeBit : unsigned {
  // Powers of two, so that a "type" array folds into one mask: ["string", "null"] gives 64 | 1 =
  // 65, and a value passes when its own bits share one with the mask.
  kNullBit = 1,
  kBooleanBit = 2,
  kObjectBit = 4,
  kArrayBit = 8,
  kNumberBit = 16,
  // An integer instance carries this bit together with kNumberBit. So 5 passes both "number" and
  // "integer", while 5.5 has the number bit alone and fails "integer".
  kIntegerBit = 32,
  kStringBit = 64,
};

// Returns 0 for an unknown name. The schema check takes that 0 as an invalid type, and in Fill it
// adds nothing to the mask.
unsigned TypeBitOf(std::string_view name) {
  static const std::map<std::string, unsigned, std::less<>> kTypeNames{
      {"null", kNullBit},     {"boolean", kBooleanBit}, {"object", kObjectBit},
      {"array", kArrayBit},   {"number", kNumberBit},   {"integer", kIntegerBit},
      {"string", kStringBit},
  };
  const auto it = kTypeNames.find(name);
  return it == kTypeNames.end() ? 0 : it->second;
}

using ordered_json = nlohmann::ordered_json;

// A number instance's value as a double, without the library's checked
// conversion (a call per value); 0 for anything else.
template <typename J>
double NumberOf(const J& value) {
  switch (value.type()) {
    case json::value_t::number_float:
      // The case has already fixed the stored type, so get_ptr for that same type cannot return
      // null here.
      return *value.template get_ptr<const typename J::number_float_t*>();
    case json::value_t::number_integer:
      return static_cast<double>(*value.template get_ptr<const typename J::number_integer_t*>());
    case json::value_t::number_unsigned:
      return static_cast<double>(*value.template get_ptr<const typename J::number_unsigned_t*>());
    default:
      return 0.0;
  }
}

// The kind of an instance value. An order-keeping document is validated as
// its written text reads back, where a float that is not finite is null.
json::value_t KindOf(const json& value) { return value.type(); }
json::value_t KindOf(const ordered_json& value) {
  // An infinity therefore passes "type": "null", fails "type": "number", and skips the limit
  // checks, because ValidateNode also chooses its branch by this kind.
  if (value.is_number_float() && !std::isfinite(NumberOf(value))) return json::value_t::null;
  return value.type();
}

// Equality, excerpts and hashes of instance values work on the plain type.
bool EqualsSchemaValue(const json& schema_value, const json& instance) { return JsonEqual(schema_value, instance); }
bool EqualsSchemaValue(const json& schema_value, const ordered_json& instance) {
  // Strings are compared in place; the other kinds pay for a plain copy of the whole value first.
  if (instance.is_string()) {
    return schema_value.is_string() &&
           schema_value.get_ref<const std::string&>() == instance.get_ref<const std::string&>();
  }
  return JsonEqual(schema_value, detail::PlainCopy(instance));
}
std::string Excerpt(const json& instance) { return ValueExcerpt(instance); }
// Copies the whole instance. The callers do this inside the message callbacks of AddError, so
// probes that keep no lines do not pay for it.
std::string Excerpt(const ordered_json& instance) { return ValueExcerpt(detail::PlainCopy(instance)); }

// Gives the bits to test against a node's type_bits. Whole numbers get two bits, whichever way
// they are stored.
template <typename J>
inline __attribute__((always_inline)) unsigned InstanceTypeBits(const J& value) {
  switch (KindOf(value)) {
    case json::value_t::null:
      return kNullBit;
    case json::value_t::boolean:
      return kBooleanBit;
    case json::value_t::object:
      return kObjectBit;
    case json::value_t::array:
      return kArrayBit;
    case json::value_t::string:
      return kStringBit;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return kNumberBit | kIntegerBit;
    case json::value_t::number_float: {
      const double d = NumberOf(value);
      // 3.0 counts as an integer and gets both bits; 3.5 gets the number bit alone. The isfinite
      // test is needed because floor(infinity) equals infinity and would otherwise pass as an
      // integer.
      return std::isfinite(d) && std::floor(d) == d ? kNumberBit | kIntegerBit : kNumberBit;
    }
    default:
      // Binary and discarded values have no schema type name, so a node with "type" refuses them.
      return 0;
  }
}

// A count keyword's value: a non-negative integer (a parsed document holds
// one written without sign, fraction or exponent as an unsigned number).
bool IsCount(const json& value) {
  // A schema built in code rather than parsed can hold 5 as a signed integer, hence the second
  // test. 5.0 is stored as a float and is refused.
  return value.is_number_unsigned() ||
         (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

// Escapes a name for use as one JSON Pointer step: "a/b~c" becomes "a~1b~0c". Working character by
// character keeps the '~' of an inserted "~1" from being escaped again.
std::string EscapeToken(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}


}  // namespace

// ---------------------------------------------------------------------------

struct Registry::Impl {
  // A schema node in the form validation walks: every keyword looked up once,
  // its value converted, references resolved and patterns compiled.
  struct Keywords {
    // Set for a schema that is just true or false. Fill returns at once for these, so the
    // remaining fields keep their defaults.
    bool is_boolean = false;
    bool accepts = true;  // boolean schemas

    // Kept apart from ref_target: has_ref with a null target is a reference that did not resolve,
    // and ValidateNode reports it when a value reaches the node.
    bool has_ref = false;
    // Points into the stored schema, as do the other json, string and string_view members here.
    // This holds because a stored schema is not changed and stays at its address in the map.
    const std::string* ref_text = nullptr;
    const Keywords* ref_target = nullptr;

    bool has_type = false;
    // If has_type is set and this is 0, no value can pass the node.
    unsigned type_bits = 0;
    // Kept for the error message, which shows "type" as the schema has it.
    const json* type_value = nullptr;

    // Null means the keyword is absent; "const": null gives a non-null pointer to a JSON null.
    const json* const_value = nullptr;

    const json* enum_value = nullptr;
    // Left empty for lists of four or fewer strings too; those are compared one by one through
    // enum_value.
    std::vector<std::string_view> enum_strings;  // sorted, when every element is a string

    // A null source means the keyword is absent and value must not be used. value is what gets
    // compared; source is what the message prints.
    struct Limit {
      const json* source = nullptr;
      double value = 0.0;
    };
    Limit minimum, maximum, exclusive_minimum, exclusive_maximum;

    // Follows the same rule as Limit: value counts for something only when source is set.
    struct Count {
      const json* source = nullptr;
      std::uint64_t value = 0;
    };
    Count min_length, max_length, min_items, max_items, min_properties, max_properties;

    // Owned by the `patterns` cache, which Add does not clear. Null means that there is no pattern
    // to check.
    const Pattern* pattern = nullptr;

    bool unique_items = false;
    // The schema at position i applies to the array element at position i.
    std::vector<const Keywords*> prefix_items;
    const Keywords* items = nullptr;

    std::vector<const std::string*> required;
    // The ascending name order comes from the schema object's own map, and ValidateMembers relies
    // on it to pair members in one pass.
    std::vector<std::pair<const std::string*, const Keywords*>> properties;  // by name
    std::vector<std::pair<const Pattern*, const Keywords*>> pattern_properties;
    // Stands for a literal false, which gets its own message, "unrecognized property", at the
    // offending member. Any other value is compiled into `additional`.
    bool additional_false = false;
    const Keywords* additional = nullptr;
    const Keywords* property_names = nullptr;
    // Whether any keyword above looks at an object's members.
    bool checks_members = false;
    // Whether any keyword besides "$ref" looks at the value.
    bool checks_value = false;
    // Only a reference that resolves: most properties of a large schema.
    bool bare_ref = false;
    // Whether a number is checked here by "type", the limits and at most an
    // "anyOf" alone: then most numbers of a document pass in a few compares.
    bool number_limits_only = false;
    // The name order of the last order-keeping object checked here.
    mutable std::vector<std::uint32_t> member_order;

    std::vector<const Keywords*> all_of;
    // Tells an absent "anyOf" from an empty one: an empty list has no branch that can match, so a
    // value fails it. "allOf" needs no such flag because an empty list there demands nothing.
    bool has_any_of = false;
    std::vector<const Keywords*> any_of;
    bool has_one_of = false;
    std::vector<const Keywords*> one_of;
  };

  // One step of an instance location; steps live on the validation's stack.
  struct Where {
    // Points to a step in a calling function's frame, so a Where must not be kept after the call
    // it was made for.
    const Where* parent = nullptr;     // null for the document root
    const std::string* name = nullptr;  // null for an array element
    std::size_t index = 0;
  };

  // The nodes applied to the current instance so far, innermost first: meeting
  // one of them again means a cycle that never consumes the instance.
  struct Chain {
    // A compiled node's address identifies its schema node, because KeywordsOf keeps one record
    // per node. The chain starts empty again whenever the walk goes down to a member or an
    // element.
    const Keywords* node;
    const Chain* parent;
  };

  // Where errors go: all of them, or only whether there is one (the branches
  // of "anyOf" and "oneOf"), or the first one.
  struct Errors {
    // Null when just the outcome matters; AddError then sets `failed` without building any text.
    std::vector<std::string>* lines = nullptr;
    bool stop_at_first = false;
    bool failed = false;
    // Tested after steps that may have added an error, to leave early. It stays false when all
    // errors are wanted, since stop_at_first is false then.
    bool Done() const { return failed && stop_at_first; }
  };

  // Collects the steps from the innermost outwards, then writes them in reverse, giving for
  // example "/servers/3/name". The root has no parent and adds nothing, so an error on the
  // document itself has an empty pointer and its line starts with ": ".
  static std::string FormatPointer(const Where& where) {
    std::vector<const Where*> steps;
    for (const Where* step = &where; step->parent != nullptr; step = step->parent) {
      steps.push_back(step);
    }
    std::string text;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      text += '/';
      if ((*it)->name != nullptr) {
        text += EscapeToken(*(*it)->name);
      } else {
        text += std::to_string((*it)->index);
      }
    }
    return text;
  }

  // Adds one error line; the message is built only when lines are kept.
  template <typename MakeMessage>
  static void AddError(Errors& errors, const Where& where, MakeMessage&& make_message) {
    errors.failed = true;
    if (errors.lines != nullptr) errors.lines->push_back(FormatPointer(where) + ": " + make_message());
  }

  // A plain walk is enough: the list is at most as long as the depth limit allows.
  static bool InChain(const Chain* chain, const Keywords* node) {
    for (; chain != nullptr; chain = chain->parent) {
      if (chain->node == node) return true;
    }
    return false;
  }

  // Depth counts schema steps as well as steps into the document: a reference, a branch, a member
  // and an element each add one. A member whose schema is a reference thus uses two levels. Depth
  // 64 is the last one still checked.
  static constexpr int kMaxDepth = 65;

  // A std::map keeps its elements at fixed addresses when others are added. The compiled nodes and
  // the pointers handed out by Find and Resolve depend on that.
  std::map<std::string, json, std::less<>> schemas;
  // Keyed by pattern text, so nodes with the same pattern share one compiled form. Entries are not
  // removed, which keeps the pointers returned by Regex valid.
  mutable std::map<std::string, std::unique_ptr<Pattern>, std::less<>> patterns;
  // Keyed by the address of the schema node. The records are held by unique_ptr, so a rehash moves
  // the pointers and not the records that other nodes refer to.
  mutable std::unordered_map<const json*, std::unique_ptr<Keywords>> keywords;

  // The cached compiled pattern, or null when the text does not compile.
  const Pattern* Regex(const std::string& text) const {
    const auto it = patterns.find(text);
    if (it != patterns.end()) return it->second.get();
    std::unique_ptr<Pattern> compiled = CompilePattern(text);
    // A text that does not compile is not stored, so asking for it again compiles it again.
    if (!compiled) return nullptr;
    return patterns.emplace(text, std::move(compiled)).first->second.get();
  }

  // A text that passes here is already in the cache when Fill asks for it later.
  bool PatternCompiles(const std::string& text) const { return Regex(text) != nullptr; }

  // CheckSchemaNode and CheckMember call each other down the schema and stop at the first problem.
  // `location` is the pointer text built so far, such as "id#/properties/a"; `error` is written
  // when the result is false.
  bool CheckSchemaNode(const json& node, const std::string& location, std::string& error) const;
  bool CheckMember(const std::string& name, const json& value, const std::string& location,
                   std::string& error) const;

  // Returns the schema node a reference names, or null when the document is not registered or the
  // fragment leads nowhere. resolved_id receives the target's document id, which must serve as
  // base_id for references found inside the target.
  const json* Resolve(std::string_view reference, std::string_view base_id,
                      std::string& resolved_id) const;
  static void CollectRefs(const json& node, std::vector<const std::string*>& refs);

  // Returns the compiled form of a schema node, building it on first request. The record belongs
  // to the cache and lives until the next successful Add.
  const Keywords* KeywordsOf(const json* node, std::string_view base_id) const;
  void Fill(Keywords& k, const json& node, std::string_view base_id) const;

  // Has no result of its own: failures go into `errors`, and callers look at Done() afterwards.
  // `chain` must list the nodes already applied to this same instance, or be null when the
  // instance has just been entered.
  template <typename J>
  void ValidateNode(const Keywords& k, const J& instance, const Where& where, Errors& errors, int depth,
                    const Chain* chain) const;
  template <typename J>
  void ValidateElement(const Keywords& k, const J& instance, const Where& where, Errors& errors, int depth) const;
  template <typename J>
  static bool NumberWithinLimits(const Keywords& k, const J& value, unsigned type_bits);
  template <typename J>
  static bool PassesAsNumber(const Keywords& k, const J& value, unsigned type_bits);
  template <typename J>
  void ValidateString(const Keywords& k, const std::string& text, const J& instance, const Where& where,
                      Errors& errors) const;
  template <typename J>
  void ValidateArray(const Keywords& k, const std::vector<J>& elements, const Where& where, Errors& errors,
                     int depth) const;
  void UniqueItems(const json::array_t& elements, const Where& where, Errors& errors) const;
  void ValidateObject(const Keywords& k, const json& instance, const Where& where, Errors& errors,
                      int depth) const;
  void ValidateObject(const Keywords& k, const ordered_json& instance, const Where& where, Errors& errors,
                      int depth) const;
  template <typename Members>
  void ValidateMembers(const Keywords& k, const Members& members, const Where& where, Errors& errors,
                       int depth) const;
  template <typename J>
  void ValidateBranches(const Keywords& k, const J& instance, const Where& where, Errors& errors, int depth,
                        const Chain* chain) const;
  template <typename J>
  bool FirstBranchError(const Keywords& branch, const J& instance, const Where& where, int depth,
                        const Chain* chain, std::string& line) const;

  // The members of the order-keeping objects being validated, each object's
  // in name order, innermost last.
  using OrderedMember = std::pair<const std::string, ordered_json>;
  mutable std::vector<const OrderedMember*> ordered_members;
};


// --- Schema check ---

bool Registry::Impl::CheckSchemaNode(const json& node, const std::string& location,
                                     std::string& error) const {
  // true and false are complete schemas and may stand wherever a schema may.
  if (node.is_boolean()) return true;
  if (!node.is_object()) {
    error = location + ": a schema must be an object or a boolean";
    return false;
  }
  for (const auto& [name, value] : node.get_ref<const json::object_t&>()) {
    // The location passed on already ends in the keyword, so CheckMember must not append it again.
    if (!CheckMember(name, value, location + "/" + EscapeToken(name), error)) return false;
  }
  return true;
}

// Finds the group a keyword belongs to and checks the form of its value. A name that no group
// knows falls through to the end and is refused, so a misspelling such as "minLenght" fails when
// the schema is added and is not silently ignored.
bool Registry::Impl::CheckMember(const std::string& name, const json& value,
                                 const std::string& location, std::string& error) const {
  // Returns false so that a check can set the error and leave in one expression.
  const auto invalid = [&] {
    error = location + ": invalid value";
    return false;
  };
  if (AnnotationKeywords().count(name) != 0) {
    if ((name == "$schema" || name == "$id" || name == "$comment") && !value.is_string()) {
      return invalid();
    }
    return true;
  }
  if (SchemaMapKeywords().count(name) != 0) {
    if (!value.is_object()) return invalid();
    for (const auto& [member, schema] : value.get_ref<const json::object_t&>()) {
      const std::string member_location = location + "/" + EscapeToken(member);
      // The member name is itself a pattern here. The message quotes it as written, which is why
      // the location stops at the keyword.
      if (name == "patternProperties" && !PatternCompiles(member)) {
        error = location + ": invalid pattern '" + member + "'";
        return false;
      }
      if (!CheckSchemaNode(schema, member_location, error)) return false;
    }
    return true;
  }
  if (SubschemaKeywords().count(name) != 0) return CheckSchemaNode(value, location, error);
  if (SchemaListKeywords().count(name) != 0) {
    // An empty list is refused: an "anyOf" without branches could not be matched by any value.
    if (!value.is_array() || value.empty()) {
      error = location + ": expected a non-empty array of schemas";
      return false;
    }
    std::size_t index = 0;
    for (const json& schema : value.get_ref<const json::array_t&>()) {
      if (!CheckSchemaNode(schema, location + "/" + std::to_string(index++), error)) return false;
    }
    return true;
  }
  if (CountKeywords().count(name) != 0) return IsCount(value) ? true : invalid();
  if (NumberKeywords().count(name) != 0) return value.is_number() ? true : invalid();
  if (name == "$ref") {
    // The '#' is required because Resolve splits the reference there and gives up without it.
    // Whether the target exists is left to CheckRefs, since it may be in a schema that is added
    // later.
    if (!value.is_string() || value.get_ref<const std::string&>().find('#') == std::string::npos) {
      return invalid();
    }
    return true;
  }
  if (name == "type") {
    if (value.is_string()) {
      return TypeBitOf(value.get_ref<const std::string&>()) != 0 ? true : invalid();
    }
    if (!value.is_array() || value.empty()) return invalid();
    for (const json& element : value.get_ref<const json::array_t&>()) {
      // One bad name refuses the whole list. Repeated names pass and do no harm, as their bits are
      // merged with OR.
      if (!element.is_string() || TypeBitOf(element.get_ref<const std::string&>()) == 0) {
        return invalid();
      }
    }
    return true;
  }
  if (name == "required") {
    // Unlike "enum", an empty list is accepted here; it demands nothing.
    if (!value.is_array()) return invalid();
    for (const json& element : value.get_ref<const json::array_t&>()) {
      if (!element.is_string()) return invalid();
    }
    return true;
  }
  // Any JSON value will do, null included.
  if (name == "const") return true;
  if (name == "enum") return value.is_array() && !value.empty() ? true : invalid();
  if (name == "pattern") {
    return value.is_string() && PatternCompiles(value.get_ref<const std::string&>()) ? true
                                                                                      : invalid();
  }
  if (name == "uniqueItems") return value.is_boolean() ? true : invalid();
  // Reached by names that none of the groups above has claimed.
  error = location + ": keyword not supported by the validator";
  return false;
}

// --- References ---

const json* Registry::Impl::Resolve(std::string_view reference, std::string_view base_id,
                                    std::string& resolved_id) const {
  const std::size_t hash = reference.find('#');
  if (reference.empty() || hash == std::string_view::npos) return nullptr;
  // "other#/$defs/x" gives the document "other" and the fragment "/$defs/x". "#/$defs/x" has
  // nothing before the '#', so the document holding the reference is used.
  const std::string_view document_id = hash == 0 ? base_id : reference.substr(0, hash);
  resolved_id.assign(document_id);
  const auto it = schemas.find(document_id);
  if (it == schemas.end()) return nullptr;
  const std::string_view fragment = reference.substr(hash + 1);
  // A reference such as "other#" means the whole document.
  if (fragment.empty()) return &it->second;
  // The pointer constructor throws for a fragment that does not start with '/', and at() throws
  // for a step that does not exist. Both exceptions derive from json::exception and become a null
  // result.
  try {
    const json::json_pointer pointer{std::string(fragment)};
    return &it->second.at(pointer);
  } catch (const json::exception&) {
    return nullptr;
  }
}

// Gathers pointers to the reference texts below `node`; they are valid as long as the schema is.
// It goes by structure alone, so a property that happens to be named "$ref" has a schema object as
// its value, fails the string test and is searched like any other member.
void Registry::Impl::CollectRefs(const json& node, std::vector<const std::string*>& refs) {
  if (node.is_object()) {
    for (const auto& [name, value] : node.get_ref<const json::object_t&>()) {
      if (name == "$ref" && value.is_string()) {
        // A pointer suffices because CheckRefs uses the list while the schema stays in place.
        refs.push_back(&value.get_ref<const std::string&>());
      } else if (name != "enum" && name != "const" && name != "default" && name != "examples") {
        CollectRefs(value, refs);
      }
    }
  } else if (node.is_array()) {
    for (const json& element : node.get_ref<const json::array_t&>()) CollectRefs(element, refs);
  }
}

// --- Compiled nodes ---

const Registry::Impl::Keywords* Registry::Impl::KeywordsOf(const json* node,
                                                          std::string_view base_id) const {
  const auto it = keywords.find(node);
  if (it != keywords.end()) return it->second.get();
  // Cached before its children are filled in, so that cycles end here.
  Keywords* k = keywords.emplace(node, std::make_unique<Keywords>()).first->second.get();
  // May call KeywordsOf again and add to the cache. `k` stays valid through that because it points
  // to the record and not to the map's slot.
  Fill(*k, *node, base_id);
  return k;
}

// Nodes reached through references may lie outside the checked schema (inside
// "const", say), so every value is taken only in the form the check accepts
// and ignored otherwise.
void Registry::Impl::Fill(Keywords& k, const json& node, std::string_view base_id) const {
  // A boolean schema leaves here with number_limits_only and bare_ref still false, which keeps a
  // false schema out of the shortcuts in ValidateElement.
  if (node.is_boolean()) {
    k.is_boolean = true;
    k.accepts = node.get<bool>();
    return;
  }
  // Any other kind of value gives a record without constraints, which accepts everything.
  if (!node.is_object()) return;
  const auto& members = node.get_ref<const json::object_t&>();
  const auto member = [&](const char* name) -> const json* {
    const auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
  };
  // Returns whether the keyword is there as an array, even an empty one. The results for "anyOf"
  // and "oneOf" become has_any_of and has_one_of; the other two callers ignore theirs.
  const auto schema_list = [&](const json* value, std::vector<const Keywords*>& out) {
    if (value == nullptr || !value->is_array()) return false;
    for (const json& element : value->get_ref<const json::array_t&>()) {
      out.push_back(KeywordsOf(&element, base_id));
    }
    return true;
  };
  const auto limit = [&](const char* name, Keywords::Limit& out) {
    if (const json* value = member(name); value != nullptr && value->is_number()) {
      out.source = value;
      out.value = value->get<double>();
    }
  };
  const auto count = [&](const char* name, Keywords::Count& out) {
    if (const json* value = member(name); value != nullptr && IsCount(*value)) {
      out.source = value;
      // IsCount has ruled out negative values, so the conversion to unsigned cannot wrap.
      out.value = value->get<std::uint64_t>();
    }
  };

  // A reference does not hide its neighbours: the keywords beside "$ref" are read below and apply
  // as well.
  if (const json* ref = member("$ref"); ref != nullptr && ref->is_string()) {
    k.has_ref = true;
    k.ref_text = &ref->get_ref<const std::string&>();
    std::string document_id;
    if (const json* target = Resolve(*k.ref_text, base_id, document_id)) {
      // Compiled with the target's own document id, so that a "#/..." inside the target is looked
      // up in its document and not in the one that refers to it.
      k.ref_target = KeywordsOf(target, document_id);
    }
  }
  if (const json* type = member("type")) {
    // Set before the names are read: a "type" without any known name must refuse values, not be
    // treated as absent.
    k.has_type = true;
    k.type_value = type;
    if (type->is_string()) {
      k.type_bits = TypeBitOf(type->get_ref<const std::string&>());
    } else if (type->is_array()) {
      for (const json& name : type->get_ref<const json::array_t&>()) {
        if (name.is_string()) k.type_bits |= TypeBitOf(name.get_ref<const std::string&>());
      }
    }
  }
  k.const_value = member("const");
  if (const json* values = member("enum")) {
    k.enum_value = values;
    // A sorted search is prepared for lists of five or more strings. Shorter lists, and lists with
    // any other kind of element, are scanned in order by ValidateNode.
    if (values->is_array() && values->size() > 4 &&
        std::all_of(values->begin(), values->end(), [](const json& v) { return v.is_string(); })) {
      for (const json& v : values->get_ref<const json::array_t&>()) {
        k.enum_strings.push_back(v.get_ref<const std::string&>());
      }
      // std::binary_search in ValidateNode needs this order.
      std::sort(k.enum_strings.begin(), k.enum_strings.end());
    }
  }
  limit("minimum", k.minimum);
  limit("maximum", k.maximum);
  limit("exclusiveMinimum", k.exclusive_minimum);
  limit("exclusiveMaximum", k.exclusive_maximum);
  count("minLength", k.min_length);
  count("maxLength", k.max_length);
  count("minItems", k.min_items);
  count("maxItems", k.max_items);
  count("minProperties", k.min_properties);
  count("maxProperties", k.max_properties);
  if (const json* pattern = member("pattern"); pattern != nullptr && pattern->is_string()) {
    // A null result, for a text that does not compile, leaves the node without a pattern check.
    k.pattern = Regex(pattern->get_ref<const std::string&>());
  }
  if (const json* unique = member("uniqueItems"); unique != nullptr && unique->is_boolean()) {
    k.unique_items = unique->get<bool>();
  }
  schema_list(member("prefixItems"), k.prefix_items);
  if (const json* items = member("items")) k.items = KeywordsOf(items, base_id);
  if (const json* required = member("required"); required != nullptr && required->is_array()) {
    for (const json& name : required->get_ref<const json::array_t&>()) {
      if (name.is_string()) k.required.push_back(&name.get_ref<const std::string&>());
    }
  }
  if (const json* properties = member("properties");
      properties != nullptr && properties->is_object()) {
    // Iterates the object in ascending name order, the order `properties` has to keep.
    for (const auto& [name, schema] : properties->get_ref<const json::object_t&>()) {
      k.properties.emplace_back(&name, KeywordsOf(&schema, base_id));
    }
  }
  if (const json* patterns_member = member("patternProperties");
      patterns_member != nullptr && patterns_member->is_object()) {
    for (const auto& [text, schema] : patterns_member->get_ref<const json::object_t&>()) {
      if (const Pattern* compiled = Regex(text)) {
        k.pattern_properties.emplace_back(compiled, KeywordsOf(&schema, base_id));
      }
    }
  }
  if (const json* additional = member("additionalProperties")) {
    // true compiles like any other schema and accepts every value, so literal false is the one
    // case singled out.
    if (additional->is_boolean() && !additional->get<bool>()) {
      k.additional_false = true;
    } else {
      k.additional = KeywordsOf(additional, base_id);
    }
  }
  if (const json* names = member("propertyNames")) k.property_names = KeywordsOf(names, base_id);
  // Must name each keyword that ValidateMembers handles. For an order-keeping document
  // ValidateObject returns at once when this is false, so a keyword left out would not be checked
  // there.
  k.checks_members = k.min_properties.source != nullptr || k.max_properties.source != nullptr ||
                     !k.required.empty() || !k.properties.empty() || !k.pattern_properties.empty() ||
                     k.additional_false || k.additional != nullptr || k.property_names != nullptr;
  schema_list(member("allOf"), k.all_of);
  k.has_any_of = schema_list(member("anyOf"), k.any_of);
  k.has_one_of = schema_list(member("oneOf"), k.one_of);
  // Must cover each keyword besides "$ref": ValidateNode returns early when this is false. It is
  // computed last because it reads the fields filled in above.
  k.checks_value = k.checks_members || k.has_type || k.const_value != nullptr || k.enum_value != nullptr ||
                   k.minimum.source != nullptr || k.maximum.source != nullptr ||
                   k.exclusive_minimum.source != nullptr || k.exclusive_maximum.source != nullptr ||
                   k.min_length.source != nullptr || k.max_length.source != nullptr ||
                   k.min_items.source != nullptr || k.max_items.source != nullptr || k.pattern != nullptr ||
                   k.unique_items || !k.prefix_items.empty() || k.items != nullptr || !k.all_of.empty() ||
                   k.has_any_of || k.has_one_of;
  k.bare_ref = k.has_ref && k.ref_target != nullptr && !k.checks_value;
  // String, array and object keywords may be present, since they do not concern a number. "anyOf"
  // may be too; PassesAsNumber looks into its branches.
  k.number_limits_only = !k.has_ref && k.const_value == nullptr && k.enum_value == nullptr &&
                         k.all_of.empty() && !k.has_one_of;
}

// Whether `value`, a number, passes the type and the limits of `k`.
template <typename J>
inline __attribute__((always_inline)) bool Registry::Impl::NumberWithinLimits(const Keywords& k, const J& value,
                                                                              unsigned type_bits) {
  // For 2.5 under "type": "integer" this is 32 & 16 = 0, so the value is turned down.
  if (k.has_type && (k.type_bits & type_bits) == 0) return false;
  const double d = NumberOf(value);
  // Each term is the negated form of a test in ValidateNode, so the two agree. That includes a NaN
  // in a plain document: every comparison with it is false, and neither place counts an error.
  return !(k.minimum.source != nullptr && d < k.minimum.value) &&
         !(k.maximum.source != nullptr && d > k.maximum.value) &&
         !(k.exclusive_minimum.source != nullptr && d <= k.exclusive_minimum.value) &&
         !(k.exclusive_maximum.source != nullptr && d >= k.exclusive_maximum.value);
}

// Whether ValidateNode would pass `value`, a number, at `k` without a line:
// a quick yes for nodes of limits (and an "anyOf" with one such branch),
// else no, and ValidateNode decides. Branches are one level deeper.
template <typename J>
inline __attribute__((always_inline)) bool Registry::Impl::PassesAsNumber(const Keywords& k, const J& value,
                                                                          unsigned type_bits) {
  if (!k.number_limits_only || !NumberWithinLimits(k, value, type_bits)) return false;
  if (!k.has_any_of) return true;
  for (const Keywords* branch : k.any_of) {
    // Branches with references or an "anyOf" of their own are left to the full walk, which keeps
    // this test to a few comparisons and free of recursion.
    if (branch->number_limits_only && !branch->has_any_of && NumberWithinLimits(*branch, value, type_bits)) {
      return true;
    }
  }
  // Means undecided, not failed: a more involved branch may still match, and ValidateNode finds
  // out.
  return false;
}

// --- Validation ---

template <typename J>
void Registry::Impl::ValidateNode(const Keywords& k, const J& instance, const Where& where,
                                  Errors& errors, int depth, const Chain* chain) const {
  // A node met again on the same instance recurses until the depth limit
  // whatever happens; stop it at once, since with more than one branch the
  // recursion would take exponential time.
  if (depth >= kMaxDepth || InChain(chain, &k)) {
    AddError(errors, where, [] { return std::string("schema nesting too deep (reference cycle?)"); });
    return;
  }
  if (k.is_boolean) {
    if (!k.accepts) AddError(errors, where, [] { return std::string("no value is allowed here"); });
    return;
  }
  // Lives in this frame and is passed to the reference target and the branches, as they check the
  // same instance. Members and elements are new instances and do not receive it.
  const Chain here{&k, chain};

  if (k.has_ref) {
    if (k.ref_target != nullptr) {
      ValidateNode(*k.ref_target, instance, where, errors, depth + 1, &here);
    } else {
      // The keywords beside the reference are still checked afterwards unless the sink is done.
      AddError(errors, where, [&] { return "unresolved $ref " + *k.ref_text; });
    }
    if (errors.Done()) return;
  }
  // Most nodes of a large schema are a bare reference: nothing more to do.
  if (!k.checks_value) return;

  if (k.has_type && (k.type_bits & InstanceTypeBits(instance)) == 0) {
    AddError(errors, where, [&] {
      // A list of types is shown as compact JSON, such as ["string","null"]. The replace handler
      // keeps dump from throwing on invalid UTF-8.
      const std::string type = k.type_value->is_string()
                                   ? k.type_value->get<std::string>()
                                   : k.type_value->dump(-1, ' ', false, json::error_handler_t::replace);
      return "expected type " + type + ", got " + Excerpt(instance);
    });
    // The checks that remain would mostly repeat the mismatch, so a wrong type ends this node even
    // when all errors are collected.
    return;
  }

  if (k.const_value != nullptr && !EqualsSchemaValue(*k.const_value, instance)) {
    AddError(errors, where, [&] {
      return "expected " + ValueExcerpt(*k.const_value) + ", got " + Excerpt(instance);
    });
    if (errors.Done()) return;
  }

  if (k.enum_value != nullptr) {
    bool found = false;
    if (!k.enum_strings.empty()) {
      // The list holds strings alone, so an instance of another kind cannot match, and no copy of
      // it is needed to know that.
      found = instance.is_string() && std::binary_search(k.enum_strings.begin(), k.enum_strings.end(),
                                                         std::string_view(instance.template get_ref<const std::string&>()));
    } else if (k.enum_value->is_array()) {
      // An "enum" that is not an array leaves `found` false, and the value is reported.
      for (const json& option : k.enum_value->get_ref<const json::array_t&>()) {
        if (EqualsSchemaValue(option, instance)) {
          found = true;
          break;
        }
      }
    }
    if (!found) {
      AddError(errors, where, [&] {
        return "value " + Excerpt(instance) + " is not one of " + ValueExcerpt(*k.enum_value);
      });
      if (errors.Done()) return;
    }
  }

  switch (KindOf(instance)) {
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: {
      const double value = NumberOf(instance);
      // The limits are tested here, the message built out of line.
      const auto report = [&](const Keywords::Limit& limit, const char* text) {
        AddError(errors, where, [&] {
          return "value " + Excerpt(instance) + text + ValueExcerpt(*limit.source);
        });
      };
      // The limits are tested independently, so one value can give several lines. Done() is not
      // looked at until after the switch, which is why a sink that stops at the first error may
      // still receive more than one line.
      if (k.minimum.source != nullptr && value < k.minimum.value) report(k.minimum, " below minimum ");
      if (k.maximum.source != nullptr && value > k.maximum.value) report(k.maximum, " above maximum ");
      if (k.exclusive_minimum.source != nullptr && value <= k.exclusive_minimum.value) {
        report(k.exclusive_minimum, " not above ");
      }
      if (k.exclusive_maximum.source != nullptr && value >= k.exclusive_maximum.value) {
        report(k.exclusive_maximum, " not below ");
      }
      break;
    }
    case json::value_t::string:
      ValidateString(k, instance.template get_ref<const std::string&>(), instance, where, errors);
      break;
    case json::value_t::array:
      ValidateArray(k, instance.template get_ref<const typename J::array_t&>(), where, errors, depth);
      break;
    case json::value_t::object:
      ValidateObject(k, instance, where, errors, depth);
      break;
    default:
      break;
  }
  if (errors.Done()) return;

  // Branches of "allOf" write straight into the caller's sink, because each of their errors is an
  // error of the value. "anyOf" and "oneOf" have to be tried silently first.
  for (const Keywords* branch : k.all_of) {
    ValidateNode(*branch, instance, where, errors, depth + 1, &here);
    if (errors.Done()) return;
  }
  if (k.has_any_of || k.has_one_of) ValidateBranches(k, instance, where, errors, depth, &here);
}

// A member's or element's value against its node. A bare reference is
// followed here as ValidateNode would follow it (the depth limit, then its
// target one level deeper with the reference on the chain), saving a call per
// value of a large document.
template <typename J>
inline __attribute__((always_inline)) void Registry::Impl::ValidateElement(const Keywords& k, const J& instance,
                                                                           const Where& where, Errors& errors,
                                                                           int depth) const {
  // Numbers are most of a large document's values; those that pass their
  // node outright skip the walk (a reference and a branch are two levels).
  if (const unsigned type_bits = InstanceTypeBits(instance);
      (type_bits & kNumberBit) != 0 && depth + 2 < kMaxDepth &&
      PassesAsNumber(k.bare_ref ? *k.ref_target : k, instance, type_bits)) {
    // The depth test in the condition matters: at depth 62 a reference and a branch reach 64,
    // still allowed, while at 63 the full walk must run so that it can report the limit.
    return;
  }
  if (k.bare_ref && depth < kMaxDepth) {
    // The value has just been entered, so the reference itself is the first link.
    const Chain here{&k, nullptr};
    ValidateNode(*k.ref_target, instance, where, errors, depth + 1, &here);
    return;
  }
  // An empty chain, because no node has been applied to this value yet. A recursive schema may
  // therefore come back to the same node one level further down in the document.
  ValidateNode(k, instance, where, errors, depth, nullptr);
}

// `text` is the instance's own string, passed along to save fetching it again; `instance` serves
// the excerpt in the message.
template <typename J>
void Registry::Impl::ValidateString(const Keywords& k, const std::string& text,
                                    const J& instance, const Where& where,
                                    Errors& errors) const {
  // The length is counted just for nodes that limit it. text.size() would not do, as it counts
  // bytes and gives 2 for "é" in UTF-8.
  if (k.min_length.source != nullptr || k.max_length.source != nullptr) {
    const std::size_t length = Utf8Length(text);
    if (k.min_length.source != nullptr && length < k.min_length.value) {
      AddError(errors, where,
               [&] { return "string shorter than " + ValueExcerpt(*k.min_length.source); });
    }
    if (k.max_length.source != nullptr && length > k.max_length.value) {
      AddError(errors, where,
               [&] { return "string longer than " + ValueExcerpt(*k.max_length.source); });
    }
  }
  if (k.pattern != nullptr && !Search(*k.pattern, text)) {
    AddError(errors, where, [&] {
      return "string " + Excerpt(instance) + " does not match " + k.pattern->text;
    });
  }
}

// Reports each pair of equal elements, lower index first and pairs in ascending order. Both ways
// below give the same lines in the same order.
void Registry::Impl::UniqueItems(const json::array_t& elements, const Where& where, Errors& errors) const {
  const std::size_t n = elements.size();
  const auto report = [&](std::size_t i, std::size_t j) {
    AddError(errors, where, [&] {
      return "items " + std::to_string(i) + " and " + std::to_string(j) + " are equal";
    });
  };
  // At 16 elements this takes at most 16 * 15 / 2 = 120 comparisons, without any allocation for
  // hashes.
  if (n <= 16) {
    for (std::size_t i = 0; i < n && !errors.Done(); ++i) {
      for (std::size_t j = i + 1; j < n && !errors.Done(); ++j) {
        if (JsonEqual(elements[i], elements[j])) report(i, j);
      }
    }
  } else {
    // Compare only elements of equal hash, then report the pairs in order.
    std::vector<std::pair<std::size_t, std::size_t>> order(n);
    // This needs JsonHash to give equal elements equal hashes; otherwise such a pair would fall
    // into different runs and be missed.
    for (std::size_t i = 0; i < n; ++i) order[i] = {JsonHash(elements[i], 3), i};
    // Sorts by hash, then by index. Equal hashes become neighbours, and inside a run the indices
    // rise, so a pair comes out as (lower, higher).
    std::sort(order.begin(), order.end());
    std::vector<std::pair<std::size_t, std::size_t>> equal;
    for (std::size_t a = 0; a < n;) {
      // [a, b) is one run of equal hashes. Hashes 7, 9, 7 sort to (7,0), (7,2), (9,1), so elements
      // 0 and 2 are compared and element 1 is compared with nothing.
      std::size_t b = a + 1;
      while (b < n && order[b].first == order[a].first) ++b;
      for (std::size_t x = a; x < b; ++x) {
        for (std::size_t y = x + 1; y < b; ++y) {
          // Different elements may share a hash, so the values themselves decide.
          if (JsonEqual(elements[order[x].second], elements[order[y].second])) {
            equal.emplace_back(order[x].second, order[y].second);
          }
        }
      }
      a = b;
    }
    // The pairs were found in hash order; sorting puts them in element order, so the report does
    // not depend on the hash values.
    std::sort(equal.begin(), equal.end());
    for (const auto& [i, j] : equal) {
      report(i, j);
      if (errors.Done()) return;
    }
  }
}

// Checks the counts first, then uniqueness, then the elements one level deeper. With a sink that
// stops at the first error, the later and costlier steps are skipped.
template <typename J>
void Registry::Impl::ValidateArray(const Keywords& k, const std::vector<J>& elements,
                                   const Where& where, Errors& errors, int depth) const {
  const std::size_t n = elements.size();
  if (k.min_items.source != nullptr && n < k.min_items.value) {
    AddError(errors, where,
             [&] { return "fewer than " + std::to_string(k.min_items.value) + " items"; });
  }
  if (k.max_items.source != nullptr && n > k.max_items.value) {
    AddError(errors, where,
             [&] { return "more than " + std::to_string(k.max_items.value) + " items"; });
  }
  if (errors.Done()) return;

  if (k.unique_items && n > 1) {
    if constexpr (std::is_same_v<J, json>) {
      UniqueItems(elements, where, errors);
    } else {
      // UniqueItems compares and hashes the plain type, so order-keeping elements are copied
      // first. The cost arises just for nodes with "uniqueItems".
      json::array_t plain;
      plain.reserve(n);
      for (const J& element : elements) plain.push_back(detail::PlainCopy(element));
      UniqueItems(plain, where, errors);
    }
    if (errors.Done()) return;
  }

  // An array may be shorter than the list of schemas: with three schemas and two elements, two are
  // checked and the third schema is not used.
  const std::size_t prefix = std::min(k.prefix_items.size(), n);
  for (std::size_t i = 0; i < prefix; ++i) {
    const Where step{&where, nullptr, i};
    ValidateElement(*k.prefix_items[i], elements[i], step, errors, depth + 1);
    if (errors.Done()) return;
  }
  if (k.items != nullptr) {
    // "items" covers what "prefixItems" leaves over: with two prefix schemas and five elements it
    // applies to 2, 3 and 4. For an array no longer than the prefix the loop does not run.
    for (std::size_t i = k.prefix_items.size(); i < n; ++i) {
      const Where step{&where, nullptr, i};
      ValidateElement(*k.items, elements[i], step, errors, depth + 1);
      if (errors.Done()) return;
    }
  }
}

// A plain object is a std::map and already in name order, so its members need no sorting.
void Registry::Impl::ValidateObject(const Keywords& k, const json& instance, const Where& where,
                                    Errors& errors, int depth) const {
  ValidateMembers(k, PlainMembers(instance.get_ref<const json::object_t&>()), where, errors, depth);
}

void Registry::Impl::ValidateObject(const Keywords& k, const ordered_json& instance, const Where& where,
                                    Errors& errors, int depth) const {
  // Sorting the members is most of the cost here: only when they are looked at.
  if (!k.checks_members) return;
  // ValidateMembers needs the members in name order, while an order-keeping object has them in the
  // order of insertion. k.member_order is mutable because the node is otherwise const during
  // validation.
  const SortedMembers members(instance.get_ref<const ordered_json::object_t&>(), ordered_members,
                              k.member_order);
  ValidateMembers(k, members, where, errors, depth);
}

// `Members` must offer size(), Has() and a ForEach() in ascending byte order of the names. That
// lets one body serve both kinds of object.
template <typename Members>
void Registry::Impl::ValidateMembers(const Keywords& k, const Members& members, const Where& where,
                                     Errors& errors, int depth) const {
  const std::size_t n = members.size();
  if (k.min_properties.source != nullptr && n < k.min_properties.value) {
    AddError(errors, where, [&] {
      return "fewer than " + std::to_string(k.min_properties.value) + " properties";
    });
  }
  if (k.max_properties.source != nullptr && n > k.max_properties.value) {
    AddError(errors, where, [&] {
      return "more than " + std::to_string(k.max_properties.value) + " properties";
    });
  }
  for (const std::string* name : k.required) {
    // Tested at the top of the loop, so that it also covers an error from the two count checks
    // above.
    if (errors.Done()) return;
    if (!members.Has(*name)) {
      AddError(errors, where, [&] { return "missing property \"" + *name + "\""; });
    }
  }
  if (errors.Done()) return;
  // With counts and "required" alone, nothing depends on the single members and the walk can be
  // left out.
  if (k.property_names == nullptr && k.properties.empty() && k.pattern_properties.empty() &&
      !k.additional_false && k.additional == nullptr) {
    return;
  }

  // Both the members and "properties" are in ascending byte order of their
  // names, so one pass pairs them.
  auto property = k.properties.begin();
  // Inlined into the walk: a call per member costs more than most members'
  // checks.
  members.ForEach([&](const std::string& name, const auto& value) __attribute__((always_inline)) {
    // Holds the address of the member's own name, so the step is valid for this one callback.
    const Where step{&where, &name, 0};
    if (k.property_names != nullptr) {
      // The name is wrapped as a JSON string, since "propertyNames" is an ordinary schema applied
      // to it. Its errors appear at the member's location.
      const json name_value(name);
      ValidateNode(*k.property_names, name_value, step, errors, depth + 1, nullptr);
      // The callback answers false once the sink is done and true to go on with the next member.
      if (errors.Done()) return false;
    }
    bool matched = false;
    int order = 1;
    while (property != k.properties.end() && (order = name_order::Compare(*property->first, name)) < 0) ++property;
    // With properties a and c and members b and c: at b the loop passes a and stops at c, which is
    // greater, so nothing matches. At c the names are equal. `property` does not move back, which
    // is why both sides must be in the same order.
    if (property != k.properties.end() && order == 0) {
      matched = true;
      ValidateElement(*property->second, value, step, errors, depth + 1);
      if (errors.Done()) return false;
    }
    // Patterns apply in addition to a match in "properties", and several of them may apply to one
    // member.
    for (const auto& [pattern, schema] : k.pattern_properties) {
      if (!Search(*pattern, name)) continue;
      matched = true;
      ValidateElement(*schema, value, step, errors, depth + 1);
      if (errors.Done()) return false;
    }
    // "additionalProperties" concerns just the members that neither a property name nor a pattern
    // has matched.
    if (matched) return true;
    if (k.additional_false) {
      AddError(errors, step, [] { return std::string("unrecognized property"); });
      if (errors.Done()) return false;
    } else if (k.additional != nullptr) {
      ValidateElement(*k.additional, value, step, errors, depth + 1);
      if (errors.Done()) return false;
    }
    return true;
  });
}

// The first error line of a branch known not to match.
template <typename J>
bool Registry::Impl::FirstBranchError(const Keywords& branch, const J& instance,
                                      const Where& where, int depth, const Chain* chain,
                                      std::string& line) const {
  std::vector<std::string> lines;
  // Keeps lines and stops at the first error, unlike the probes in ValidateBranches.
  Errors first{&lines, true, false};
  ValidateNode(branch, instance, where, first, depth + 1, chain);
  if (lines.empty()) return false;
  // The front line is the first error found; a node may add further lines before it looks at
  // Done().
  line = std::move(lines.front());
  return true;
}

// Tries the branches of "anyOf" and "oneOf" on the same instance, one level deeper. A failing
// branch is no error in itself, so each one gets its own sink and just the overall outcome goes
// into `errors`.
template <typename J>
void Registry::Impl::ValidateBranches(const Keywords& k, const J& instance,
                                      const Where& where, Errors& errors, int depth,
                                      const Chain* chain) const {
  // Branches are tried without building messages; only when none matches is
  // the first failing branch run again for its first line.
  const auto matches = [&](const Keywords& branch) {
    Errors probe{nullptr, true, false};
    // `chain` already contains `k`, so a branch that refers back to this node on the same value is
    // stopped instead of recursing.
    ValidateNode(branch, instance, where, probe, depth + 1, chain);
    return !probe.failed;
  };
  const auto none_matched = [&](const char* keyword, const Keywords* first_failed) {
    // The second run of the branch sits inside the message callback. When this node is itself
    // being probed no message is built, and nested failures do not run their branches twice.
    AddError(errors, where, [&] {
      std::string line;
      // first_failed is null for an empty list of branches; the message then shows an empty first
      // branch.
      if (first_failed != nullptr) FirstBranchError(*first_failed, instance, where, depth, chain, line);
      return std::string("matches none of ") + keyword + " (first branch: " + line + ")";
    });
  };

  if (k.has_any_of) {
    bool any = false;
    const Keywords* first_failed = nullptr;
    for (const Keywords* branch : k.any_of) {
      if (matches(*branch)) {
        any = true;
        // One match satisfies "anyOf", so the remaining branches need not be tried.
        break;
      }
      if (first_failed == nullptr) first_failed = branch;
    }
    if (!any) {
      none_matched("anyOf", first_failed);
      if (errors.Done()) return;
    }
  }
  if (k.has_one_of) {
    std::size_t matched = 0;
    const Keywords* first_failed = nullptr;
    for (const Keywords* branch : k.one_of) {
      if (matches(*branch)) {
        ++matched;
        // Two matches already mean failure. When lines are kept the loop goes on, so that the
        // message can give the full count, such as 3.
        if (matched > 1 && errors.lines == nullptr) break;  // the count is not shown
      } else if (first_failed == nullptr) {
        first_failed = branch;
      }
    }
    if (matched == 0) {
      none_matched("oneOf", first_failed);
    } else if (matched > 1) {
      AddError(errors, where,
               [&] { return "matches " + std::to_string(matched) + " branches of oneOf"; });
    }
  }
}

// ---------------------------------------------------------------------------

Registry::Registry() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because the unique_ptr has to be able to destroy it.
Registry::~Registry() = default;
// Takes over the whole Impl; its schemas and compiled nodes stay where they are, so pointers into
// them remain valid.
Registry::Registry(Registry&& other) noexcept : impl_(std::exchange(other.impl_, nullptr)) {
  try {
    // Leaves the moved-from registry empty but usable. If this allocation fails, the exception
    // must not leave a noexcept function; `other` then holds no Impl and may just be destroyed or
    // assigned to.
    other.impl_ = std::make_unique<Impl>();
  } catch (...) {
  }
}
Registry& Registry::operator=(Registry&& other) noexcept {
  // A swap hands the old contents to `other`, which frees them later, and moving a registry onto
  // itself changes nothing.
  std::swap(impl_, other.impl_);
  return *this;
}

// Takes the schema by value so that it can be moved into the registry. All checks come before the
// insertion, so a refused schema is not stored and the compiled nodes stay as they are.
bool Registry::Add(nlohmann::json schema, std::string& error) {
  const auto id_member = schema.is_object() ? schema.find("$id") : schema.end();
  // The object test comes first, so id_member is not dereferenced when it is an end iterator.
  if (!schema.is_object() || id_member == schema.end() || !id_member->is_string()) {
    error = "schema without a string \"$id\"";
    return false;
  }
  std::string id = id_member->get<std::string>();
  // A second schema with the same id is refused, not exchanged: compiled nodes and pointers handed
  // out earlier refer to the stored one.
  if (impl_->schemas.count(id) != 0) {
    error = id + ": duplicate \"$id\"";
    return false;
  }
  // The prefix makes an error read like a reference, for example "id#/properties/a/type: invalid
  // value".
  if (!impl_->CheckSchemaNode(schema, id + "#", error)) return false;
  impl_->schemas.emplace(std::move(id), std::move(schema));
  // A new schema may be the target of references that did not resolve so far.
  impl_->keywords.clear();
  return true;
}

// Meant to be called after all schemas are added, since a reference may point to a later one.
// Gives a line "id: reference" for each one that does not resolve; a text used twice is listed
// twice.
std::vector<std::string> Registry::CheckRefs() const {
  std::vector<std::string> lines;
  for (const auto& [id, schema] : impl_->schemas) {
    std::vector<const std::string*> refs;
    Impl::CollectRefs(schema, refs);
    for (const std::string* ref : refs) {
      std::string document_id;
      if (impl_->Resolve(*ref, id, document_id) == nullptr) lines.push_back(id + ": " + *ref);
    }
  }
  return lines;
}

// The returned node belongs to the registry and must not outlive it.
const nlohmann::json* Registry::Resolve(std::string_view reference, std::string_view base_id,
                                        std::string& resolved_id) const {
  return impl_->Resolve(reference, base_id, resolved_id);
}

const nlohmann::json* Registry::Find(std::string_view id) const {
  const auto it = impl_->schemas.find(id);
  return it == impl_->schemas.end() ? nullptr : &it->second;
}

namespace {

// One body for both document types; J selects the overloads used further down the walk.
template <typename Impl, typename J>
std::vector<std::string> ValidateDocument(const Impl& impl, std::string_view id, const J& document) {
  std::vector<std::string> lines;
  const auto it = impl.schemas.find(id);
  if (it == impl.schemas.end()) {
    // Starts with ": " like an error at the document root, whose pointer is empty, so callers can
    // treat all lines alike.
    lines.push_back(": no schema with $id " + std::string(id));
    return lines;
  }
  const typename Impl::Keywords* root = impl.KeywordsOf(&it->second, it->first);
  // Keeps lines and does not stop early, so the caller gets all errors of the document.
  typename Impl::Errors errors{&lines, false, false};
  // A step without a parent stands for the document root.
  const typename Impl::Where where;
  impl.ValidateNode(*root, document, where, errors, 0, nullptr);
  return lines;
}

}  // namespace

// An empty result means that the document matches.
std::vector<std::string> Registry::Validate(std::string_view id, const nlohmann::json& document) const {
  return ValidateDocument(*impl_, id, document);
}

std::vector<std::string> Registry::Validate(std::string_view id, const nlohmann::ordered_json& document) const {
  return ValidateDocument(*impl_, id, document);
}

// Checks one element as if it stood at /member/index of a whole document, without needing that
// document. The member must be listed directly in the root's "properties" with a node that has
// "items"; otherwise a single line says so. Counts, uniqueness and other rules of the array or the
// root are not checked here.
std::vector<std::string> Registry::ValidateElement(std::string_view id, std::string_view member, std::size_t index,
                                                   const nlohmann::ordered_json& element) const {
  std::vector<std::string> lines;
  const auto it = impl_->schemas.find(id);
  if (it == impl_->schemas.end()) {
    lines.push_back(": no schema with $id " + std::string(id));
    return lines;
  }
  const Impl::Keywords* root = impl_->KeywordsOf(&it->second, it->first);
  const Impl::Keywords* array = nullptr;
  const std::string* name = nullptr;
  // With a root reference the properties could also come from elsewhere, so that case is not
  // searched and ends in the message below.
  if (!root->has_ref && !root->is_boolean) {
    for (const auto& [property, node] : root->properties) {
      if (*property == member) {
        // Takes the schema's own string, because a Where step needs a std::string that stays in
        // place and `member` is just a view.
        name = property;
        array = node;
        break;
      }
    }
  }
  // "prefixItems" is refused because the schema of an element would then depend on its index, and
  // a reference because "items" might then come from its target.
  if (array == nullptr || array->has_ref || array->is_boolean || array->items == nullptr ||
      !array->prefix_items.empty()) {
    lines.push_back("/" + std::string(member) + ": no array node with \"items\" to check an element against");
    return lines;
  }
  // The element's place as the whole document's walk reaches it: the root,
  // then the member one level down, then the element one more.
  const Impl::Where top;
  const Impl::Where in_member{&top, name, 0};
  const Impl::Where at{&in_member, nullptr, index};
  Impl::Errors errors{&lines, false, false};
  // Depth 2 is what the full walk has here: root 0, member 1, element 2. The depth limit thus
  // strikes at the same place either way.
  impl_->ValidateElement(*array->items, element, at, errors, 2);
  return lines;
}

}  // namespace vux::json_schema
