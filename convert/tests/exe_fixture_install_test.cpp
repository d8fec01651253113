// The shared fixture installation carries a real executable and scripts:
// every converter that reads them runs on it from a directory on disk.
#include <gtest/gtest.h>

#include "convert/byte_source.h"
#include "convert/exe_resources.h"
#include "convert/gui_tables.h"
#include "convert/pack_sink.h"
#include "convert/pe_file.h"
#include "convert/script_convert.h"
#include "convert_testsupport/fixture_install.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

TEST(ExeFixtureInstall, ExecutableAndScriptsConvert) {
  testsupport::TempDir install;
  testsupport::DefaultFixtureInstall().Write(install.path());
  std::unique_ptr<ByteSource> source = OpenDirectorySource(install.path());
  MemorySink sink;
  int count = 0;
  std::string error;
  ASSERT_TRUE(ConvertScripts(*source, sink, count, error)) << error;
  EXPECT_EQ(count, 2 + 24);  // two object scripts, a world script per scenario
  EXPECT_TRUE(sink.Read("scripts/object/guestlogic.obs"));
  EXPECT_TRUE(sink.Read("scenarios/sandbox1/world.wsc"));
  ASSERT_TRUE(ConvertResources(*source, sink, count, error)) << error;
  EXPECT_EQ(count, 8);

  std::optional<std::vector<std::uint8_t>> bytes = source->ReadAll("Mirtavale.exe");
  ASSERT_TRUE(bytes);
  std::optional<PeFile> pe = PeFile::Parse(std::move(*bytes), error);
  ASSERT_TRUE(pe) << error;
  ExeGuiTables tables;
  ASSERT_TRUE(FindGuiTables(*pe, tables, error)) << error;
  ASSERT_TRUE(WriteGuiTables(tables, sink, error)) << error;
  EXPECT_EQ(sink.Files().size(), 26u + 3u + 8u + 2u);
}

}  // namespace
}  // namespace vux::convert
