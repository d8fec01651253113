/*
 * Checks how a sound bank becomes wave files: an index of sample records is parsed against the
 * size of the samples file, a sample must prove to be a RIFF/WAVE file of its own size, and
 * accepted samples land in a sink under sounds/. The index parser and the signature check are
 * tested on plain byte vectors. The conversion tests then put index and bank into an in-memory
 * source and compare the files, the count and the error text. Sources that override one method
 * stand in for a huge bank and for a failing read.
 */
#include "convert/sound_samples.h"

#include <gtest/gtest.h>

#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_assets.h"

namespace vux::convert {
namespace {

using testsupport::BuildSoundBank;
using testsupport::SampleRecord;
using testsupport::WaveFile;

// Joins the parts in argument order, so one stray byte can follow whole records and spoil the
// index length.
std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(ParseSampleIndexTest, NamesBecomeContentKeys) {
  // The bank has 20 bytes and the last record covers 15 to 20, so it ends exactly at the limit.
  // The second name is built with an explicit length of 11, because a plain literal would stop at
  // its NUL; the bytes after the NUL must not reach the key. X_WAV has no dot and keeps its
  // ending, while Splash.WAV loses it.
  const auto index =
      Join({SampleRecord(0, 10, "Splash.WAV"), SampleRecord(10, 5, std::string("gull_2\0junk", 11)),
            SampleRecord(15, 5, "X_WAV")});
  std::vector<SoundSample> samples;
  std::string error;
  ASSERT_TRUE(ParseSampleIndex(index, 20, samples, error)) << error;
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[0].name, "splash");
  EXPECT_EQ(samples[0].offset, 0u);
  EXPECT_EQ(samples[0].size, 10u);
  EXPECT_EQ(samples[1].name, "gull_2");
  EXPECT_EQ(samples[2].name, "x_wav");
}

TEST(ParseSampleIndexTest, RefusesBadRecordsWithTheirMessages) {
  // Fills the whole name field of a 40-byte record, leaving no room for the terminating NUL.
  std::string no_nul(32, 'a');
  struct Case {
    const char* what;
    std::vector<std::uint8_t> index;
    std::uint64_t bank;
    const char* error;
  } cases[] = {
      {"empty", {}, 100, "sample index is empty or not whole records"},
      {"41 bytes", Join({SampleRecord(0, 1, "a"), {0}}), 100, "sample index is empty or not whole records"},
      {"no NUL", Join({SampleRecord(0, 1, "a"), SampleRecord(1, 1, no_nul)}), 100,
       "sample name is not a content key at record 1"},
      {"high byte", SampleRecord(0, 1, "caf\xE9"), 100, "sample name is not a content key at record 0"},
      {"space", SampleRecord(0, 1, "my sound"), 100, "sample name is not a content key at record 0"},
      {"only .wav", SampleRecord(0, 1, ".wav"), 100, "sample name is not a content key at record 0"},
      {"two .wav", SampleRecord(0, 1, "a.wav.wav"), 100, "sample name is not a content key at record 0"},
      {"empty name", SampleRecord(0, 1, ""), 100, "sample name is not a content key at record 0"},
      {"size 0", SampleRecord(0, 0, "quiet"), 100, "sample quiet is empty"},
      {"one byte past", SampleRecord(90, 11, "late"), 100, "sample late runs past the samples file"},
      {"huge offset", SampleRecord(0xFFFFFFFF, 0xFFFFFFFF, "far"), 100, "sample far runs past the samples file"},
      {"repeat after lowering", Join({SampleRecord(0, 1, "Splash.WAV"), SampleRecord(1, 1, "splash")}), 100,
       "sample name splash repeats"},
  };
  // Record numbers in the messages count from zero. The sample "late" would end at 90 + 11 = 101
  // in a bank of 100. The repeat shows only once both names are lowered and stripped to "splash".
  for (const Case& c : cases) {
    std::vector<SoundSample> samples;
    std::string error;
    EXPECT_FALSE(ParseSampleIndex(c.index, c.bank, samples, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  std::vector<SoundSample> samples;
  std::string error;
  EXPECT_TRUE(ParseSampleIndex(SampleRecord(90, 10, "last"), 100, samples, error)) << "ends at the last byte";
}

TEST(IsWaveFileTest, ChecksSignatureAndLength) {
  std::vector<std::uint8_t> wave = WaveFile(4);
  EXPECT_TRUE(IsWaveFile(wave));
  // Bytes 4 to 7 hold the RIFF length, lowest byte first, counting what follows the first 8 bytes.
  // A length that is off by one must already fail.
  std::vector<std::uint8_t> short_length = wave;
  short_length[4] -= 1;
  EXPECT_FALSE(IsWaveFile(short_length));
  // One byte short of the 12 that signature, length and form type take up.
  EXPECT_FALSE(IsWaveFile(std::span(wave).first(11)));
  std::vector<std::uint8_t> not_wave = wave;
  not_wave[8] = 'X';
  EXPECT_FALSE(IsWaveFile(not_wave));
  // The smallest: 12 bytes whose length field says 4.
  EXPECT_TRUE(IsWaveFile(std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}));
}

MemorySource BankSource(const testsupport::SoundBankFixture& bank) {
  // The casing differs from the Data/Sounds spelling used further down, so converting from this
  // source also proves that lookup ignores case.
  MemorySource source;
  source.Add("DATA/sounds/MVSND.HDR", bank.index);
  source.Add("DATA/sounds/mvsnd.spf", bank.bank);
  return source;
}

TEST(ConvertSamplesTest, WritesEachSampleUnchanged) {
  const std::vector<std::uint8_t> splash = WaveFile(20, 0x33);
  const auto bank = BuildSoundBank({{"Splash.WAV", splash}, {"cheer", WaveFile(3)}});
  const MemorySource source = BankSource(bank);
  MemorySink sink;
  // Starts at a value that no expectation uses, so the check on count shows that the call set it.
  int count = -1;
  std::string error;
  ASSERT_TRUE(ConvertSamples(source, sink, count, error)) << error;
  EXPECT_EQ(count, 2);
  // The sink lists cheer first although splash comes first in the bank: the expectation follows
  // path order.
  EXPECT_EQ(sink.Files(), (std::vector<std::string>{"sounds/cheer.wav", "sounds/splash.wav"}));
  EXPECT_EQ(sink.Read("sounds/splash.wav"), splash);
}

TEST(ConvertSamplesTest, FailuresNameTheSampleAndKeepWhatWasWritten) {
  struct Case {
    const char* what;
    testsupport::SoundBankFixture bank;
    int count;
    const char* error;
  } cases[] = {
      {"41-byte index", {Join({SampleRecord(0, 12, "a"), {0}}), WaveFile(0)}, 0,
       "mvsnd.hdr: sample index is empty or not whole records"},
      {"not RIFF", BuildSoundBank({{"good", WaveFile(2)}, {"bad", std::vector<std::uint8_t>(20, 'x')}}), 1,
       "sample bad is not a RIFF/WAVE file of its size"},
      {"11 bytes", BuildSoundBank({{"tiny", std::vector<std::uint8_t>(11, 0)}}), 0,
       "sample tiny is not a RIFF/WAVE file of its size"},
      {"above 64 MiB", {SampleRecord(0, (64u << 20) + 1, "big"), {}}, 0, nullptr},
  };
  // A null error marks the case that needs the oversized bank. In the others count must equal the
  // number of files left in the sink: with "good" before "bad", one file stays written and count
  // is 1.
  for (Case& c : cases) {
    MemorySource source = BankSource(c.bank);
    if (c.error == nullptr) {
      // A bank that claims to be large enough, without storing the bytes.
      struct Sized : MemorySource {
        // Claims 1 GiB for the bank, so a sample of 64 MiB + 1 byte lies inside it and the refusal
        // comes from the size limit, not from the end of the file.
        std::optional<std::uint64_t> Size(std::string_view path) const override {
          return path.ends_with(".spf") ? std::optional<std::uint64_t>(std::uint64_t{1} << 30) : MemorySource::Size(path);
        }
      } sized;
      sized.Add("Data/Sounds/mvsnd.hdr", c.bank.index);
      sized.Add("Data/Sounds/mvsnd.spf", {});
      MemorySink sink;
      int count = -1;
      std::string error;
      EXPECT_FALSE(ConvertSamples(sized, sink, count, error));
      EXPECT_EQ(error, "sample big is too large");
      continue;
    }
    MemorySink sink;
    int count = -1;
    std::string error;
    EXPECT_FALSE(ConvertSamples(source, sink, count, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(static_cast<int>(sink.Files().size()), c.count) << c.what;
  }
}

TEST(ConvertSamplesTest, MissingOrUnreadableBank) {
  MemorySource source;
  // Only the index is present. One message covers both files, and count must be set to 0 on this
  // failure too.
  source.Add("Data/Sounds/mvsnd.hdr", SampleRecord(0, 12, "a"));
  MemorySink sink;
  int count = -1;
  std::string error;
  EXPECT_FALSE(ConvertSamples(source, sink, count, error));
  EXPECT_EQ(error, "missing installation Data/Sounds/mvsnd.hdr or mvsnd.spf");
  EXPECT_EQ(count, 0);

  // Listed by the source, but the read of the sample fails.
  struct Failing : MemorySource {
    // The index still reads normally and the bank keeps its real size, so only fetching the
    // sample's bytes can fail.
    bool Read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const override {
      return path.ends_with(".spf") ? false : MemorySource::Read(path, offset, out);
    }
  } failing;
  const auto bank = BuildSoundBank({{"a", WaveFile(1)}});
  failing.Add("Data/Sounds/mvsnd.hdr", bank.index);
  failing.Add("Data/Sounds/mvsnd.spf", bank.bank);
  EXPECT_FALSE(ConvertSamples(failing, sink, count, error));
  EXPECT_EQ(error, "cannot read sample a");
}

}  // namespace
}  // namespace vux::convert
