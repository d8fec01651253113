#include "host/bootstrap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/codepage.h"
#include "base/log.h"
#include "testsupport/temp_dir.h"

namespace {

using vux::testsupport::ReadFile;
using vux::testsupport::TempDir;

int g_calls = 0;
std::u16string g_seen;
bool Refuse(const std::u16string& directory) {
  ++g_calls;
  g_seen = directory;
  return false;
}

TEST(Bootstrap, StepsAreInstalledByNameOnly) {
  EXPECT_FALSE(vux::SetInitStep("vux::feedback::NoSuchStep", Refuse));
  EXPECT_FALSE(vux::SetInitStep("vux::config::Load", Refuse));  // the bootstrap's own
  EXPECT_TRUE(vux::SetInitStep("vux::feedback::LoadFeedbackVocabulary", nullptr));
}

TEST(Bootstrap, StoppingStepFailsTheStartUpButOthersDoNot) {
  TempDir dir;
  unsetenv("VUX_PACK");
  const std::u16string game = vux::code_page::Utf8ToUtf16(dir.path().string() + "/");
  vux::log::Open(dir / "zandrovia.log");

  ASSERT_TRUE(vux::SetInitStep("vux::audio::ConfigureSamples", Refuse));  // result not used
  g_calls = 0;
  EXPECT_EQ(vux::InitGame(game), 0);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_seen, game);

  ASSERT_TRUE(vux::SetInitStep("vux::feedback::LoadFeedbackVocabulary", Refuse));
  EXPECT_EQ(vux::InitGame(game), 4);
  vux::SetInitStep("vux::feedback::LoadFeedbackVocabulary", nullptr);
  vux::SetInitStep("vux::audio::ConfigureSamples", nullptr);

  setenv("VUX_PACK", "absent", 1);
  g_calls = 0;
  EXPECT_EQ(vux::InitGame(game), 8);
  unsetenv("VUX_PACK");
  vux::log::Close();

  const std::string log = ReadFile(dir / "zandrovia.log");
  const std::size_t first_done = log.find("init done");
  ASSERT_NE(first_done, std::string::npos);
  EXPECT_EQ(log.find("init done", first_done + 1), std::string::npos);
  EXPECT_NE(log.find("FatalError: pack: no pack.json in "), std::string::npos);
}

}  // namespace
