/*
 * Checks the wording of messages about files and the logging of damaged files that are skipped.
 * The message builders return strings that begin with the path, followed by a colon, or by a line
 * number for AtLine. ReportPassedOver writes to the log instead, which the test observes through a
 * tap.
 */
#include "base/file_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"

namespace {

namespace fm = vux::file_message;

TEST(FileMessage, EveryKindNamesTheFileOnce) {
  const std::filesystem::path file = "packs/base/text/fr.json";
  // One path is shared by all rows, so they differ only in the builder and the detail it is given.
  const struct {
    std::string message;
    const char* expected;
  } cases[] = {
      {fm::CannotOpen(file, "No such file or directory"),
       "packs/base/text/fr.json: cannot open (No such file or directory)"},
      {fm::CannotRead(file, "Input/output error"), "packs/base/text/fr.json: cannot read (Input/output error)"},
      {fm::InvalidJson(file, "line 3, column 7: expected ','"),
       "packs/base/text/fr.json: invalid JSON (line 3, column 7: expected ',')"},
      // The validator's empty pointer (the whole document) is left out.
      {fm::Schema(file, ": missing property \"entries\""), "packs/base/text/fr.json: missing property \"entries\""},
      {fm::Schema(file, "/entries/0: expected type array"),
       "packs/base/text/fr.json: /entries/0: expected type array"},
      {fm::Value(file, "cells [1, 1] is not 128 x 128"), "packs/base/text/fr.json: cells [1, 1] is not 128 x 128"},
      {fm::AtLine(file, 12, "unrecognized command"), "packs/base/text/fr.json, line 12: unrecognized command"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, c.expected);
}

// The tap is a plain function pointer and can carry no state, so the messages are collected in a
// global.
std::vector<std::string> g_logged;
void Tap(const char* message) { g_logged.emplace_back(message); }

TEST(FileMessage, DamagePassedOverIsLoggedOncePerMessage) {
  vux::log::SetTap(Tap);
  // Three reports must give two log lines: the second repeats the first word for word and is
  // dropped, while the third names another file.
  fm::ReportPassedOver("a.wav: no samples");
  fm::ReportPassedOver("a.wav: no samples");
  fm::ReportPassedOver("b.wav: no samples");
  // The tap is removed before the comparison, so later log lines do not reach g_logged.
  vux::log::SetTap(nullptr);
  EXPECT_EQ(g_logged, (std::vector<std::string>{"damaged file passed over: a.wav: no samples",
                                                "damaged file passed over: b.wav: no samples"}));
}

}  // namespace
