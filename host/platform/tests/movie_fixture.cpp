/*
 * Encodes a small MPEG program stream with FFmpeg. EncodeTinyMovie opens the encoders first,
 * because the streams copy their settings, then the file and the header, and after that writes all
 * the video, the audio if wanted, and the trailer. A failing step returns false, and the Output on
 * the stack releases whatever was opened by then.
 */
#include "movie_fixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>

namespace vux::platform::testing {
namespace {

// Owns the container and the encoders. The two streams belong to the format context and are freed
// with it, so the destructor leaves them alone.
struct Output {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  ~Output() {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    // The file handle is stored in the format context, so it has to be closed before that context
    // is freed.
    if (format != nullptr) {
      if (format->pb != nullptr) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

// Sends one frame, or null to flush the encoder, and writes the packets that are ready. A frame
// may yield no packet or several, so EAGAIN (more input wanted) and EOF (flush finished) both
// count as success.
bool Write(Output& o, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  if (avcodec_send_frame(codec, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  int status = 0;
  while ((status = avcodec_receive_packet(codec, packet)) == 0) {
    // The muxer may change the stream's time base when it writes the header. With a 1/90000 base,
    // frame 1 at 1/25 becomes 3600.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // This call takes over the packet's data and leaves the packet blank, so the loop can receive
    // into it again.
    if (av_interleaved_write_frame(o.format, packet) < 0) {
      av_packet_free(&packet);
      return false;
    }
  }
  av_packet_free(&packet);
  return status == AVERROR(EAGAIN) || status == AVERROR_EOF;
}

bool OpenVideo(Output& o, int width, int height) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  o.video_stream = avformat_new_stream(o.format, nullptr);
  o.video = avcodec_alloc_context3(codec);
  if (codec == nullptr || o.video_stream == nullptr || o.video == nullptr) return false;
  o.video->width = width;
  o.video->height = height;
  o.video->time_base = AVRational{1, 25};
  o.video->framerate = AVRational{25, 1};
  o.video->pix_fmt = AV_PIX_FMT_YUV420P;
  o.video->gop_size = 5;
  o.video->bit_rate = 400000;
  if (avcodec_open2(o.video, codec, nullptr) < 0) return false;
  // Only a request to the muxer, which may pick another base; Write rescales for that.
  o.video_stream->time_base = o.video->time_base;
  return avcodec_parameters_from_context(o.video_stream->codecpar, o.video) >= 0;
}

bool OpenAudio(Output& o) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
  o.audio_stream = avformat_new_stream(o.format, nullptr);
  o.audio = avcodec_alloc_context3(codec);
  if (codec == nullptr || o.audio_stream == nullptr || o.audio == nullptr) return false;
  o.audio->sample_rate = 44100;
  o.audio->sample_fmt = AV_SAMPLE_FMT_S16;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_copy(&o.audio->ch_layout, &stereo);
  o.audio->bit_rate = 128000;
  // One tick per sample, which lets WriteAudio use its running sample count as the timestamp.
  o.audio->time_base = AVRational{1, 44100};
  if (avcodec_open2(o.audio, codec, nullptr) < 0) return false;
  o.audio_stream->time_base = o.audio->time_base;
  return avcodec_parameters_from_context(o.audio_stream->codecpar, o.audio) >= 0;
}

bool WriteVideo(Output& o, int frames) {
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = o.video->width;
  frame->height = o.video->height;
  bool ok = av_frame_get_buffer(frame, 0) >= 0;
  for (int i = 0; ok && i < frames; ++i) {
    // The encoder may still hold the previous picture's buffer; this copies it if so, and the
    // drawing below cannot alter a frame in use.
    ok = av_frame_make_writable(frame) >= 0;
    for (int y = 0; ok && y < frame->height; ++y)
      for (int x = 0; x < frame->width; ++x) frame->data[0][y * frame->linesize[0] + x] = (x + y + i * 8) & 0xFF;
    // In 4:2:0 the colour planes have half the width and height. The second one starts at 64,
    // rises by 4 per frame and wraps to 0 at frame 48.
    for (int y = 0; ok && y < frame->height / 2; ++y)
      for (int x = 0; x < frame->width / 2; ++x) {
        frame->data[1][y * frame->linesize[1] + x] = 128;
        frame->data[2][y * frame->linesize[2] + x] = static_cast<std::uint8_t>(64 + i * 4);
      }
    frame->pts = i;
    ok = ok && Write(o, o.video, o.video_stream, frame);
  }
  av_frame_free(&frame);
  return ok && Write(o, o.video, o.video_stream, nullptr);
}

bool WriteAudio(Output& o, double seconds) {
  AVFrame* frame = av_frame_alloc();
  frame->format = o.audio->sample_fmt;
  // Known only once the encoder is open, so OpenAudio has to come first.
  frame->nb_samples = o.audio->frame_size;
  av_channel_layout_copy(&frame->ch_layout, &o.audio->ch_layout);
  frame->sample_rate = o.audio->sample_rate;
  bool ok = av_frame_get_buffer(frame, 0) >= 0;
  std::int64_t sample = 0;
  // Whole frames are written, so the sound may run slightly long: one second is 44100 samples, and
  // at 1152 per frame that takes 39 frames, or 44928 samples.
  while (ok && sample < static_cast<std::int64_t>(seconds * 44100)) {
    ok = av_frame_make_writable(frame) >= 0;
    auto* data = reinterpret_cast<std::int16_t*>(frame->data[0]);
    for (int i = 0; i < frame->nb_samples; ++i) {
      // The phase comes from the running sample index, so the tone continues smoothly across frame
      // borders.
      const auto value = static_cast<std::int16_t>(8000 * std::sin((sample + i) * 2 * M_PI * 440 / 44100));
      data[2 * i] = data[2 * i + 1] = value;
    }
    frame->pts = sample;
    sample += frame->nb_samples;
    ok = ok && Write(o, o.audio, o.audio_stream, frame);
  }
  av_frame_free(&frame);
  return ok && Write(o, o.audio, o.audio_stream, nullptr);
}

}  // namespace

bool EncodeTinyMovie(const std::string& path, int frames, int width, int height, bool with_audio) {
  Output o;
  if (avformat_alloc_output_context2(&o.format, nullptr, "mpeg", path.c_str()) < 0) return false;
  if (!OpenVideo(o, width, height) || (with_audio && !OpenAudio(o))) return false;
  if (avio_open(&o.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
  if (avformat_write_header(o.format, nullptr) < 0) return false;
  if (!WriteVideo(o, frames)) return false;
  // The sound lasts as long as the picture: 50 frames give 2 seconds.
  if (with_audio && !WriteAudio(o, frames / 25.0)) return false;
  return av_write_trailer(o.format) >= 0;
}

}  // namespace vux::platform::testing
