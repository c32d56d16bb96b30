/*
 * Reads a memory-mapped ADTS AAC file by sample position. The file is indexed once by walking its
 * ADTS headers, and FFmpeg then decodes one frame at a time into a single channel of floats.
 * read() turns the position into a frame index, loads that frame if it is not already decoded, and
 * copies from it. After a jump, loading decodes the frame before the target first, because frames
 * overlap. seek() only moves the position.
 */
#include "platform/AacFileReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "platform/AacFileError.h"
#include "platform/FfmpegLog.h"

namespace viruro {

namespace {

struct AdtsHeader {
    std::size_t frameLength = 0; // header included
    int sampleRate = 0;
    int samples = 0;
};

constexpr std::int64_t prerollFrames = 1;

constexpr std::array<int, 13> adtsSampleRates{
    96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

// The ADTS header at the start of `bytes`, or nothing when there is none.
std::optional<AdtsHeader> parseAdtsHeader(std::span<const std::uint8_t> bytes)
{
    // The 0xF6 mask checks the low four sync bits and a zero layer, ignoring the MPEG version bit
    // and the protection bit.
    if (bytes.size() < 7 || bytes[0] != 0xFF || (bytes[1] & 0xF6) != 0xF0) // sync word, layer 0
        return std::nullopt;
    // A protection bit of 0 means a 2-byte CRC follows, making the header 9 bytes instead of 7.
    const bool hasChecksum = (bytes[1] & 0x01) == 0;
    // Indexes 13 to 15 have no rate in the table and are rejected.
    const unsigned rateIndex = (bytes[2] >> 2) & 0x0F;
    if (rateIndex >= adtsSampleRates.size())
        return std::nullopt;
    AdtsHeader header;
    // The 13-bit length spans three bytes. Example: bytes[3]&3 = 0, bytes[4] = 0x2E and
    // bytes[5]>>5 = 4 give 0x2E<<3 | 4 = 372 bytes.
    header.frameLength = (std::size_t(bytes[3] & 0x03) << 11) | (std::size_t(bytes[4]) << 3) | (bytes[5] >> 5);
    header.sampleRate = adtsSampleRates[rateIndex];
    // The two-bit field counts raw blocks minus one, so a field of 0 means 1024 samples.
    header.samples = ((bytes[6] & 0x03) + 1) * 1024;
    // Rejecting a length shorter than its own header also guarantees that index() always advances.
    if (header.frameLength < (hasChecksum ? 9u : 7u))
        return std::nullopt;
    return header;
}

} // namespace

struct AacFileReader::Decoder {
    QFile file;
    std::span<const std::uint8_t> bytes;
    // offsets holds frameCount() + 1 entries, so frame i spans offsets[i] to offsets[i+1].
    std::vector<std::uint64_t> offsets; // where each frame starts, then the end of the last
    int sampleRate = 0;
    int samplesPerFrame = 0;
    std::int64_t position = 0;

    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    std::vector<std::uint8_t> packetBuffer;
    std::vector<float> decoded;         // the samples of frame `decodedIndex`
    std::int64_t decodedIndex = -1;
    // Starting at -1 makes the first load() flush the decoder; for frame 0 there is no preroll.
    std::int64_t nextInStream = -1;     // the frame the decoder can take without a reset

    ~Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }

    std::int64_t frameCount() const { return static_cast<std::int64_t>(offsets.size()) - 1; }

    // Indexing stops at the first bytes that are not a header, at a header whose rate or frame
    // size differs from the first, or at a truncated frame; anything after is ignored. An empty or
    // headerless file throws.
    void index()
    {
        std::size_t offset = 0;
        while (auto header = parseAdtsHeader(bytes.subspan(offset))) {
            if (offsets.empty()) {
                sampleRate = header->sampleRate;
                samplesPerFrame = header->samples;
            } else if (header->sampleRate != sampleRate || header->samples != samplesPerFrame) {
                break;
            }
            // Comparing against the remaining size avoids overflowing offset + frameLength.
            if (header->frameLength > bytes.size() - offset)
                break; // cut short
            offsets.push_back(offset);
            offset += header->frameLength;
        }
        if (offsets.empty())
            throw AacFileError("Not an ADTS AAC file");
        offsets.push_back(offset);
    }

    // Decodes frame `i` into `decoded`; what fails to decode is silence.
    void decodeFrame(std::int64_t i)
    {
        const auto begin = offsets[static_cast<std::size_t>(i)];
        const auto size = static_cast<std::size_t>(offsets[static_cast<std::size_t>(i) + 1] - begin);
        // The decoder may read a little past the end of its input.
        packetBuffer.assign(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        std::memcpy(packetBuffer.data(), bytes.data() + begin, size);
        packet->data = packetBuffer.data();
        packet->size = static_cast<int>(size);

        // decoded always holds exactly samplesPerFrame samples, so read()'s arithmetic holds
        // whatever the decoder returns.
        decoded.assign(static_cast<std::size_t>(samplesPerFrame), 0.0f);
        if (avcodec_send_packet(codec, packet) >= 0) {
            std::size_t filled = 0;
            while (avcodec_receive_frame(codec, frame) >= 0) {
                const auto n = std::min<std::size_t>(static_cast<std::size_t>(frame->nb_samples), decoded.size() - filled);
                const auto* samples = reinterpret_cast<const float*>(frame->extended_data[0]);
                // Only the first channel is kept: plane 0 for planar output, every nb_channels-th
                // value for interleaved. Other formats leave silence, though filled still
                // advances.
                if (frame->format == AV_SAMPLE_FMT_FLTP || frame->format == AV_SAMPLE_FMT_FLT) {
                    const int stride = frame->format == AV_SAMPLE_FMT_FLT ? frame->ch_layout.nb_channels : 1;
                    for (std::size_t k = 0; k < n; ++k)
                        decoded[filled + k] = samples[k * static_cast<std::size_t>(stride)];
                }
                filled += n;
                av_frame_unref(frame);
            }
        }
        // The packet only borrowed packetBuffer's memory, so it is detached before the next use.
        packet->data = nullptr;
        packet->size = 0;
        decodedIndex = i;
        nextInStream = i + 1;
    }

    void load(std::int64_t i)
    {
        // Example: from frame 5 to frame 9, the decoder is flushed and frames 8 and 9 are decoded.
        // Moving from 5 to 6 decodes only 6.
        if (i != nextInStream) {
            // An AAC frame overlaps the one before it: decode that one first after a reset.
            avcodec_flush_buffers(codec);
            for (std::int64_t k = std::max<std::int64_t>(i - prerollFrames, 0); k < i; ++k)
                decodeFrame(k);
        }
        decodeFrame(i);
    }
};

AacFileReader::AacFileReader(const QString& path)
    : decoder_(std::make_unique<Decoder>())
{
    FfmpegLog::showErrorsOnly();
    Decoder& d = *decoder_;
    d.file.setFileName(path);
    if (!d.file.open(QIODevice::ReadOnly))
        throw AacFileError("Couldn't open \"" + path.toStdString() + "\": " + d.file.errorString().toStdString());
    // A zero-length file is not mapped; index() then throws for the empty span.
    if (d.file.size() > 0) {
        const uchar* mapped = d.file.map(0, d.file.size());
        if (mapped == nullptr)
            throw AacFileError("Couldn't read \"" + path.toStdString() + "\": " + d.file.errorString().toStdString());
        // The span stays valid while file stays open, and both live in the same Decoder.
        d.bytes = {mapped, static_cast<std::size_t>(d.file.size())};
    }
    d.index();

    const AVCodec* aac = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (aac == nullptr)
        throw AacFileError("FFmpeg has no AAC decoder");
    d.codec = avcodec_alloc_context3(aac);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (d.codec == nullptr || d.packet == nullptr || d.frame == nullptr)
        throw AacFileError("Couldn't set up the AAC decoder: out of memory");
    // This is only a request; decodeFrame() also accepts interleaved floats.
    d.codec->request_sample_fmt = AV_SAMPLE_FMT_FLTP;
    const int result = avcodec_open2(d.codec, aac, nullptr);
    if (result < 0)
        throw AacFileError::fromCode("Couldn't set up the AAC decoder", result);
}

AacFileReader::~AacFileReader() = default;

int AacFileReader::sampleRate() const
{
    return decoder_->sampleRate;
}

std::int64_t AacFileReader::length() const
{
    // For example, 100 frames of 1024 samples give 102400.
    return decoder_->frameCount() * decoder_->samplesPerFrame;
}

std::int64_t AacFileReader::position() const
{
    return decoder_->position;
}

void AacFileReader::seek(std::int64_t sample)
{
    // Seeking to length() or beyond leaves read() with nothing to return.
    decoder_->position = std::clamp<std::int64_t>(sample, 0, length());
}

std::size_t AacFileReader::read(std::span<float> out)
{
    Decoder& d = *decoder_;
    std::size_t given = 0;
    // Fewer samples than out holds are returned only at the end of the file.
    while (given < out.size() && d.position < length()) {
        const std::int64_t i = d.position / d.samplesPerFrame;
        if (i != d.decodedIndex)
            d.load(i);
        // Example: with 1024 samples per frame, position 2500 is in frame 2 at offset 452, so up
        // to 572 samples come from that frame.
        const auto within = static_cast<std::size_t>(d.position - i * d.samplesPerFrame);
        const auto n = std::min(out.size() - given, d.decoded.size() - within);
        std::copy_n(d.decoded.begin() + static_cast<std::ptrdiff_t>(within), n, out.begin() + static_cast<std::ptrdiff_t>(given));
        given += n;
        d.position += static_cast<std::int64_t>(n);
    }
    return given;
}

} // namespace viruro
