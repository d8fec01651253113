#include "convert_testsupport/fixture_demo_media.h"

#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace vux::testsupport {

namespace {

constexpr double kPi = 3.141592653589793;

struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

int Collect(void* opaque, std::uint8_t* buffer, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(opaque);
  out->insert(out->end(), buffer, buffer + size);
  return size;
}

// An output context of `format` whose bytes go into `out`, with one stream
// for `codec`. Frees everything it made when it fails.
class MemoryMuxer {
 public:
  MemoryMuxer(const char* format, std::vector<std::uint8_t>& out, std::string& error) : error_(error) {
    if (avformat_alloc_output_context2(&context_, nullptr, format, nullptr) < 0 || context_ == nullptr) {
      error_ = std::string("no ") + format + " muxer in libavformat";
      return;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(4096));
    io_ = avio_alloc_context(buffer, 4096, 1, &out, nullptr, Collect, nullptr);
    if (io_ == nullptr) {
      av_free(buffer);
      error_ = "cannot allocate an output buffer";
      return;
    }
    context_->pb = io_;
    context_->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  ~MemoryMuxer() {
    if (context_ != nullptr) avformat_free_context(context_);
    if (io_ != nullptr) {
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
  }
  MemoryMuxer(const MemoryMuxer&) = delete;
  MemoryMuxer& operator=(const MemoryMuxer&) = delete;

  bool ok() const { return io_ != nullptr; }
  AVFormatContext* context() { return context_; }

  AVStream* AddStream(const AVCodecContext& codec) {
    AVStream* stream = avformat_new_stream(context_, nullptr);
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, &codec) < 0) {
      error_ = "cannot add a stream";
      return nullptr;
    }
    stream->time_base = codec.time_base;
    return stream;
  }

  bool Start(AVDictionary** options) {
    if (avformat_write_header(context_, options) < 0) {
      error_ = "cannot write the container header";
      return false;
    }
    return true;
  }

  // Sends `frame` (null to drain) and writes every packet the encoder gives.
  bool Encode(AVCodecContext& codec, AVStream& stream, const AVFrame* frame) {
    if (avcodec_send_frame(&codec, frame) < 0) {
      error_ = "the encoder refused a frame";
      return false;
    }
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    while (true) {
      const int got = avcodec_receive_packet(&codec, packet.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) {
        error_ = "the encoder failed";
        return false;
      }
      av_packet_rescale_ts(packet.get(), codec.time_base, stream.time_base);
      packet->stream_index = stream.index;
      if (av_interleaved_write_frame(context_, packet.get()) < 0) {
        error_ = "cannot write a packet";
        return false;
      }
    }
  }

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

// The picture of frame `i`: a sun rising over a sea that darkens downwards.
void DrawSunrise(AVFrame& frame, int i) {
  const int w = frame.width, h = frame.height;
  const int horizon = h / 2;
  const int sun_y = horizon + 10 - i;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int dx = x - w / 2, dy = y - sun_y;
      int luma = y < horizon ? 150 + y / 2 : 90 - (y - horizon) / 3;
      if (y < horizon && dx * dx + dy * dy < 196) luma = 230;
      frame.data[0][y * frame.linesize[0] + x] = static_cast<std::uint8_t>(luma);
    }
  }
  for (int y = 0; y < h / 2; ++y) {
    for (int x = 0; x < w / 2; ++x) {
      const bool sky = 2 * y < horizon;
      frame.data[1][y * frame.linesize[1] + x] = static_cast<std::uint8_t>(sky ? 110 : 170);  // Cb
      frame.data[2][y * frame.linesize[2] + x] = static_cast<std::uint8_t>(sky ? 160 : 100);  // Cr
    }
  }
}

// The note of step `s` of track `number` in Hz (a short pentatonic tune).
double Note(int number, int s) {
  static constexpr int kTunes[2][8] = {{0, 2, 4, 7, 9, 7, 4, 2}, {9, 7, 4, 2, 0, 4, 7, 12}};
  return 261.63 * std::pow(2.0, kTunes[number % 2][s % 8] / 12.0);
}

}  // namespace

std::vector<std::uint8_t> DemoIntroMovie(std::string& error) {
  error.clear();
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  if (encoder == nullptr) {
    error = "no MPEG-1 video encoder in libavcodec";
    return {};
  }
  std::vector<std::uint8_t> out;
  MemoryMuxer muxer("mpeg", out, error);
  if (!muxer.ok()) return {};
  std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(encoder));
  codec->width = 160;
  codec->height = 120;
  codec->time_base = AVRational{1, 25};
  codec->framerate = AVRational{25, 1};
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->bit_rate = 400000;
  codec->gop_size = 10;
  codec->max_b_frames = 0;
  if (avcodec_open2(codec.get(), encoder, nullptr) < 0) {
    error = "cannot open the MPEG-1 video encoder";
    return {};
  }
  AVStream* stream = muxer.AddStream(*codec);
  if (stream == nullptr || !muxer.Start(nullptr)) return {};
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  frame->format = codec->pix_fmt;
  frame->width = codec->width;
  frame->height = codec->height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) {
    error = "cannot allocate a video frame";
    return {};
  }
  for (int i = 0; i < 50; ++i) {
    if (av_frame_make_writable(frame.get()) < 0) {
      error = "cannot write a video frame";
      return {};
    }
    DrawSunrise(*frame, i);
    frame->pts = i;
    if (!muxer.Encode(*codec, *stream, frame.get())) return {};
  }
  if (!muxer.Encode(*codec, *stream, nullptr) || !muxer.Finish()) return {};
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
  codec->sample_rate = 44100;
  codec->bit_rate = 64000;
  codec->time_base = AVRational{1, 44100};
  av_channel_layout_default(&codec->ch_layout, 1);
  // Float or 16-bit samples, planar or not (one channel either way).
  codec->sample_fmt = AV_SAMPLE_FMT_NONE;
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
  av_dict_set(&options, "id3v2_version", "0", 0);
  av_dict_set(&options, "write_xing", "0", 0);
  const bool started = muxer.Start(&options);
  av_dict_free(&options);
  if (!started) return {};

  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  frame->format = codec->sample_fmt;
  frame->nb_samples = codec->frame_size > 0 ? codec->frame_size : 1152;
  av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
  frame->sample_rate = codec->sample_rate;
  if (av_frame_get_buffer(frame.get(), 0) < 0) {
    error = "cannot allocate an audio frame";
    return {};
  }
  const int total = 44100 * 4;  // four seconds, eight notes of half a second
  for (int at = 0; at < total; at += frame->nb_samples) {
    if (av_frame_make_writable(frame.get()) < 0) {
      error = "cannot write an audio frame";
      return {};
    }
    for (int i = 0; i < frame->nb_samples; ++i) {
      const int n = at + i;
      const double t = n / 44100.0;
      const int step = n / 22050;
      const double in_note = (n % 22050) / 44100.0;
      const double v = n < total ? 0.4 * std::exp(-4.0 * in_note) * std::sin(2.0 * kPi * Note(number, step) * t) : 0.0;
      if (codec->sample_fmt == AV_SAMPLE_FMT_FLTP || codec->sample_fmt == AV_SAMPLE_FMT_FLT) {
        reinterpret_cast<float*>(frame->data[0])[i] = static_cast<float>(v);
      } else {
        reinterpret_cast<std::int16_t*>(frame->data[0])[i] = static_cast<std::int16_t>(std::lround(v * 32767.0));
      }
    }
    frame->pts = at;
    if (!muxer.Encode(*codec, *stream, frame.get())) return {};
  }
  if (!muxer.Encode(*codec, *stream, nullptr) || !muxer.Finish()) return {};
  return out;
}

}  // namespace vux::testsupport
