/*
 * Encodes mono float samples into an ADTS AAC file through FFmpeg. The constructor sets up the
 * muxer, the encoder and the file, writes the header and feeds leading silence for the priming
 * span. write() copies samples into one frame of the encoder's frame_size, sends each full frame,
 * writes every packet that is ready and then flushes the file. finish() sends a short last frame,
 * signals the end, drains the encoder, writes the trailer and closes the file. Encoder owns every
 * FFmpeg object, and its destructor releases them whichever step threw.
 */
#include "platform/AacFileWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "platform/AacFileError.h"
#include "platform/FfmpegLog.h"

namespace viruro {

// The writer owns these objects. The constructor fills them in step by step, so a throw can leave
// the later ones still null.
struct AacFileWriter::Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int filled = 0; // samples in `frame` not yet sent to the encoder
    // Presentation time of the next frame, counted in samples. With frames of 1024 samples it is
    // 2048 after two frames.
    std::int64_t nextPts = 0;
    // finish() sets this before its first step, so a finish that threw is not run again and
    // write() drops any further samples.
    bool closed = false;

    ~Encoder()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format != nullptr) {
            // This closes the handle that avio_open made. Freeing the format context does not
            // close it.
            avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    static void check(int result, const char* what)
    {
        if (result < 0)
            throw AacFileError::fromCode(what, result);
    }

    // Writes every packet the encoder has ready (all of them once it was sent the end).
    void drainPackets()
    {
        for (;;) {
            int result = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input. EOF means it was sent the end and has
            // nothing left.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return;
            check(result, "Couldn't encode audio");
            packet->stream_index = stream->index;
            // The muxer may change the stream's time base in avformat_write_header, so packets are
            // rescaled from the codec's time base.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            result = av_write_frame(format, packet);
            // The packet is unreferenced before the check, so a failed write still releases its
            // data.
            av_packet_unref(packet);
            check(result, "Couldn't write audio");
        }
    }

    void sendFrame()
    {
        // A short last frame from finish() carries fewer than frame_size samples. pts moves on by
        // the count actually sent, so timestamps stay contiguous.
        frame->nb_samples = filled;
        frame->pts = nextPts;
        nextPts += filled;
        filled = 0;
        check(avcodec_send_frame(codec, frame), "Couldn't encode audio");
        drainPackets();
    }

    void append(const float* samples, std::size_t count)
    {
        const int frameSize = codec->frame_size;
        while (count > 0) {
            if (filled == 0)
                // The encoder may still hold the last frame's buffer.
                check(av_frame_make_writable(frame), "Couldn't encode audio");
            // Only the room left in the frame is filled. With frameSize 1024, filled 1000 and 100
            // samples given, 24 go in and the frame is sent; the remaining 76 start the next
            // frame.
            const auto n = std::min<std::size_t>(count, static_cast<std::size_t>(frameSize - filled));
            // Mono planar float has a single plane, so data[0] holds the whole frame.
            auto* plane = reinterpret_cast<float*>(frame->data[0]) + filled;
            // Null samples stand for silence; the constructor uses this for the leading lead.
            if (samples != nullptr) {
                std::memcpy(plane, samples, n * sizeof(float));
                samples += n;
            } else {
                std::fill_n(plane, n, 0.0f);
            }
            filled += static_cast<int>(n);
            count -= n;
            if (filled == frameSize)
                sendFrame();
        }
    }

    void flushOutput()
    {
        // Errors from AVIO show up in pb->error rather than in a return value, so the flag is
        // checked after each flush.
        avio_flush(format->pb);
        if (format->pb->error < 0)
            throw AacFileError::fromCode("Couldn't write audio", format->pb->error);
    }
};

AacFileWriter::AacFileWriter(const QString& path, int sampleRate)
    : encoder_(std::make_unique<Encoder>())
{
    FfmpegLog::showErrorsOnly();
    Encoder& e = *encoder_;
    // FFmpeg takes the path as UTF-8 bytes. This array stays alive through both calls that use it.
    const QByteArray name = path.toUtf8();
    Encoder::check(avformat_alloc_output_context2(&e.format, nullptr, "adts", name.constData()),
        "Couldn't set up the audio file");

    const AVCodec* aac = avcodec_find_encoder_by_name("aac");
    if (aac == nullptr)
        throw AacFileError("FFmpeg has no AAC encoder");
    e.codec = avcodec_alloc_context3(aac);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (e.codec == nullptr || e.frame == nullptr || e.packet == nullptr)
        throw AacFileError("Couldn't set up the AAC encoder: out of memory");
    e.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    e.codec->sample_rate = sampleRate;
    e.codec->bit_rate = bitRate;
    // A time base of one tick per sample lets pts count samples directly.
    e.codec->time_base = AVRational{1, sampleRate};
    av_channel_layout_default(&e.codec->ch_layout, 1);
    Encoder::check(avcodec_open2(e.codec, aac, nullptr), "Couldn't set up the AAC encoder");

    e.stream = avformat_new_stream(e.format, nullptr);
    if (e.stream == nullptr)
        throw AacFileError("Couldn't set up the audio file: out of memory");
    // The stream's time base is set before the header is written, because the muxer reads it
    // there.
    e.stream->time_base = e.codec->time_base;
    Encoder::check(avcodec_parameters_from_context(e.stream->codecpar, e.codec), "Couldn't set up the audio file");
    Encoder::check(avio_open(&e.format->pb, name.constData(), AVIO_FLAG_WRITE), "Couldn't create the audio file");
    Encoder::check(avformat_write_header(e.format, nullptr), "Couldn't write the audio file");

    e.frame->format = e.codec->sample_fmt;
    e.frame->sample_rate = sampleRate;
    // nb_samples must be set before av_frame_get_buffer, which sizes the buffer from it.
    e.frame->nb_samples = e.codec->frame_size;
    Encoder::check(av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout), "Couldn't set up the AAC encoder");
    Encoder::check(av_frame_get_buffer(e.frame, 0), "Couldn't set up the AAC encoder");

    // The encoder delays its input by `initial_padding`; silence makes up the rest.
    const int lead = std::max(primingSamples - e.codec->initial_padding, 0);
    // For example, with initial_padding 1024 the lead is 1088 silent samples, and the encoder's
    // own delay brings the total to 2112.
    e.append(nullptr, static_cast<std::size_t>(lead));
    e.flushOutput();
}

AacFileWriter::~AacFileWriter()
{
    try {
        // Errors from here cannot leave a destructor, so they are swallowed.
        finish();
    } catch (const AacFileError&) {
        // The owner that wanted to know called finish() itself.
    }
}

int AacFileWriter::sampleRate() const
{
    return encoder_->codec->sample_rate;
}

void AacFileWriter::write(std::span<const float> samples)
{
    Encoder& e = *encoder_;
    // Samples that come after finish(), and empty spans, are dropped.
    if (e.closed || samples.empty())
        return;
    e.append(samples.data(), samples.size());
    e.flushOutput();
}

void AacFileWriter::finish()
{
    Encoder& e = *encoder_;
    if (e.closed)
        return;
    e.closed = true;
    if (e.filled > 0)
        e.sendFrame(); // the encoder takes a short last frame
    // A null frame tells the encoder that input has ended, so it hands over the frames it held
    // back.
    Encoder::check(avcodec_send_frame(e.codec, nullptr), "Couldn't encode audio");
    e.drainPackets();
    Encoder::check(av_write_trailer(e.format), "Couldn't write audio");
    e.flushOutput();
    // Closing here lets a failed close reach the caller of finish().
    Encoder::check(avio_closep(&e.format->pb), "Couldn't close the audio file");
}

} // namespace viruro
