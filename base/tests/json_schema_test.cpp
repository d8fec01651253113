/*
 * Drives the schema Registry through its life: Add checks and stores a schema under its "$id",
 * Resolve and CheckRefs follow references between stored schemas, and Validate returns one text
 * line for each problem in a document. Most tests compare those lines exactly, so their wording,
 * location and order are all part of what is held fixed. Several tests send the same input along
 * two routes, such as a reference and an inline schema, or an order-keeping document and its
 * parsed text, and demand equal lines. With and Check build a fresh registry for each call, so no
 * case sees the schemas of another.
 */
#include "base/json_schema.h"

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using testing::ElementsAre;
using testing::IsEmpty;
using vux::json_schema::Registry;
using Lines = std::vector<std::string>;

// A registry holding one schema with "$id" "t".
Registry With(const std::string& schema_text) {
  Registry registry;
  std::string error;
  json schema = json::parse(schema_text);
  // The id is written into the parsed schema so that the cases can leave it out. This needs
  // schema_text to be an object (or null): indexing a boolean schema by name throws in the JSON
  // library.
  schema["$id"] = "t";
  // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
  // function that returns a Registry. A refused schema therefore still yields a registry, just
  // without "t".
  EXPECT_TRUE(registry.Add(schema, error)) << error;
  return registry;
}

Lines Check(const std::string& schema_text, const std::string& document_text) {
  // The location at the start of each returned line is empty for the root, which is why so many
  // expected lines begin with a colon.
  return With(schema_text).Validate("t", json::parse(document_text));
}

// An unsupported keyword has to be an error at Add, since a schema that relied on one would
// otherwise accept documents it means to refuse.
TEST(JsonSchemaAdd, RefusesWhatTheValidatorDoesNotUnderstand) {
  struct Case {
    const char* schema;
    const char* error;
  };
  // Locations are JSON Pointers behind the id, with "~" written as ~0 and "/" as ~1, so the
  // property "a/b~" appears as a~1b~0. Counts such as minItems must be written as integers: 1.0 is
  // refused although it equals 1. In the last row "format" is reported and not "maxItems", because
  // the JSON library keeps members sorted by name.
  const Case cases[] = {
      {R"({"$id": 5})", R"(schema without a string "$id")"},
      {R"({"type": "string"})", R"(schema without a string "$id")"},
      {R"(true)", R"(schema without a string "$id")"},
      {R"({"$id": "t", "format": "date"})", "t#/format: keyword not supported by the validator"},
      {R"({"$id": "t", "properties": {"a/b~": {"format": "x"}}})",
       "t#/properties/a~1b~0/format: keyword not supported by the validator"},
      {R"({"$id": "t", "items": {"not": {}}})", "t#/items/not: keyword not supported by the validator"},
      {R"({"$id": "t", "minimum": "1"})", "t#/minimum: invalid value"},
      {R"({"$id": "t", "minItems": -1})", "t#/minItems: invalid value"},
      {R"({"$id": "t", "minItems": 1.5})", "t#/minItems: invalid value"},
      {R"({"$id": "t", "minItems": 1.0})", "t#/minItems: invalid value"},
      {R"({"$id": "t", "enum": []})", "t#/enum: invalid value"},
      {R"({"$id": "t", "type": "float"})", "t#/type: invalid value"},
      {R"({"$id": "t", "type": []})", "t#/type: invalid value"},
      {R"({"$id": "t", "type": ["string", 1]})", "t#/type: invalid value"},
      {R"({"$id": "t", "required": "a"})", "t#/required: invalid value"},
      {R"({"$id": "t", "uniqueItems": 1})", "t#/uniqueItems: invalid value"},
      {R"({"$id": "t", "$comment": 1})", "t#/$comment: invalid value"},
      {R"({"$id": "t", "$ref": "other"})", "t#/$ref: invalid value"},
      {R"({"$id": "t", "pattern": "(a"})", "t#/pattern: invalid value"},
      {R"({"$id": "t", "properties": []})", "t#/properties: invalid value"},
      // Numbers too long for the regular-expression compiler are refused before it.
      {R"({"$id": "t", "pattern": "\\666666666666666666666"})", "t#/pattern: invalid value"},
      {R"({"$id": "t", "pattern": "a{1,99999999999999999999}"})", "t#/pattern: invalid value"},
      {R"({"$id": "t", "oneOf": []})", "t#/oneOf: expected a non-empty array of schemas"},
      {R"({"$id": "t", "allOf": {}})", "t#/allOf: expected a non-empty array of schemas"},
      {R"({"$id": "t", "anyOf": [true, 3]})", "t#/anyOf/1: a schema must be an object or a boolean"},
      {R"({"$id": "t", "$defs": {"x": "y"}})", "t#/$defs/x: a schema must be an object or a boolean"},
      {R"({"$id": "t", "patternProperties": {"[": {}}})", "t#/patternProperties: invalid pattern '['"},
      // The first problem in name order ends the check.
      {R"({"$id": "t", "maxItems": "x", "format": 1})", "t#/format: keyword not supported by the validator"},
  };
  for (const Case& c : cases) {
    // A registry per row keeps the ids apart: nearly all rows use "t", and one that was stored by
    // mistake would turn the next error into a duplicate.
    Registry registry;
    std::string error;
    EXPECT_FALSE(registry.Add(json::parse(c.schema), error)) << c.schema;
    EXPECT_EQ(error, c.error) << c.schema;
    EXPECT_EQ(registry.Find("t"), nullptr) << "a failed Add stores nothing";
  }
}

TEST(JsonSchemaAdd, AcceptsTheWholeSubset) {
  Registry registry;
  std::string error;
  // "default" holds an unsupported keyword and must still pass, as its content is data and not a
  // schema. "title" may even be a number, while "$comment" has to be a string. An empty "required"
  // is fine, unlike an empty "enum" or "type". The maxLength is 2^64 - 1, the largest unsigned
  // 64-bit count.
  EXPECT_TRUE(registry.Add(json::parse(R"({
    "$schema": "https://json-schema.org/draft/2020-12/schema", "$id": "t", "$comment": "c",
    "title": 1, "description": null, "examples": [{}], "default": {"format": 1},
    "$defs": {"a": true, "b": false}, "type": ["object", "null", "object"], "const": 1,
    "enum": [1], "minimum": 0, "maximum": 1.5, "exclusiveMinimum": -1, "exclusiveMaximum": 2,
    "minLength": 0, "maxLength": 18446744073709551615, "pattern": "^a(b|c)*$", "minItems": 0,
    "maxItems": 2, "uniqueItems": false, "prefixItems": [true], "items": {"$ref": "#/$defs/a"},
    "minProperties": 0, "maxProperties": 1, "required": [], "properties": {"x": {}},
    "patternProperties": {"^y": {}}, "additionalProperties": false, "propertyNames": {},
    "allOf": [{}], "anyOf": [{}], "oneOf": [{}]})"),
                           error))
      << error;
}

TEST(JsonSchemaAdd, DuplicateIdKeepsTheFirst) {
  Registry registry;
  std::string error;
  ASSERT_TRUE(registry.Add(json::parse(R"({"$id": "t", "type": "string"})"), error));
  EXPECT_FALSE(registry.Add(json::parse(R"({"$id": "t", "type": "number"})"), error));
  EXPECT_EQ(error, R"(t: duplicate "$id")");
  // Find returns a pointer, so the test stops here on null before the next line dereferences it.
  ASSERT_NE(registry.Find("t"), nullptr);
  EXPECT_EQ(registry.Find("t")->at("type"), "string");
}

TEST(JsonSchemaRefs, ResolveAcrossSchemasAndReportMissingTargets) {
  Registry registry;
  std::string error;
  // The "$ref" inside "const" is a value to compare with, not a reference, so CheckRefs must not
  // list "ignored#". It also makes each document fail the const, which puts a root line ahead of
  // the property lines.
  ASSERT_TRUE(registry.Add(json::parse(R"({"$id": "a", "$defs": {"n": {"type": "number"}},
      "properties": {"x": {"$ref": "b#/$defs/s"}, "y": {"$ref": "#/$defs/n"},
                     "z": {"$ref": "#/$defs/missing"}},
      "const": {"$ref": "ignored#"}})"),
                           error));
  // "b" is not there yet: validation reports it and goes on.
  EXPECT_THAT(registry.Validate("a", json::parse(R"({"x": 1, "y": "s"})")),
              ElementsAre(": expected {\"$ref\":\"ignored#\"}, got {\"x\":1,\"y\":\"s\"}",
                          "/x: unresolved $ref b#/$defs/s", "/y: expected type number, got \"s\""));
  // CheckRefs walks the schemas rather than a document, so it reports the target of "z" although
  // neither document has that member. "y" is absent from the list because its target exists in "a"
  // itself.
  EXPECT_THAT(registry.CheckRefs(), ElementsAre("a: b#/$defs/s", "a: #/$defs/missing"));

  ASSERT_TRUE(registry.Add(json::parse(R"({"$id": "b", "$defs": {"s": {"type": "string"}}})"), error));
  // Adding "b" settles the reference of "x" without touching schema "a": the target is looked up
  // by id at the time of the check.
  EXPECT_THAT(registry.CheckRefs(), ElementsAre("a: #/$defs/missing"));
  const json document = json::parse(R"({"x": 1})");
  EXPECT_THAT(registry.Validate("a", document),
              ElementsAre(": expected {\"$ref\":\"ignored#\"}, got {\"x\":1}",
                          "/x: expected type string, got 1"));

  std::string resolved;
  // The addresses are compared, so Resolve has to return a node inside the stored schema and not a
  // copy. A reference that begins with "#" is taken relative to the id given as second argument,
  // and the last argument receives the id of the schema that holds the target.
  EXPECT_EQ(registry.Resolve("#/$defs/n", "a", resolved), &registry.Find("a")->at("$defs").at("n"));
  EXPECT_EQ(resolved, "a");
  // An empty fragment stands for the whole schema.
  EXPECT_EQ(registry.Resolve("b#", "a", resolved), registry.Find("b"));
  EXPECT_EQ(resolved, "b");
  // In order: no "#" in the first two, a fragment that does not begin with "/", a path that goes
  // on below {"type":"string"} to a member it lacks, an id that was not added, and "~2", which is
  // no JSON Pointer escape.
  for (const char* bad : {"", "b", "b#$defs", "b#/$defs/s/0", "c#", "b#/$defs/~2"}) {
    EXPECT_EQ(registry.Resolve(bad, "a", resolved), nullptr) << bad;
  }
}

TEST(JsonSchemaValidate, UnknownSchemaId) {
  Registry registry;
  EXPECT_THAT(registry.Validate("vux.map", json::object()), ElementsAre(": no schema with $id vux.map"));
}

// Lines come out in a fixed order: first those of the node itself, then those of its members or
// elements, as in ": fewer than 2 items" before "/0: expected type string, got 1". Keywords that
// do not fit the kind of the value are skipped, so "minimum" says nothing about the string "-1".
TEST(JsonSchemaValidate, Keywords) {
  // An empty list of errors means that the document is valid.
  struct Case {
    const char* schema;
    const char* document;
    Lines errors;
  };
  // Numbers compare by value: 3.0 is an integer and 1.0 equals 1, yet -1 differs from
  // 18446744073709551615 although both have the same 64 bits. String length counts characters, so
  // the two bytes \xc3\xa9 are one: shorter than 2, not longer than 1. When no branch of anyOf or
  // oneOf fits, the line quotes the first error of the first branch, so with "x" and "y" both
  // absent just "x" is named. Missing properties follow the order of "required", here "b" before
  // "a".
  const Case cases[] = {
      {R"({"type": "integer"})", "3.0", {}},
      {R"({"type": "integer"})", "3.5", {": expected type integer, got 3.5"}},
      {R"({"type": ["string", "null"]})", "1", {R"(: expected type ["string","null"], got 1)"}},
      {R"({"type": "number"})", "18446744073709551615", {}},
      // A type mismatch ends the node's checks.
      {R"({"type": "object", "required": ["a"], "enum": [1]})", "5", {": expected type object, got 5"}},
      {R"({"const": {"a": [1, "x"]}})", R"({"a": [1.0, "x"]})", {}},
      {R"({"const": {"a": 1}})", R"({"a": 2})", {R"(: expected {"a":1}, got {"a":2})"}},
      {R"({"const": -1})", "18446744073709551615", {": expected -1, got 18446744073709551615"}},
      {R"({"enum": ["x", "y"]})", R"("z")", {R"(: value "z" is not one of ["x","y"])"}},
      {R"({"enum": ["a", "b", "c", "d", "e", "f"]})", R"("e")", {}},
      {R"({"enum": ["a", "b", "c", "d", "e", "f"]})", "1", {R"(: value 1 is not one of ["a","b","c","d","e","f"])"}},
      {R"({"enum": [null, 2]})", "2.0", {}},
      {R"({"minimum": 10, "maximum": 1.5})", "5",
       {": value 5 below minimum 10", ": value 5 above maximum 1.5"}},
      {R"({"exclusiveMinimum": 5, "exclusiveMaximum": 5})", "5",
       {": value 5 not above 5", ": value 5 not below 5"}},
      {R"({"minimum": 0})", R"("-1")", {}},
      {R"({"minLength": 2, "maxLength": 1})", "\"\xc3\xa9\"", {": string shorter than 2"}},
      {R"({"maxLength": 1})", R"("ab")", {": string longer than 1"}},
      {R"({"pattern": "b"})", R"("abc")", {}},
      {R"({"pattern": "^b"})", R"("abc")", {R"(: string "abc" does not match ^b)"}},
      {R"({"minItems": 2, "items": {"type": "string"}})", "[1]",
       {": fewer than 2 items", "/0: expected type string, got 1"}},
      {R"({"maxItems": 1})", "[1, 2]", {": more than 1 items"}},
      {R"({"prefixItems": [{"type": "string"}], "items": {"type": "number"}})", R"(["a", "b", 3])",
       {R"(/1: expected type number, got "b")"}},
      {R"({"prefixItems": [{"type": "string"}, {"type": "string"}]})", R"([1])",
       {"/0: expected type string, got 1"}},
      {R"({"uniqueItems": true})", "[1, 1.0, 1]",
       {": items 0 and 1 are equal", ": items 0 and 2 are equal", ": items 1 and 2 are equal"}},
      {R"({"uniqueItems": true})", R"([[1, {"a": 2}], [1, {"a": 2.0}], [1, {"a": 3}]])",
       {": items 0 and 1 are equal"}},
      {R"({"required": ["b", "a"], "minProperties": 1, "maxProperties": 0})", R"({"c": 1})",
       {": more than 0 properties", R"(: missing property "b")", R"(: missing property "a")"}},
      {R"({"minProperties": 2})", "{}", {": fewer than 2 properties"}},
      {R"({"properties": {"a": {"type": "string"}}, "patternProperties": {"^b": {"type": "number"}, "b$": {"minimum": 5}},
          "additionalProperties": false})",
       R"({"a": 1, "bb": 1, "c/d": 1, "e~f": 1})",
       {"/a: expected type string, got 1", "/bb: value 1 below minimum 5", "/c~1d: unrecognized property",
        "/e~0f: unrecognized property"}},
      {R"({"properties": {"a": {}}, "additionalProperties": {"type": "string"}})", R"({"a": 1, "b": 2})",
       {"/b: expected type string, got 2"}},
      {R"({"properties": {"a": false}})", R"({"a": 1})", {"/a: no value is allowed here"}},
      {R"({"propertyNames": {"pattern": "^[a-z]+$"}})", R"({"Ab": 1, "ok": 2})",
       {R"(/Ab: string "Ab" does not match ^[a-z]+$)"}},
      {R"({"allOf": [{"type": "number"}, {"minimum": 3}]})", R"(2)", {": value 2 below minimum 3"}},
      {R"({"anyOf": [{"type": "string"}, {"type": "number"}]})", "true",
       {": matches none of anyOf (first branch: : expected type string, got true)"}},
      {R"({"anyOf": [{"type": "string"}, {"type": "number"}]})", "1", {}},
      {R"({"oneOf": [{"type": "number"}, {"type": "integer"}]})", "3", {": matches 2 branches of oneOf"}},
      {R"({"oneOf": [{"type": "number"}, {"type": "integer"}]})", "3.5", {}},
      {R"({"oneOf": [{"type": "string"}, {"properties": {"a": {"required": ["x", "y"]}}}, {"type": "string"}]})",
       R"({"a": {}})", {R"(: matches none of oneOf (first branch: : expected type string, got {"a":{}}))"}},
      {R"({"oneOf": [{"properties": {"a": {"required": ["x", "y"]}}}, {"type": "string"}]})",
       R"({"a": {}})", {R"(: matches none of oneOf (first branch: /a: missing property "x"))"}},
      {R"({"oneOf": [{"type": "null"}, {"required": ["x"], "minProperties": 3}]})", R"({})",
       {": matches none of oneOf (first branch: : expected type null, got {})"}},
      {R"({"oneOf": [{"required": ["x", "y"]}, {"type": "null"}]})", R"({})",
       {R"(: matches none of oneOf (first branch: : missing property "x"))"}},
      // Errors nested under the branch keep their own location in the kept line.
      {R"({"anyOf": [{"items": {"type": "string"}}]})", R"([1])",
       {": matches none of anyOf (first branch: /0: expected type string, got 1)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.schema, c.document), c.errors) << c.schema << " with " << c.document;
  }
}

TEST(JsonSchemaValidate, Excerpts) {
  // 38 characters and quotes: 40 bytes, shown whole; one more is cut to 37 + "...".
  const std::string forty = '"' + std::string(38, 'x') + '"';
  const std::string forty_one = '"' + std::string(39, 'x') + '"';
  EXPECT_THAT(Check(R"({"type": "number"})", forty), ElementsAre(": expected type number, got " + forty));
  // The cut counts bytes of the written value: the opening quote and 36 characters make 37, and
  // the three dots bring it to 40.
  EXPECT_THAT(Check(R"({"type": "number"})", forty_one),
              ElementsAre(": expected type number, got " + forty_one.substr(0, 37) + "..."));
  // Escapes count as written; non-ASCII text stays UTF-8.
  EXPECT_THAT(Check(R"({"type": "number"})", R"(["a\"\n\u0001", "\u00e9"])"),
              ElementsAre(": expected type number, got [\"a\\\"\\n\\u0001\",\"\xc3\xa9\"]"));

  // A deeply nested instance costs only its first bytes.
  json deep = json::array();
  // Moving the inner value into each new array avoids copying the whole nest in every round, which
  // would make the loop quadratic.
  for (int i = 0; i < 100000; ++i) deep = json::array({std::move(deep)});
  Registry registry = With(R"({"type": "string"})");
  // The type mismatch at the root ends the check there, so the depth limit plays no part. Writing
  // the value out in full would recurse once per level, so the excerpt has to stop at its size
  // limit.
  EXPECT_THAT(registry.Validate("t", deep),
              ElementsAre(": expected type string, got " + std::string(37, '[') + "..."));
}

TEST(JsonSchemaValidate, ReferenceCyclesStop) {
  EXPECT_THAT(Check(R"({"$ref": "#"})", "1"), ElementsAre(": schema nesting too deep (reference cycle?)"));
  // The reference leads back to itself while the document stays at the same member, so the line
  // carries the location "/a".
  EXPECT_THAT(Check(R"({"properties": {"a": {"$ref": "#/properties/a"}}})", R"({"a": 1})"),
              ElementsAre("/a: schema nesting too deep (reference cycle?)"));
  // Two branches per round would double the work at every level of a plain
  // depth limit.
  EXPECT_THAT(Check(R"({"$defs": {"x": {"allOf": [{"$ref": "#/$defs/x"}, {"$ref": "#/$defs/x"}]}}, "$ref": "#/$defs/x"})",
                    "1"),
              ElementsAre(": schema nesting too deep (reference cycle?)",
                          ": schema nesting too deep (reference cycle?)"));
  // The cycle makes its branch fail like any other error, and the second branch fails on the
  // number. The expected line has a single "matches none of anyOf" around the cycle message: one
  // wrapper for each round down to a depth limit would nest many of them.
  EXPECT_THAT(Check(R"({"anyOf": [{"$ref": "#"}, {"type": "string"}]})", "1"),
              ElementsAre(": matches none of anyOf (first branch: : schema nesting too deep (reference cycle?))"));
}

TEST(JsonSchemaValidate, DepthLimitOnNestedDocuments) {
  // Each array level costs two steps ("items", then "$ref"): 32 levels pass,
  // the element under the 33rd is at depth 65.
  Registry registry = With(R"({"items": {"$ref": "#"}})");
  json nested = json::array();
  // Beginning with an empty array, 32 wraps put the innermost one 32 * 2 = 64 steps deep, which is
  // still allowed.
  for (int i = 0; i < 32; ++i) nested = json::array({std::move(nested)});
  EXPECT_THAT(registry.Validate("t", nested), IsEmpty());
  nested = json::array({std::move(nested)});
  std::string where;
  // Each array has a single element, so the innermost one lies under 33 indices of 0.
  for (int i = 0; i < 33; ++i) where += "/0";
  EXPECT_THAT(registry.Validate("t", nested), ElementsAre(where + ": schema nesting too deep (reference cycle?)"));
}

TEST(JsonSchemaValidate, NumbersAsMembersAndElements) {
  // Each node checks a member through a reference ("m"), the elements of a
  // list through one ("l") and a member in place ("d"); most numbers of a
  // large document pass their node without its walk, and those must give
  // the lines the walk gives.
  struct Case {
    const char* node;
    Lines errors;
  };
  // 1e300 has no fraction and so counts as an integer: it fails on "maximum", not on "type", and
  // it matches both branches of the oneOf row. 0.5 and 2.5 match one branch there and pass. Limits
  // ignore other kinds of value, so "x" and null get no line from the row with just exclusive
  // limits, and null passes the nested anyOf through "maximum": 0. A limit itself is inclusive: 1
  // passes "maximum": 1.
  const Case cases[] = {
      {R"({"type": "integer", "minimum": 0, "maximum": 10})",
       {"/d: value 11 above maximum 10",
        "/l/0: value -1 below minimum 0",
        "/l/2: expected type integer, got 0.5",
        "/l/4: expected type integer, got 2.5",
        "/l/5: value 1e+300 above maximum 10",
        R"(/l/6: expected type integer, got "x")",
        "/l/7: expected type integer, got null"}},
      {R"({"exclusiveMinimum": 0, "exclusiveMaximum": 1})",
       {"/d: value 11 not below 1",
        "/l/0: value -1 not above 0",
        "/l/1: value 0 not above 0",
        "/l/3: value 1 not below 1",
        "/l/4: value 2.5 not below 1",
        "/l/5: value 1e+300 not below 1",
        "/m: value 2 not below 1"}},
      {R"({"anyOf": [{"type": "number", "minimum": -1, "maximum": 1}, {"type": "string"}]})",
       {"/d: matches none of anyOf (first branch: /d: value 11 above maximum 1)",
        "/l/4: matches none of anyOf (first branch: /l/4: value 2.5 above maximum 1)",
        "/l/5: matches none of anyOf (first branch: /l/5: value 1e+300 above maximum 1)",
        "/l/7: matches none of anyOf (first branch: /l/7: expected type number, got null)",
        "/m: matches none of anyOf (first branch: /m: value 2 above maximum 1)"}},
      {R"({"anyOf": [{"type": "integer", "minimum": 0}], "maximum": 5})",
       {"/d: value 11 above maximum 5",
        "/l/0: matches none of anyOf (first branch: /l/0: value -1 below minimum 0)",
        "/l/2: matches none of anyOf (first branch: /l/2: expected type integer, got 0.5)",
        "/l/4: matches none of anyOf (first branch: /l/4: expected type integer, got 2.5)",
        "/l/5: value 1e+300 above maximum 5",
        R"(/l/6: matches none of anyOf (first branch: /l/6: expected type integer, got "x"))",
        "/l/7: matches none of anyOf (first branch: /l/7: expected type integer, got null)"}},
      {R"({"anyOf": [{"type": "string"}, {"anyOf": [{"maximum": 0}]}]})",
       {"/d: matches none of anyOf (first branch: /d: expected type string, got 11)",
        "/l/2: matches none of anyOf (first branch: /l/2: expected type string, got 0.5)",
        "/l/3: matches none of anyOf (first branch: /l/3: expected type string, got 1)",
        "/l/4: matches none of anyOf (first branch: /l/4: expected type string, got 2.5)",
        "/l/5: matches none of anyOf (first branch: /l/5: expected type string, got 1e+300)",
        "/m: matches none of anyOf (first branch: /m: expected type string, got 2)"}},
      {R"({"enum": [1, 2]})",
       {"/d: value 11 is not one of [1,2]",
        "/l/0: value -1 is not one of [1,2]",
        "/l/1: value 0 is not one of [1,2]",
        "/l/2: value 0.5 is not one of [1,2]",
        "/l/4: value 2.5 is not one of [1,2]",
        "/l/5: value 1e+300 is not one of [1,2]",
        R"(/l/6: value "x" is not one of [1,2])",
        "/l/7: value null is not one of [1,2]"}},
      {R"({"allOf": [{"minimum": 1}]})",
       {"/l/0: value -1 below minimum 1",
        "/l/1: value 0 below minimum 1",
        "/l/2: value 0.5 below minimum 1"}},
      {R"({"oneOf": [{"type": "number"}, {"type": "integer"}]})",
       {"/d: matches 2 branches of oneOf",
        "/l/0: matches 2 branches of oneOf",
        "/l/1: matches 2 branches of oneOf",
        "/l/3: matches 2 branches of oneOf",
        "/l/5: matches 2 branches of oneOf",
        R"(/l/6: matches none of oneOf (first branch: /l/6: expected type number, got "x"))",
        "/l/7: matches none of oneOf (first branch: /l/7: expected type number, got null)",
        "/m: matches 2 branches of oneOf"}},
      {R"(false)",
       {"/d: no value is allowed here",
        "/l/0: no value is allowed here",
        "/l/1: no value is allowed here",
        "/l/2: no value is allowed here",
        "/l/3: no value is allowed here",
        "/l/4: no value is allowed here",
        "/l/5: no value is allowed here",
        "/l/6: no value is allowed here",
        "/l/7: no value is allowed here",
        "/m: no value is allowed here"}},
      {R"({"$ref": "#/$defs/x"})",
       {"/d: value 11 above maximum 1",
        "/l/4: value 2.5 above maximum 1",
        "/l/5: value 1e+300 above maximum 1",
        "/m: value 2 above maximum 1"}},
  };
  // The members stand in the text as m, l, d, but the expected lines run /d, /l, /m, as the parsed
  // object is sorted by name. Indices 0 to 7 of "l" cover a negative number, zero, fractions, a
  // huge float and two values that are not numbers.
  const json document = json::parse(R"({"m": 2, "l": [-1, 0, 0.5, 1, 2.5, 1e300, "x", null], "d": 11})");
  for (const Case& c : cases) {
    // "x" is there for the row whose node is itself a reference to "#/$defs/x", so that "m" and
    // "l" reach the limit through two references in a row.
    json schema = json::parse(R"({"$defs": {"x": {"maximum": 1}},
                                  "properties": {"m": {"$ref": "#/$defs/n"}, "l": {"items": {"$ref": "#/$defs/n"}}}})");
    // The same node is stored once as a shared definition and once in place under "d", so one row
    // checks that both ways of reaching it give the same wording.
    schema["$defs"]["n"] = json::parse(c.node);
    schema["properties"]["d"] = json::parse(c.node);
    EXPECT_EQ(With(schema.dump()).Validate("t", document), c.errors) << c.node;
  }

  // A number that passes its limits still meets the depth limit: 32 levels
  // of lists pass, the number under the 33rd is too deep.
  Registry registry = With(R"({"items": {"$ref": "#"}, "maximum": 5})");
  json nested = json::array({1});
  // The count begins at 1 because json::array({1}) is already the first list. After 31 wraps the
  // number lies under 32 lists, at 64 steps, and the wrap below takes it to 65.
  for (int i = 1; i < 32; ++i) nested = json::array({std::move(nested)});
  EXPECT_THAT(registry.Validate("t", nested), IsEmpty());
  nested = json::array({std::move(nested)});
  std::string where;
  for (int i = 0; i < 33; ++i) where += "/0";
  EXPECT_THAT(registry.Validate("t", nested), ElementsAre(where + ": schema nesting too deep (reference cycle?)"));
}

TEST(JsonSchemaValidate, UniqueItemsOnLongArrays) {
  // Long arrays take the hashed path; the pairs still come out in order.
  json items = json::array();
  for (int i = 0; i < 40; ++i) items.push_back(i);
  // 3.0 equals the integer 3 at index 3, so values that compare equal must also hash alike,
  // whatever kind of number they are. The arrays at 35 and 39 ask the same of numbers inside an
  // element.
  items[30] = 3.0;
  items[35] = json::array({1, "x"});
  items[39] = json::array({1.0, "x"});
  items.push_back(-1);
  // This is 2^64 - 1, which has the same 64 bits as the -1 before it. The two must not be reported
  // as equal, even if their hashes collide.
  items.push_back(json(18446744073709551615u));
  Registry registry = With(R"({"uniqueItems": true})");
  EXPECT_THAT(registry.Validate("t", items),
              ElementsAre(": items 3 and 30 are equal", ": items 35 and 39 are equal"));
}

TEST(JsonSchemaValidate, LongStringsAgainstPatterns) {
  // Strings far longer than the regular-expression engine's recursion allows.
  Registry registry = With(R"({"pattern": "^[a-z_]+$", "items": {"pattern": "^(a|b)*c"}})");
  // The pattern accepts every character here, so the match has to run through all 300000 of them.
  EXPECT_THAT(registry.Validate("t", json(std::string(300000, 'a'))), IsEmpty());
  // The mismatch sits in the very last character, so it cannot be found early. The excerpt is the
  // opening quote with 36 letters and then the dots, which is why no closing quote follows.
  EXPECT_THAT(registry.Validate("t", json(std::string(300000, 'a') + "B")),
              ElementsAre(": string \"" + std::string(36, 'a') + "... does not match ^[a-z_]+$"));
  // The repeated group takes one turn per character before the final "c", which is the costly
  // shape for an engine that recurses. The pattern at the root does not apply to the array, so
  // just the element is checked.
  EXPECT_THAT(registry.Validate("t", json::array({std::string(300000, 'b') + "c"})), IsEmpty());
  EXPECT_THAT(registry.Validate("t", json::array({std::string(300000, 'b')})),
              ElementsAre("/0: string \"" + std::string(36, 'b') + "... does not match ^(a|b)*c"));
}

TEST(JsonSchemaValidate, AddingSchemasKeepsEarlierResultsRight) {
  Registry registry;
  std::string error;
  ASSERT_TRUE(registry.Add(json::parse(R"({"$id": "a", "items": {"$ref": "b#"}})"), error));
  const json document = json::parse("[1]");
  // Validating before "b" exists gives the registry a chance to remember the failed lookup. The
  // check after the second Add shows that such a result does not outlive a change to the set of
  // schemas.
  EXPECT_THAT(registry.Validate("a", document), ElementsAre("/0: unresolved $ref b#"));
  ASSERT_TRUE(registry.Add(json::parse(R"({"$id": "b", "type": "string"})"), error));
  EXPECT_THAT(registry.Validate("a", document), ElementsAre("/0: expected type string, got 1"));

  // The reference from "a" to "b" must still lead to a stored schema once the registry has moved,
  // so nothing kept for validation may point into the old object.
  Registry moved = std::move(registry);
  EXPECT_THAT(moved.Validate("a", document), ElementsAre("/0: expected type string, got 1"));
}

// A document of the order-keeping type is validated as its written text
// reads back: same lines, members in name order, floats that are not finite
// as null.
TEST(JsonSchemaValidate, OrderKeepingDocumentsGiveTheLinesOfTheirText) {
  using nlohmann::ordered_json;
  // The properties cover checks where member order could leak into the result: comparing objects
  // through "enum", "const" and "uniqueItems", quoting them in messages, and listing missing or
  // unrecognized names. "b" accepts null so that a float written as null can be valid.
  const std::string schema = R"({
    "type": "object", "required": ["a", "m", "z"], "maxProperties": 4, "additionalProperties": false,
    "properties": {
      "a": {"type": "integer", "minimum": 0},
      "b": {"type": ["number", "null"], "maximum": 10},
      "c": {"enum": ["n", "e", {"x": 1, "y": [2]}]},
      "d": {"const": {"p": 1, "q": 2}},
      "l": {"type": "array", "uniqueItems": true, "items": {"type": "object", "required": ["k"]}},
      "m": {"type": "string", "pattern": "^[a-z]+$"},
      "s": {"anyOf": [{"type": "number"}, {"type": "string", "minLength": 2}]}
    },
    "patternProperties": {"^z": {"type": "boolean"}}
  })";
  const Registry registry = With(schema);
  std::vector<ordered_json> documents;
  ordered_json out_of_order = ordered_json::object();
  // The members go in as z, m, b, a, the reverse of name order, while the lines expected further
  // down run from /a to /z.
  out_of_order["z"] = 1;
  out_of_order["m"] = "A";
  out_of_order["b"] = 11;
  out_of_order["a"] = -1;
  documents.push_back(out_of_order);
  ordered_json fitting = ordered_json::object();
  fitting["m"] = "ok";
  fitting["a"] = std::int64_t{3};  // reads back unsigned
  fitting["z"] = true;
  fitting["b"] = std::numeric_limits<double>::quiet_NaN();  // written as null
  documents.push_back(fitting);
  ordered_json values = fitting;
  // Infinity is written as null, which "b" accepts. Taken as a number it would exceed the maximum
  // of 10 and give a line that the parsed text does not give.
  values["b"] = std::numeric_limits<double>::infinity();
  // Without "z" a required name is absent, so this document also yields a line for a missing
  // property.
  values.erase("z");
  // The enum lists this object with "x" first. Equality must not depend on member order, and the
  // same holds for "d" below, where 1.0 must also equal 1.
  values["c"] = ordered_json::parse(R"({"y": [2], "x": 1})");
  values["d"] = ordered_json::parse(R"({"q": 2, "p": 1.0})");
  documents.push_back(values);
  ordered_json unique = fitting;
  unique.erase("b");
  // The first two elements hold the same members in different order and so count as duplicates.
  // The third lacks "k", which adds a line of another kind.
  unique["l"] = ordered_json::parse(R"([{"k": 1, "j": 2}, {"j": 2, "k": 1}, {"j": 1}])");
  documents.push_back(unique);
  ordered_json wrong = unique;
  // The value is too long to be quoted whole, so the excerpt shows which members come first: it
  // has to begin with "w", as the sorted text does, although "y" was written first.
  wrong["c"] = ordered_json::parse(R"({"y": [3], "x": 1, "w": "a long value that is cut in the message"})");
  wrong["d"] = ordered_json::parse(R"({"q": 2})");
  wrong["s"] = "x";
  wrong["e"] = std::numeric_limits<double>::infinity();
  documents.push_back(wrong);
  // The root is of the wrong type, so the excerpt has to show the float that is not a number as
  // null.
  documents.push_back(ordered_json::array({1, std::numeric_limits<double>::quiet_NaN()}));

  for (const ordered_json& document : documents) {
    // Parsing the written text gives a sorted document with the same content, and its lines serve
    // as the expected result. That holds whatever the exact wording is, so the checks after the
    // loop pin the lines of two documents literally.
    EXPECT_EQ(registry.Validate("t", document), registry.Validate("t", json::parse(document.dump())))
        << document.dump();
  }
  EXPECT_THAT(registry.Validate("t", documents[0]),
              ElementsAre("/a: value -1 below minimum 0", "/b: value 11 above maximum 10",
                          "/m: string \"A\" does not match ^[a-z]+$", "/z: expected type boolean, got 1"));
  EXPECT_THAT(registry.Validate("t", documents[1]), IsEmpty());
}

// Many objects checked against one node: the name order found for one is
// reused for the next only where it holds, whatever the names and their order.
TEST(JsonSchemaValidate, OrderKeepingObjectsInAListEachReportInNameOrder) {
  using nlohmann::ordered_json;
  const Registry registry = With(R"({"type": "array", "items": {
    "type": "object", "additionalProperties": false,
    "properties": {"a": {"type": "integer"}, "b": {"type": "integer"}, "c": {"type": "integer"}}}})");
  // The first two objects share the order c, a, b, so the positions sorted by name are 1, 2, 0 for
  // both. The third needs 1, 0, 2. The fourth again begins with c, a but has "d" in place of "b",
  // so comparing just the leading names would not be enough to reuse an order.
  ordered_json list = ordered_json::parse(R"([
    {"c": 1, "a": 1, "b": 1},
    {"c": "x", "a": "y", "b": 1},
    {"b": "x", "a": "y", "c": 1},
    {"c": 1, "a": 1, "d": "y"},
    {"c": 1, "d": 1, "b": "z"},
    {"a": 1, "b": 1}
  ])");
  // A repeated name counts once, with its last value, as the text reads back.
  auto& repeated = list.back().get_ref<ordered_json::object_t&>();
  // Appending straight to the underlying container adds a second "a"; assigning through operator[]
  // would overwrite the first one instead.
  repeated.emplace_back("a", "s");
  // The copy puts two objects with the repeated name next to each other, so the second is checked
  // right after one with the same names. The push may move the elements, so the reference taken
  // above is not used again.
  list.push_back(list.back());

  EXPECT_EQ(registry.Validate("t", list), registry.Validate("t", json::parse(list.dump())));
  // Objects 5 and 6 each give one line, for "s": the earlier value 1 of the repeated name is not
  // checked separately. Object 0 is valid and gives none.
  EXPECT_THAT(registry.Validate("t", list),
              ElementsAre("/1/a: expected type integer, got \"y\"", "/1/c: expected type integer, got \"x\"",
                          "/2/a: expected type integer, got \"y\"", "/2/b: expected type integer, got \"x\"",
                          "/3/d: unrecognized property", "/4/b: expected type integer, got \"z\"",
                          "/4/d: unrecognized property", "/5/a: expected type integer, got \"s\"",
                          "/6/a: expected type integer, got \"s\""));
}

// An element checked on its own gives the lines the whole document's check
// gives for it, references, the depth limit and its place included; a member
// that is no plain array node is said so.
TEST(JsonSchemaValidate, AnElementCheckedAloneGivesTheLinesOfTheWholeDocument) {
  using nlohmann::ordered_json;
  // The three members differ in what an element could be checked against: "list" has "items",
  // "fixed" has just "prefixItems", and "named" is no array at all. The item refers to itself
  // through "next", so an element can be nested deeply enough to meet the depth limit.
  const Registry registry = With(R"({"type": "object", "properties": {
    "list": {"type": "array", "items": {"$ref": "#/$defs/item"}},
    "fixed": {"type": "array", "prefixItems": [{"type": "integer"}]},
    "named": {"$ref": "#/$defs/item"}},
    "$defs": {"item": {"type": "object", "required": ["n"], "properties": {
      "n": {"type": "integer"}, "next": {"$ref": "#/$defs/item"}}}}})");
  ordered_json deep = {{"n", 1}};
  // Each level goes through "next" and then "$ref", two steps, so 40 levels are well past the 64
  // that are allowed.
  for (int i = 0; i < 40; ++i) deep = {{"n", i}, {"next", std::move(deep)}};
  // The elements are, in turn, a valid one, a wrong type, a missing "n", no object at all, an
  // error one level down with the members out of name order, and the deep chain.
  const ordered_json elements[] = {
      {{"n", 1}},
      {{"n", "one"}},
      ordered_json::object(),
      7,
      {{"next", {{"n", "x"}}}, {"n", 2}},
      deep,
  };
  ordered_json document = {{"list", ordered_json::array()}};
  for (const ordered_json& element : elements) document["list"].push_back(element);
  Lines alone;
  for (std::size_t i = 0; i < std::size(elements); ++i) {
    // The index is passed along because the lines must name the place in the whole document, such
    // as "/list/1/n", although the call sees just the element.
    for (std::string& line : registry.ValidateElement("t", "list", i, elements[i])) alone.push_back(std::move(line));
  }
  EXPECT_EQ(alone, registry.Validate("t", document));
  // The equality above would also hold if neither side reached the limit, so this makes sure that
  // the deep element did. An element's depth must count from the document's root, not from the
  // element.
  EXPECT_THAT(alone, testing::Contains(testing::HasSubstr("schema nesting too deep")));

  for (const char* member : {"fixed", "named", "none"}) {
    EXPECT_THAT(registry.ValidateElement("t", member, 0, elements[0]),
                ElementsAre("/" + std::string(member) + ": no array node with \"items\" to check an element against"));
  }
  // An unknown id gives the same line here as it does from Validate.
  EXPECT_THAT(registry.ValidateElement("u", "list", 0, elements[0]), ElementsAre(": no schema with $id u"));
}

// Members meet their properties by name, byte for byte: names that share
// their first eight bytes or more, one a prefix of another, two bytes apart
// in opposite orders, bytes from 0x80 up and the empty name. Each property takes an integer, and every other
// name is refused; the lines come in the byte order of the names.
TEST(JsonSchemaValidate, MembersMeetThePropertiesOfTheirExactName) {
  // "kbz_" and "kca_" differ in two neighbouring bytes that point in opposite directions: b is
  // below c, but z is above a. The first difference has to decide, so a comparison of several
  // bytes at once that weighs the later byte more would put them in the wrong order. "qbzzzzzz_1"
  // and "qczaaaaa_2" do the same within names longer than eight bytes.
  const std::vector<std::string> properties = {
      "", "a", "ab", "abcdefgh", "abcdefgh_1", "abcdefgh_2", "abcdefghi", "abcdefgi",
      "b\xc3\xa9", "b\x7f", "longer_name_sixteen_x", "longer_name_sixteen_y", "zz", "\xc3\xa9t\xc3\xa9",
      "kbz_x", "kbz_y", "kca_y", "qbzzzzzz_1", "qczaaaaa_2"};
  // These are near misses of the properties: one byte shorter or longer, another last byte,
  // another case, or a UTF-8 sequence cut short. A lookup that stopped after a shared beginning
  // would accept some of them.
  const std::vector<std::string> others = {
      "A", "aa", "abcdefg", "abcdefgh_0", "abcdefgh_3", "abcdefgh_10", "abcdefghh", "abcdefgj",
      "b\xc3", "b\xc3\xa9\xc3\xa9", "b\x80", "longer_name_sixteen_", "longer_name_sixteen_xx",
      "longer_name_sixteen_z", "z", "zzz", "\x7f", "\xe2\x82\xac",
      "kca_x", "kbz_", "kbz_xy", "kbza", "qczaaaaa_1", "qbzzzzzz_0a", "qbzzzzzz", "qbzzzzzz_z"};
  json schema = {{"type", "object"}, {"additionalProperties", false}, {"properties", json::object()}};
  for (const std::string& name : properties) schema["properties"][name] = {{"type", "integer"}};
  const Registry registry = With(schema.dump());

  // Every name with a text value: each property reports its type, each other
  // name itself.
  std::map<std::string, bool> names;  // in byte order: whether a property
  // std::string compares its bytes as unsigned, so names from 0x80 up sort behind "zzz", and
  // walking the map gives the order in which the lines are expected.
  for (const std::string& name : properties) names[name] = true;
  for (const std::string& name : others) names[name] = false;
  json document = json::object();
  nlohmann::ordered_json reversed = nlohmann::ordered_json::object();
  Lines expected;
  for (const auto& [name, is_property] : names) {
    document[name] = "s";
    // None of the names contains "/" or "~", so they can go into the location without escaping.
    // The empty name gives "/".
    expected.push_back("/" + name + (is_property ? ": expected type integer, got \"s\"" : ": unrecognized property"));
  }
  // Filling from the back gives the order-keeping object its names in descending order, so the
  // validator has to sort them itself to produce the same lines.
  for (auto it = names.rbegin(); it != names.rend(); ++it) reversed[it->first] = "s";
  EXPECT_EQ(registry.Validate("t", document), expected);
  EXPECT_EQ(registry.Validate("t", reversed), expected);

  // Only the properties, with their integers: nothing to report.
  json valid = json::object();
  // With every property present and fitting, a single name matched to nothing would show up as an
  // unrecognized property.
  for (const std::string& name : properties) valid[name] = 1;
  EXPECT_THAT(registry.Validate("t", valid), IsEmpty());
  // Each name alone.
  for (const auto& [name, is_property] : names) {
    // On its own a name has no neighbours that could steer the lookup. A property with an integer
    // gives no line, and any other name gives exactly one.
    EXPECT_EQ(registry.Validate("t", json{{name, 1}}).size(), is_property ? 0u : 1u) << name;
  }
}

}  // namespace
