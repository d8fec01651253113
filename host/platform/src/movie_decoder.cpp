/*
 * Decodes an MPEG movie with FFmpeg against a clock that moves only when Decode is called. Decode
 * hands over the held frame if due, then ReadPackets reads on until one future frame is held and
 * enough sound is decoded. Video goes through FeedVideo and ReceiveVideo to DeliverFrame, sound
 * through ReceiveAudio and QueueAudio to DeliverAudio, and both callbacks run on the caller's
 * thread inside Decode. Callbacks are set after opening, and Close releases everything.
 */
#include "platform/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "base/os.h"

namespace vux::platform::movie {

namespace {

constexpr std::int64_t kProbeBytes = 5120000;
constexpr int kIoBuffer = 32768;
// A broken stream may hold packets that never give a frame; this bounds the
// reading of one step so it always ends.
constexpr int kPacketsPerStep = 4096;

// Refers to the caller's bytes without copying them, so they must outlive the decoder. position
// never exceeds size, which keeps the subtraction in ReadMemory from wrapping.
struct MemorySource {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
};

int ReadMemory(void* opaque, std::uint8_t* buffer, int size) {
  auto* source = static_cast<MemorySource*>(opaque);
  const std::size_t left = source->size - source->position;
  // FFmpeg expects this code at the end, not a count of 0. With 100 bytes left a request for 32768
  // returns 100, and the next one ends here.
  if (left == 0) return AVERROR_EOF;
  const std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(size));
  std::memcpy(buffer, source->bytes + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

std::int64_t SeekMemory(void* opaque, std::int64_t offset, int whence) {
  auto* source = static_cast<MemorySource*>(opaque);
  // A question about the size, not a move: position must stay as it is.
  if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(source->size);
  std::int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<std::int64_t>(source->position); break;
    case SEEK_END: base = static_cast<std::int64_t>(source->size); break;
    default: return -1;
  }
  const std::int64_t target = base + offset;
  // A target equal to size is valid; the next read then reports the end.
  if (target < 0 || target > static_cast<std::int64_t>(source->size)) return -1;
  source->position = static_cast<std::size_t>(target);
  return target;
}

bool VideoCodecAllowed(AVCodecID id) { return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO; }
bool AudioCodecAllowed(AVCodecID id) {
  return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3;
}

struct PendingAudio {
  double time = 0;
  std::vector<float> samples;  // interleaved stereo
};

}  // namespace

struct Decoder {
  MemorySource memory;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  int video_index = -1;
  int audio_index = -1;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  int swr_format = -1;  // the sample layout the resampler was made for
  int swr_rate = 0;
  int swr_channels = 0;
  AVFrame* frame = nullptr;
  AVFrame* converted = nullptr;
  AVPacket* packet = nullptr;
  Info info;
  // Movie time in seconds, counted from 0. Stream time stamps are brought to the same scale by
  // taking off start.
  double clock = 0;
  double start = 0;  // the stream's first time stamp
  bool audio_on = false;
  // How many seconds ahead of the clock sound is handed over.
  double lead = 0;
  VideoCallback video_callback = nullptr;
  void* video_user = nullptr;
  AudioCallback audio_callback = nullptr;
  void* audio_user = nullptr;
  // At most one frame is held. While it waits, video packets pile up undecoded in video_packets,
  // which keeps memory to small compressed data.
  AVFrame* held = nullptr;  // a decoded frame not yet due
  double held_time = 0;
  bool has_held = false;
  std::deque<PendingAudio> audio_queue;
  std::deque<AVPacket*> video_packets;  // read while a decoded frame waits
  // End time of the last queued sound. It tells AudioWanted when to read more and dates a frame
  // that has no time stamp.
  double audio_decoded_until = 0;
  // The end comes in stages: no more packets to read, then each codec emptied of the frames it
  // still kept back.
  bool input_ended = false;
  bool video_drained = false;
  bool audio_drained = false;
};

namespace {

// With a time base of 1/90000 and start 0.5, pts 135000 gives 1.0. A missing stamp gives -1, which
// ReceiveVideo treats as due at once and QueueAudio replaces.
double Seconds(const Decoder& d, const AVStream* stream, std::int64_t pts) {
  if (pts == AV_NOPTS_VALUE) return -1;
  return pts * av_q2d(stream->time_base) - d.start;
}

AVCodecContext* OpenCodec(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) return nullptr;
  if (avcodec_parameters_to_context(context, stream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0) {
    avcodec_free_context(&context);
    return nullptr;
  }
  return context;
}

// Uses the first allowed stream of each kind and fills info. Video is required; sound that cannot
// be opened only makes the movie silent.
bool FindStreams(Decoder& d) {
  for (unsigned i = 0; i < d.format->nb_streams; ++i) {
    const AVCodecParameters* par = d.format->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && VideoCodecAllowed(par->codec_id)) {
      ++d.info.video_streams;
      if (d.video_index < 0) d.video_index = static_cast<int>(i);
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && AudioCodecAllowed(par->codec_id)) {
      ++d.info.audio_streams;
      if (d.audio_index < 0) d.audio_index = static_cast<int>(i);
    }
  }
  if (d.video_index < 0) return false;
  const AVStream* vs = d.format->streams[d.video_index];
  d.video = OpenCodec(vs);
  if (d.video == nullptr || d.video->width <= 0 || d.video->height <= 0) return false;
  // Bounds the picture size, and with it the buffers that a damaged header could ask for.
  if (d.video->width > 4096 || d.video->height > 4096) return false;
  d.info.width = d.video->width;
  d.info.height = d.video->height;
  const AVRational rate = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
  d.info.frame_rate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
  if (d.format->duration > 0) d.info.duration = d.format->duration / static_cast<double>(AV_TIME_BASE);
  if (d.format->start_time != AV_NOPTS_VALUE) d.start = d.format->start_time / static_cast<double>(AV_TIME_BASE);
  if (d.audio_index >= 0) {
    d.audio = OpenCodec(d.format->streams[d.audio_index]);
    if (d.audio == nullptr || d.audio->sample_rate <= 0 || d.audio->ch_layout.nb_channels <= 0) {
      // Also sets d.audio to null, which the rest of the code reads as no sound.
      avcodec_free_context(&d.audio);
      d.audio_index = -1;
      d.info.audio_streams = 0;
    } else {
      d.info.sample_rate = d.audio->sample_rate;
    }
  }
  return true;
}

// Returns d on success, else null with d partly filled; OpenOrClose then has Close release it. A
// null path means reading from d->memory.
Decoder* Open(Decoder* d, const char* path) {
  // The movie's own log lines say what matters; FFmpeg's would flood stderr
  // for a damaged file.
  av_log_set_level(AV_LOG_QUIET);
  d->format = avformat_alloc_context();
  if (d->format == nullptr) return nullptr;
  d->format->probesize = kProbeBytes;
  if (path == nullptr) {
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBuffer));
    d->io = avio_alloc_context(buffer, kIoBuffer, 0, &d->memory, ReadMemory, nullptr, SeekMemory);
    if (d->io == nullptr) {
      av_free(buffer);
      return nullptr;
    }
    d->format->pb = d->io;
    // Marks io as ours, so closing the format context leaves it for Close to free.
    d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  AVDictionary* options = nullptr;
  // These lists keep FFmpeg to the MPEG container, the few codecs named and, for a path, plain
  // files, whatever the content claims to be.
  av_dict_set(&options, "format_whitelist", "mpeg", 0);
  av_dict_set(&options, "codec_whitelist", "mpeg1video,mpeg2video,mp1,mp2,mp3", 0);
  if (path != nullptr) av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = avformat_open_input(&d->format, path != nullptr ? path : "", av_find_input_format("mpeg"),
                                         &options);
  av_dict_free(&options);
  if (opened < 0) return nullptr;  // the context is freed by the failed open
  if (avformat_find_stream_info(d->format, nullptr) < 0 || !FindStreams(*d)) return nullptr;
  d->frame = av_frame_alloc();
  d->converted = av_frame_alloc();
  d->held = av_frame_alloc();
  d->packet = av_packet_alloc();
  if (d->frame == nullptr || d->converted == nullptr || d->held == nullptr || d->packet == nullptr) return nullptr;
  return d;
}

Decoder* OpenOrClose(Decoder* d, const char* path) {
  if (Open(d, path) == d) return d;
  Close(d);
  return nullptr;
}

// Hands out planar 4:2:0 at the size given in info, because the receiver sized its texture from
// that once. Matching frames go out directly; others are converted first, and a failed conversion
// drops the frame.
void DeliverFrame(Decoder& d, AVFrame* frame) {
  if (d.video_callback == nullptr) return;
  if (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P) {
    if (frame->width == d.info.width && frame->height == d.info.height) {
      d.video_callback(d.video_user, frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1],
                       frame->data[2], frame->linesize[2]);
      return;
    }
  }
  // Reuses the scaler while size and format stay the same and makes a new one when they change.
  d.sws = sws_getCachedContext(d.sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                               d.info.width, d.info.height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
  if (d.sws == nullptr) return;
  // The target buffer is allocated on first use and kept for later frames.
  if (d.converted->data[0] == nullptr) {
    d.converted->format = AV_PIX_FMT_YUV420P;
    d.converted->width = d.info.width;
    d.converted->height = d.info.height;
    if (av_frame_get_buffer(d.converted, 0) < 0) return;
  }
  sws_scale(d.sws, frame->data, frame->linesize, 0, frame->height, d.converted->data, d.converted->linesize);
  d.video_callback(d.video_user, d.converted->data[0], d.converted->linesize[0], d.converted->data[1],
                   d.converted->linesize[1], d.converted->data[2], d.converted->linesize[2]);
}

void QueueAudio(Decoder& d, AVFrame* frame) {
  if (!d.audio_on || frame->nb_samples <= 0 || frame->sample_rate <= 0) return;
  // The resampler is made from the first frame that arrives. If that fails, audio_on is cleared so
  // that neither AudioWanted nor HasEnded waits for sound.
  if (d.swr == nullptr) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&d.swr, &stereo, AV_SAMPLE_FMT_FLT, d.info.sample_rate, &frame->ch_layout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
        swr_init(d.swr) < 0) {
      swr_free(&d.swr);
      d.audio_on = false;
      return;
    }
    d.swr_format = frame->format;
    d.swr_rate = frame->sample_rate;
    d.swr_channels = frame->ch_layout.nb_channels;
  }
  // A damaged stream may change its layout midway; such frames are dropped.
  if (frame->format != d.swr_format || frame->sample_rate != d.swr_rate ||
      frame->ch_layout.nb_channels != d.swr_channels)
    return;
  // An upper bound that may count samples the resampler still keeps; the vector is cut to the real
  // number after converting. Two floats per sample frame, as the output is stereo.
  const int capacity = swr_get_out_samples(d.swr, frame->nb_samples);
  if (capacity <= 0) return;
  PendingAudio pending;
  pending.samples.resize(static_cast<std::size_t>(capacity) * 2);
  auto* out = reinterpret_cast<std::uint8_t*>(pending.samples.data());
  const int produced =
      swr_convert(d.swr, &out, capacity, const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
  if (produced <= 0) return;
  pending.samples.resize(static_cast<std::size_t>(produced) * 2);
  const double t = Seconds(d, d.format->streams[d.audio_index], frame->best_effort_timestamp);
  // Without a stamp the sound follows on from the previous piece. 1152 sample frames at 44100 Hz
  // move the end on by about 0.026 s.
  pending.time = t >= 0 ? t : d.audio_decoded_until;
  d.audio_decoded_until = pending.time + static_cast<double>(produced) / d.info.sample_rate;
  d.audio_queue.push_back(std::move(pending));
}

// Delivers every decoded frame that is due and holds the first one that is not. It then stops,
// leaving further frames inside the codec until the held one has been shown.
void ReceiveVideo(Decoder& d) {
  while (!d.has_held && avcodec_receive_frame(d.video, d.frame) == 0) {
    const double t = Seconds(d, d.format->streams[d.video_index], d.frame->best_effort_timestamp);
    if (t <= d.clock) {
      DeliverFrame(d, d.frame);
      av_frame_unref(d.frame);
      continue;
    }
    // av_frame_move_ref overwrites its target without releasing it, so held is emptied first.
    av_frame_unref(d.held);
    av_frame_move_ref(d.held, d.frame);
    d.held_time = t;
    d.has_held = true;
  }
}

// Hands waiting packets to the video decoder while it takes them.
void FeedVideo(Decoder& d) {
  while (!d.has_held && !d.video_packets.empty()) {
    int status = avcodec_send_packet(d.video, d.video_packets.front());
    // The codec takes no packet until its finished frames are fetched. If a frame ends up held,
    // the packet stays at the front for a later step.
    if (status == AVERROR(EAGAIN)) {
      ReceiveVideo(d);
      if (d.has_held) return;
      status = avcodec_send_packet(d.video, d.video_packets.front());
      if (status == AVERROR(EAGAIN)) return;
    }
    // Every status other than EAGAIN drops the packet, so a damaged one cannot block those behind
    // it.
    av_packet_free(&d.video_packets.front());
    d.video_packets.pop_front();
    ReceiveVideo(d);
  }
}

void ReceiveAudio(Decoder& d) {
  while (avcodec_receive_frame(d.audio, d.frame) == 0) {
    QueueAudio(d, d.frame);
    av_frame_unref(d.frame);
  }
}

void DeliverAudio(Decoder& d) {
  // With the clock at 2.0 and a lead of 0.1, pieces starting at 2.1 or earlier go out. The
  // callback gets sample frames, so 2304 floats are passed as 1152.
  while (!d.audio_queue.empty() && d.audio_queue.front().time <= d.clock + d.lead) {
    const PendingAudio& front = d.audio_queue.front();
    if (d.audio_callback != nullptr)
      d.audio_callback(d.audio_user, front.samples.data(), static_cast<int>(front.samples.size() / 2));
    d.audio_queue.pop_front();
  }
}

// True until one future frame is held, or until the codec has nothing left.
bool VideoWanted(const Decoder& d) { return !d.has_held && !d.video_drained; }
bool AudioWanted(const Decoder& d) {
  return d.audio_on && !d.audio_drained && d.audio_decoded_until <= d.clock + d.lead;
}

void DrainAtEnd(Decoder& d) {
  FeedVideo(d);
  // The null packet that starts draining may be sent only after all waiting packets, since the
  // codec takes no more after it. If a frame becomes held, draining goes on in a later step.
  if (!d.video_drained && d.video_packets.empty() && !d.has_held) {
    avcodec_send_packet(d.video, nullptr);
    ReceiveVideo(d);
    if (!d.has_held) d.video_drained = true;
  }
  if (!d.audio_drained) {
    // Sound is drained in one go, because audio_queue can take any number of pieces.
    if (d.audio != nullptr) {
      avcodec_send_packet(d.audio, nullptr);
      ReceiveAudio(d);
    }
    d.audio_drained = true;
  }
}

// Goes on while either side is short. When only sound is wanted, the video packets met on the way
// are just stored, as FeedVideo does nothing while a frame is held.
void ReadPackets(Decoder& d) {
  for (int read = 0; read < kPacketsPerStep && (VideoWanted(d) || AudioWanted(d)); ++read) {
    if (d.input_ended) {
      DrainAtEnd(d);
      return;
    }
    if (av_read_frame(d.format, d.packet) < 0) {
      // A read error counts as the end too, so a broken file finishes instead of being retried.
      d.input_ended = true;
      continue;
    }
    if (d.packet->stream_index == d.video_index) {
      // The clone holds its own reference, so the shared packet can be released below. A failed
      // clone loses just that packet.
      d.video_packets.push_back(av_packet_clone(d.packet));
      if (d.video_packets.back() == nullptr) d.video_packets.pop_back();
      FeedVideo(d);
    } else if (d.packet->stream_index == d.audio_index && d.audio != nullptr) {
      avcodec_send_packet(d.audio, d.packet);
      // Empties the codec after each packet, so the next send is not refused for waiting output.
      ReceiveAudio(d);
    }
    av_packet_unref(d.packet);
  }
}

}  // namespace

Decoder* OpenFile(const char* path) {
  // FFmpeg would wait on a FIFO and read a device without end.
  std::string error;
  if (path == nullptr || !os::CheckRegularFile(path, os::kStreamLimit, error)) return nullptr;
  return OpenOrClose(new Decoder, path);
}

// The bytes are not copied and must stay valid until Close.
Decoder* OpenMemory(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size == 0) return nullptr;
  auto* d = new Decoder;
  d->memory = MemorySource{bytes, size, 0};
  return OpenOrClose(d, nullptr);
}

// Accepts null and half-opened decoders, as the FFmpeg calls used here ignore null members. The
// format context goes before io, which it may use until then.
void Close(Decoder* d) {
  if (d == nullptr) return;
  for (AVPacket*& packet : d->video_packets) av_packet_free(&packet);
  av_packet_free(&d->packet);
  av_frame_free(&d->frame);
  av_frame_free(&d->converted);
  av_frame_free(&d->held);
  avcodec_free_context(&d->video);
  avcodec_free_context(&d->audio);
  sws_freeContext(d->sws);
  swr_free(&d->swr);
  if (d->format != nullptr) avformat_close_input(&d->format);
  if (d->io != nullptr) {
    // Freed through io, not through the pointer allocated in Open, because FFmpeg may have
    // replaced the buffer meanwhile.
    av_freep(&d->io->buffer);
    avio_context_free(&d->io);
  }
  delete d;
}

Info GetInfo(const Decoder* d) { return d != nullptr ? d->info : Info{}; }

void SetVideoCallback(Decoder* d, VideoCallback callback, void* user) {
  d->video_callback = callback;
  d->video_user = user;
}

// Does nothing when the movie has no usable sound. Until it is called, decoded sound is thrown
// away. A negative or non-finite lead becomes 0.
void EnableAudio(Decoder* d, AudioCallback callback, void* user, double lead_seconds) {
  if (d->audio == nullptr) return;
  d->audio_on = true;
  d->audio_callback = callback;
  d->audio_user = user;
  d->lead = std::isfinite(lead_seconds) && lead_seconds > 0 ? lead_seconds : 0;
}

void Decode(Decoder* d, double seconds) {
  if (d == nullptr) return;
  // A step of 0 or a non-finite one leaves the clock alone, yet what is due at the current time is
  // still read and delivered. This fills the sound queue before an audio clock can start to move.
  if (std::isfinite(seconds) && seconds > 0) d->clock += seconds;
  if (d->has_held && d->held_time <= d->clock) {
    DeliverFrame(*d, d->held);
    av_frame_unref(d->held);
    d->has_held = false;
    // Frames still inside the codec come before the stored packets, which keeps the pictures in
    // order.
    ReceiveVideo(*d);
    FeedVideo(*d);
  }
  ReadPackets(*d);
  DeliverAudio(*d);
}

// True once the last picture and the last queued sound were handed over. audio_drained needs no
// test, as DrainAtEnd sets it no later than video_drained. A null decoder counts as ended.
bool HasEnded(const Decoder* d) {
  if (d == nullptr) return true;
  return d->input_ended && d->video_drained && !d->has_held && d->video_packets.empty() && (d->audio_queue.empty() || !d->audio_on);
}

}  // namespace vux::platform::movie
