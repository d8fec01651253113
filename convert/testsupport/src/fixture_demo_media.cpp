/*
 * Draws and synthesises a short intro movie and music tracks in code, encodes them with libavcodec
 * and returns the finished container bytes without touching the disk. Both public functions take
 * the same path: open the encoder, add its stream to a muxer, write the header, fill one reused
 * frame again and again, drain the encoder, write the trailer. The muxer appends its output to a
 * vector owned by the calling function and reports failures through the caller's error string. An
 * empty result means failure, with the reason in that string.
 */
#include "convert_testsupport/fixture_demo_media.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "convert_testsupport/fixture_demo_art.h"
#include "demo_pictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace vux::testsupport {

namespace {

struct CodecFree {
  // The libav free functions take the address of a pointer and null it. Here that is the by-value
  // parameter, which is enough because unique_ptr drops its own copy.
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Used both to synthesise the tune and to set up the encoder, so no resampling is needed.
constexpr int kTuneRate = 22050;

// Write callback of the custom output context, where `opaque` is the output vector. Returning the
// full size reports that every byte was taken; a negative value would mean an error.
int Collect(void* opaque, std::uint8_t* buffer, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(opaque);
  out->insert(out->end(), buffer, buffer + size);
  return size;
}

// An output context of `format` whose bytes go into `out`, with one stream
// for `codec`. Frees everything it made when it fails.
class MemoryMuxer {
 public:
  // A constructor cannot return a failure, so it records the error and leaves `io_` null. Callers
  // must check ok() before using anything else.
  MemoryMuxer(const char* format, std::vector<std::uint8_t>& out, std::string& error) : error_(error) {
    if (avformat_alloc_output_context2(&context_, nullptr, format, nullptr) < 0 || context_ == nullptr) {
      error_ = std::string("no ") + format + " muxer in libavformat";
      return;
    }
    // The buffer must come from av_malloc, because libavformat may free or replace it later.
    auto* buffer = static_cast<unsigned char*>(av_malloc(4096));
    // The 1 makes the context writable. With no seek callback the output is a pure stream: bytes
    // already handed to Collect cannot be patched afterwards.
    io_ = avio_alloc_context(buffer, 4096, 1, &out, nullptr, Collect, nullptr);
    if (io_ == nullptr) {
      // A failed avio_alloc_context does not take the buffer over, so it is still ours to free.
      av_free(buffer);
      error_ = "cannot allocate an output buffer";
      return;
    }
    context_->pb = io_;
    // Tells libavformat that the I/O context belongs to the caller, so the destructor has to free
    // it.
    context_->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  ~MemoryMuxer() {
    // Either pointer may be null after a constructor that stopped halfway, hence the two checks.
    if (context_ != nullptr) avformat_free_context(context_);
    if (io_ != nullptr) {
      // Frees the buffer the context holds now, not the one allocated at first, since libavformat
      // may have swapped it. avio_context_free leaves the buffer alone.
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
  }
  MemoryMuxer(const MemoryMuxer&) = delete;
  MemoryMuxer& operator=(const MemoryMuxer&) = delete;

  // `io_` is set last, so a non-null value implies that the format context exists too.
  bool ok() const { return io_ != nullptr; }
  AVFormatContext* context() { return context_; }

  // Call this after avcodec_open2, which fills in parameters copied here, and before Start. The
  // returned stream belongs to the format context and must not be freed.
  AVStream* AddStream(const AVCodecContext& codec) {
    AVStream* stream = avformat_new_stream(context_, nullptr);
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, &codec) < 0) {
      error_ = "cannot add a stream";
      return nullptr;
    }
    // Only a hint: writing the header may replace it with the container's own time base.
    stream->time_base = codec.time_base;
    return stream;
  }

  // libavformat removes the options it recognised and leaves the rest in the dictionary, which the
  // caller still has to free.
  bool Start(AVDictionary** options) {
    if (avformat_write_header(context_, options) < 0) {
      error_ = "cannot write the container header";
      return false;
    }
    return true;
  }

  // Sends `frame` (null to drain) and writes every packet the encoder gives.
  bool Encode(AVCodecContext& codec, AVStream& stream, const AVFrame* frame) {
    // After a null frame the encoder is draining and accepts no further frames, so each encoder is
    // drained once, at the very end.
    if (avcodec_send_frame(&codec, frame) < 0) {
      error_ = "the encoder refused a frame";
      return false;
    }
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    while (true) {
      const int got = avcodec_receive_packet(&codec, packet.get());
      // EAGAIN means the encoder wants another frame first, EOF that draining is complete. Both
      // are normal ends of the loop, and a frame may well yield no packet at all.
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) {
        error_ = "the encoder failed";
        return false;
      }
      // Reads the stream's time base only now, after the header has settled it. With a 1/90000
      // base, video frame 1 in units of 1/25 becomes 3600.
      av_packet_rescale_ts(packet.get(), codec.time_base, stream.time_base);
      packet->stream_index = stream.index;
      // Takes over the packet's data and leaves the packet blank, so the same one can be received
      // into again. It may hold packets back to order the streams by time.
      if (av_interleaved_write_frame(context_, packet.get()) < 0) {
        error_ = "cannot write a packet";
        return false;
      }
    }
  }

  // Call after every encoder is drained. The destructor writes nothing, so the output vector is
  // complete only once this has succeeded.
  bool Finish() {
    if (av_write_trailer(context_) < 0) {
      error_ = "cannot finish the container";
      return false;
    }
    return true;
  }

 private:
  std::string& error_;
  AVFormatContext* context_ = nullptr;
  AVIOContext* io_ = nullptr;
};

// RGB to the frame's Y, Cb and Cr (BT.601, studio range).
void PutRgb(AVFrame& frame, int x, int y, Rgb c) {
  const double r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
  // White gives 16 + 0.859 * 255, rounded to 235, and black gives 16.
  frame.data[0][y * frame.linesize[0] + x] =
      static_cast<std::uint8_t>(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
  // In 4:2:0 each 2 x 2 block shares one chroma sample, taken here from its top left pixel without
  // averaging. Pixel (10, 6) sets chroma sample (5, 3); pixel (11, 6) sets luma only.
  if (x % 2 == 0 && y % 2 == 0) {
    frame.data[1][y / 2 * frame.linesize[1] + x / 2] =
        static_cast<std::uint8_t>(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
    frame.data[2][y / 2 * frame.linesize[2] + x / 2] =
        static_cast<std::uint8_t>(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
  }
}

// Frame `i` of `count`: the sun rising over the sea and the island, the
// demo's name fading in.
void DrawIntroFrame(AVFrame& frame, int i, int count) {
  const int w = frame.width, h = frame.height;
  // Runs from 0 on the first frame to exactly 1 on the last, so `count` must be at least 2.
  const double t = static_cast<double>(i) / (count - 1);
  Picture p(w, h);
  const int horizon = h * 3 / 5;
  p.VerticalGradient(0, 0, w - 1, horizon - 1, Mix(RgbOf(20, 20, 60), RgbOf(80, 150, 230), t),
                     Mix(RgbOf(230, 110, 60), RgbOf(200, 230, 250), t));
  // At height 240 the horizon is row 144, and the sun's centre climbs from row 164 to row 30. It
  // is drawn before the sea, which then covers whatever is below the horizon.
  p.Disc(w * 0.7, horizon + 20 - t * (horizon - 10), 26, Mix(RgbOf(250, 140, 60), RgbOf(255, 240, 170), t));
  p.VerticalGradient(0, horizon, w - 1, h - 1, Mix(RgbOf(40, 50, 110), RgbOf(40, 130, 200), t), RgbOf(10, 40, 90));
  p.Polygon(
      {{w * 0.15, horizon + 30.0}, {w * 0.3, horizon + 12.0}, {w * 0.55, horizon + 10.0}, {w * 0.7, horizon + 28.0}},
      Mix(RgbOf(90, 80, 60), RgbOf(235, 215, 160), t));
  p.Polygon(
      {{w * 0.22, horizon + 24.0}, {w * 0.33, horizon + 14.0}, {w * 0.5, horizon + 13.0}, {w * 0.6, horizon + 24.0}},
      Mix(RgbOf(30, 60, 30), RgbOf(70, 150, 70), t));
  const auto& face = demo_pictures::DemoFaces().big;
  // Without the font face the movie is still made, just without the name. Of 100 frames, frame 30
  // is the first to show it and frame 80 the first in full gold.
  if (face && t > 0.3) {
    const Rgb gold = Mix(RgbOf(40, 40, 80), RgbOf(255, 215, 90), std::min(1.0, (t - 0.3) / 0.5));
    p.Text(*face, w / 2, h / 3, u"ZANDROVIA", gold, 2);
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) PutRgb(frame, x, y, p.At(x, y));
  }
}

// The intro's sound at `rate` samples a second, `seconds` long: a swell
// of the sea under a rising chime of four notes, fading at the end.
std::vector<float> IntroSound(int rate, double seconds) {
  const int total = static_cast<int>(rate * seconds);
  std::vector<float> out(static_cast<std::size_t>(total));
  constexpr double kNotes[4] = {392.0, 493.88, 587.33, 783.99};  // G B D G
  constexpr double kPi = 3.14159265358979323846;
  // A fixed seed makes the noise the same on every run. The generator relies on unsigned 32-bit
  // wraparound.
  std::uint32_t noise = 12345;
  double surf = 0;
  for (int i = 0; i < total; ++i) {
    const double t = static_cast<double>(i) / rate;
    // The sea: filtered noise whose loudness swells slowly.
    noise = noise * 1664525u + 1013904223u;
    // The upper 24 bits, scaled to the range from -1 up to but not including 1.
    const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
    // A one-pole low-pass filter: each sample moves 5% of the way to the noise, which dulls the
    // hiss. Its state carries over, so samples must be made in order.
    surf += (white - surf) * 0.05;
    double v = surf * (0.25 + 0.15 * std::sin(2 * kPi * t / 2.0));
    for (int n = 0; n < 4; ++n) {
      const double start = 0.4 + 0.6 * n;
      if (t < start) continue;
      const double age = t - start;
      // Counting the phase from the note's own start makes each sine begin at zero, which avoids a
      // click. The second term is a quieter octave above.
      v += 0.22 * std::exp(-age * 1.6) * (std::sin(2 * kPi * kNotes[n] * age) + 0.3 * std::sin(4 * kPi * kNotes[n] * age));
    }
    // Ramps up over the first 0.2 seconds and down over the last 0.5: in a 4-second sound the
    // factor is 0.5 at both 0.1 and 3.75 seconds.
    const double fade = std::min(1.0, std::min(t / 0.2, (seconds - t) / 0.5));
    out[static_cast<std::size_t>(i)] = static_cast<float>(std::clamp(v * fade, -1.0, 1.0));
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> DemoIntroMovie(std::string& error) {
  error.clear();
  // This setting is process-wide and stays in force after the function returns.
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  if (encoder == nullptr) {
    error = "no MPEG-1 video encoder in libavcodec";
    return {};
  }
  // Declared before the muxer so that it outlives it, since the muxer writes through a pointer to
  // this vector.
  std::vector<std::uint8_t> out;
  MemoryMuxer muxer("mpeg", out, error);
  if (!muxer.ok()) return {};
  std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(encoder));
  codec->width = 320;
  codec->height = 240;
  // One tick per frame, so a frame's timestamp is simply its number.
  codec->time_base = AVRational{1, 25};
  codec->framerate = AVRational{25, 1};
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->bit_rate = 600000;
  codec->gop_size = 10;
  codec->max_b_frames = 0;
  if (avcodec_open2(codec.get(), encoder, nullptr) < 0) {
    error = "cannot open the MPEG-1 video encoder";
    return {};
  }
  AVStream* stream = muxer.AddStream(*codec);
  if (stream == nullptr) return {};
  // The sound: MPEG-1 layer II, as the game's movies carry it.
  const AVCodec* sound_encoder = avcodec_find_encoder(AV_CODEC_ID_MP2);
  if (sound_encoder == nullptr) {
    error = "no MPEG-1 layer II encoder in libavcodec";
    return {};
  }
  std::unique_ptr<AVCodecContext, CodecFree> sound(avcodec_alloc_context3(sound_encoder));
  constexpr int kSoundRate = 44100;
  sound->sample_rate = kSoundRate;
  sound->bit_rate = 96000;
  // Interleaved 16-bit samples, the layout the sound loop below writes through its int16_t
  // pointer.
  sound->sample_fmt = AV_SAMPLE_FMT_S16;
  sound->time_base = AVRational{1, kSoundRate};
  av_channel_layout_default(&sound->ch_layout, 1);
  if (avcodec_open2(sound.get(), sound_encoder, nullptr) < 0) {
    error = "cannot open the MPEG-1 layer II encoder";
    return {};
  }
  AVStream* sound_stream = muxer.AddStream(*sound);
  // Both streams have to exist before the header is written.
  if (sound_stream == nullptr || !muxer.Start(nullptr)) return {};
  std::unique_ptr<AVFrame, FrameFree> samples(av_frame_alloc());
  samples->format = sound->sample_fmt;
  samples->nb_samples = sound->frame_size > 0 ? sound->frame_size : 1152;
  av_channel_layout_copy(&samples->ch_layout, &sound->ch_layout);
  samples->sample_rate = kSoundRate;
  if (av_frame_get_buffer(samples.get(), 0) < 0) {
    error = "cannot allocate an audio frame";
    return {};
  }
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  frame->format = codec->pix_fmt;
  frame->width = codec->width;
  frame->height = codec->height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) {
    error = "cannot allocate a video frame";
    return {};
  }
  constexpr int kFrames = 100;
  const std::vector<float> tune = IntroSound(kSoundRate, kFrames / 25.0);
  const int total = static_cast<int>(tune.size());
  // Kept across calls of the lambda, so each call resumes where the last one stopped.
  int sound_at = 0;
  // The sound up to sample `until`, a whole audio frame at a time.
  const auto encode_sound = [&](int until) {
    // May overshoot `until` by less than one audio frame. With 1152 samples a frame, the first
    // video frame asks for 1764 and gets 2304; the next asks for 3528 and gets 4608.
    for (; sound_at < until; sound_at += samples->nb_samples) {
      // The encoder may still hold a reference to the previous samples. This gives the frame a
      // buffer of its own before it is overwritten.
      if (av_frame_make_writable(samples.get()) < 0) {
        error = "cannot write an audio frame";
        return false;
      }
      auto* pcm = reinterpret_cast<std::int16_t*>(samples->data[0]);
      for (int k = 0; k < samples->nb_samples; ++k) {
        // Pads the last frame with silence: 176400 samples fill 153 frames of 1152 and leave 144
        // for the 154th.
        const double v = sound_at + k < total ? tune[static_cast<std::size_t>(sound_at + k)] : 0.0;
        pcm[k] = static_cast<std::int16_t>(std::lround(v * 32767.0));
      }
      samples->pts = sound_at;
      if (!muxer.Encode(*sound, *sound_stream, samples.get())) return false;
    }
    return true;
  };
  for (int i = 0; i < kFrames; ++i) {
    if (av_frame_make_writable(frame.get()) < 0) {
      error = "cannot write a video frame";
      return {};
    }
    DrawIntroFrame(*frame, i, kFrames);
    frame->pts = i;
    if (!muxer.Encode(*codec, *stream, frame.get())) return {};
    // Sound follows each picture up to that picture's end, so the two streams advance together and
    // the muxer has little to hold back.
    if (!encode_sound(static_cast<int>(static_cast<long long>(i + 1) * kSoundRate / 25))) return {};
  }
  // Both encoders must give up their delayed packets before the trailer. The chain stops at the
  // first failure, which has already set the error.
  if (!encode_sound(total) || !muxer.Encode(*codec, *stream, nullptr) ||
      !muxer.Encode(*sound, *sound_stream, nullptr) || !muxer.Finish()) {
    return {};
  }
  return out;
}

std::vector<std::uint8_t> DemoMusicTrack(int number, std::string& error) {
  error.clear();
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MP3);
  if (encoder == nullptr) {
    error = "no MP3 encoder in libavcodec";
    return {};
  }
  std::vector<std::uint8_t> out;
  MemoryMuxer muxer("mp3", out, error);
  if (!muxer.ok()) return {};
  std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(encoder));
  // 22.05 kHz (MPEG-2 layer III) is plenty for the synthesised tunes and
  // halves the synthesis and encoding.
  codec->sample_rate = kTuneRate;
  codec->bit_rate = 48000;
  // LAME's faster quality setting: the tunes are simple and generation stays quick.
  codec->compression_level = 7;
  codec->time_base = AVRational{1, kTuneRate};
  av_channel_layout_default(&codec->ch_layout, 1);
  // Float or 16-bit samples, planar or not (one channel either way).
  codec->sample_fmt = AV_SAMPLE_FMT_NONE;
  // Takes the first usable format in the encoder's own list, which ends with AV_SAMPLE_FMT_NONE.
  for (const AVSampleFormat* f = encoder->sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f) {
    if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT || *f == AV_SAMPLE_FMT_S16P || *f == AV_SAMPLE_FMT_S16) {
      codec->sample_fmt = *f;
      break;
    }
  }
  if (codec->sample_fmt == AV_SAMPLE_FMT_NONE) {
    error = "the MP3 encoder takes no 16-bit or float samples";
    return {};
  }
  if (avcodec_open2(codec.get(), encoder, nullptr) < 0) {
    error = "cannot open the MP3 encoder";
    return {};
  }
  AVStream* stream = muxer.AddStream(*codec);
  if (stream == nullptr) return {};
  AVDictionary* options = nullptr;
  // With the ID3v2 tag and the Xing information frame both turned off, the output begins directly
  // with the tune's audio frames.
  av_dict_set(&options, "id3v2_version", "0", 0);
  av_dict_set(&options, "write_xing", "0", 0);
  const bool started = muxer.Start(&options);
  // Freed before the result is checked, so a failed start does not leak the dictionary.
  av_dict_free(&options);
  if (!started) return {};

  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  frame->format = codec->sample_fmt;
  // The frame size is known only once the encoder is open; 1152 stands in when it reports none.
  frame->nb_samples = codec->frame_size > 0 ? codec->frame_size : 1152;
  av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
  frame->sample_rate = codec->sample_rate;
  if (av_frame_get_buffer(frame.get(), 0) < 0) {
    error = "cannot allocate an audio frame";
    return {};
  }
  const std::vector<float> tune = DemoTuneSamples(number, kTuneRate);
  const int total = static_cast<int>(tune.size());
  for (int at = 0; at < total; at += frame->nb_samples) {
    if (av_frame_make_writable(frame.get()) < 0) {
      error = "cannot write an audio frame";
      return {};
    }
    for (int i = 0; i < frame->nb_samples; ++i) {
      const double v = at + i < total ? tune[static_cast<std::size_t>(at + i)] : 0.0;
      // With a single channel, planar and interleaved layouts both put all samples in data[0], so
      // only float versus 16-bit matters.
      if (codec->sample_fmt == AV_SAMPLE_FMT_FLTP || codec->sample_fmt == AV_SAMPLE_FMT_FLT) {
        reinterpret_cast<float*>(frame->data[0])[i] = static_cast<float>(v);
      } else {
        reinterpret_cast<std::int16_t*>(frame->data[0])[i] = static_cast<std::int16_t>(std::lround(v * 32767.0));
      }
    }
    // The time base is one sample, so the timestamp is the index of the frame's first sample.
    frame->pts = at;
    if (!muxer.Encode(*codec, *stream, frame.get())) return {};
  }
  if (!muxer.Encode(*codec, *stream, nullptr) || !muxer.Finish()) return {};
  return out;
}

}  // namespace vux::testsupport
