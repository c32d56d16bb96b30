/*
 * Encodes and decodes OSC 1.0 messages: an address string, a type-tag string starting with a
 * comma, then the payloads, big-endian and padded to four bytes. encoded writes only the six
 * argument kinds, but decode also accepts the wider tags, h and t (low 32 bits kept as int32), d
 * (rounded to float), S (as a string) and I (as null). OSCReader checks bounds on every read, and
 * decode rejects the whole message when any read or tag fails. Bytes after the last tagged
 * argument are ignored.
 */
#include "qlab/OSCMessage.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <utf8cpp/utf8.h>

namespace viruro {

namespace {

void appendBigEndian(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// The text, at least one NUL, and NULs up to a multiple of four bytes in all.
void appendOSCString(Bytes& out, std::string_view text)
{
    // This relies on out already ending on a multiple of four: "/go" takes 3+1 = 4 bytes, and
    // "/cue" takes 5, padded to 8.
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    while (out.size() % 4 != 0)
        out.push_back(0);
}

std::string repairedUtf8(const std::uint8_t* begin, const std::uint8_t* end)
{
    const char* first = reinterpret_cast<const char*>(begin);
    const char* last = reinterpret_cast<const char*>(end);
    // Valid text is copied as is; otherwise utf8cpp replaces each invalid sequence with its
    // replacement character.
    if (utf8::find_invalid(first, last) == last)
        return std::string(first, last);
    std::string repaired;
    utf8::replace_invalid(first, last, std::back_inserter(repaired));
    return repaired;
}

// IEEE rounding of a double to the nearest float, without the undefined behaviour of a
// plain conversion beyond the float range.
float nearestFloat(double value)
{
    constexpr double floatMax = std::numeric_limits<float>::max();
    // Halfway between the largest float and the next power of two rounds to infinity.
    constexpr double infinityThreshold = floatMax + 0x1p103;
    if (std::isfinite(value) && std::fabs(value) > floatMax) {
        float magnitude = std::fabs(value) >= infinityThreshold ? std::numeric_limits<float>::infinity()
                                                                : std::numeric_limits<float>::max();
        return std::signbit(value) ? -magnitude : magnitude;
    }
    // Infinities and NaN pass through here, since converting them is defined.
    return static_cast<float>(value);
}

// Reads a message front to back. Every read checks what remains first; a string's padding
// may carry the position past the end, which the next read then refuses.
class OSCReader {
public:
    explicit OSCReader(ByteView bytes) : bytes_(bytes) {}

    // index_ may be past the end after padding, so >= is needed here and remaining() must not
    // subtract.
    bool isAtEnd() const { return index_ >= bytes_.size(); }

    std::optional<std::string> readString()
    {
        if (isAtEnd())
            return std::nullopt;
        const std::uint8_t* begin = bytes_.data() + index_;
        const void* nul = std::memchr(begin, 0, remaining());
        if (nul == nullptr)
            return std::nullopt;
        const auto* terminator = static_cast<const std::uint8_t*>(nul);
        std::size_t nulIndex = static_cast<std::size_t>(terminator - bytes_.data());
        // Moves to the next multiple of four after the NUL: a NUL at 3 gives 4, and a NUL at 4
        // gives 8. The padding bytes are not checked.
        index_ = (nulIndex + 4) & ~std::size_t(3);
        return repairedUtf8(begin, terminator);
    }

    // A big-endian unsigned integer of sizeof(T) bytes.
    template <class T> std::optional<T> readBigEndian()
    {
        if (remaining() < sizeof(T))
            return std::nullopt;
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value = static_cast<T>((value << 8) | bytes_[index_++]);
        return value;
    }

    std::optional<std::uint32_t> readUInt32() { return readBigEndian<std::uint32_t>(); }
    std::optional<std::uint64_t> readUInt64() { return readBigEndian<std::uint64_t>(); }

    std::optional<Bytes> readBlob()
    {
        auto count = readUInt32();
        // The count is checked against what remains, so the copy below stays inside the buffer;
        // only the padding skip may run past the end.
        if (!count || *count > remaining())
            return std::nullopt;
        auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(index_);
        Bytes blob(begin, begin + static_cast<std::ptrdiff_t>(*count));
        index_ += (static_cast<std::size_t>(*count) + 3) & ~std::size_t(3);
        return blob;
    }

private:
    std::size_t remaining() const { return isAtEnd() ? 0 : bytes_.size() - index_; }

    ByteView bytes_;
    std::size_t index_ = 0;
};

std::optional<OSCArgument> readArgument(OSCReader& reader, char tag)
{
    switch (tag) {
    case 'i':
        if (auto value = reader.readUInt32())
            return OSCArgument::int32(static_cast<std::int32_t>(*value));
        return std::nullopt;
    case 'f':
        if (auto value = reader.readUInt32())
            return OSCArgument::float32(std::bit_cast<float>(*value));
        return std::nullopt;
    case 's':
    case 'S':
        if (auto value = reader.readString())
            return OSCArgument::string(std::move(*value));
        return std::nullopt;
    case 'b':
        if (auto value = reader.readBlob())
            return OSCArgument::blob(std::move(*value));
        return std::nullopt;
    case 'h':
    case 't':
        // Only the low 32 bits are kept.
        if (auto value = reader.readUInt64())
            return OSCArgument::int32(static_cast<std::int32_t>(static_cast<std::uint32_t>(*value)));
        return std::nullopt;
    case 'd':
        if (auto value = reader.readUInt64())
            return OSCArgument::float32(nearestFloat(std::bit_cast<double>(*value)));
        return std::nullopt;
    case 'T':
        return OSCArgument::boolean(true);
    case 'F':
        return OSCArgument::boolean(false);
    case 'N':
    case 'I':
        return OSCArgument::null();
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<Bytes> OSCMessage::encoded() const
{
    Bytes out;
    appendOSCString(out, address);
    // T, F and N add a tag but no payload, so the loop below writes nothing for them.
    std::string tags = ",";
    for (const OSCArgument& argument : arguments)
        tags += argument.typeTag();
    appendOSCString(out, tags);

    for (const OSCArgument& argument : arguments) {
        if (const auto* value = argument.int32Value()) {
            appendBigEndian(out, static_cast<std::uint32_t>(*value));
        } else if (const auto* value = argument.float32Value()) {
            appendBigEndian(out, std::bit_cast<std::uint32_t>(*value));
        } else if (const auto* value = argument.stringPayload()) {
            appendOSCString(out, *value);
        } else if (const auto* value = argument.blobValue()) {
            if (value->size() > std::numeric_limits<std::uint32_t>::max())
                return std::nullopt;
            appendBigEndian(out, static_cast<std::uint32_t>(value->size()));
            out.insert(out.end(), value->begin(), value->end());
            // Pads the blob to four bytes: 5 bytes get 3 zeros, and 8 get none.
            out.resize(out.size() + (4 - value->size() % 4) % 4, 0);
        }
    }
    return out;
}

std::optional<OSCMessage> OSCMessage::decode(ByteView bytes)
{
    OSCReader reader(bytes);
    auto address = reader.readString();
    // An address must start with '/', so a bundle, whose first string is "#bundle", is rejected.
    if (!address || !address->starts_with('/'))
        return std::nullopt;

    OSCMessage message{std::move(*address), {}};
    // A message may omit its type-tag string altogether.
    if (reader.isAtEnd())
        return message;

    auto tags = reader.readString();
    if (!tags || !tags->starts_with(','))
        return std::nullopt;
    // Tag 0 is the comma; each later tag reads one argument in order, and an unknown tag fails the
    // whole message.
    for (std::size_t i = 1; i < tags->size(); ++i) {
        auto argument = readArgument(reader, (*tags)[i]);
        if (!argument)
            return std::nullopt;
        message.arguments.push_back(std::move(*argument));
    }
    return message;
}

} // namespace viruro
