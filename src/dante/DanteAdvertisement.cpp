/*
 * Trims Unicode spaces from both ends of UTF-8 text, decoding one sequence at a time. It also
 * picks a device's model, manufacturer and versions from a TXT record, each from the first key
 * whose trimmed value is not blank.
 */
#include "dante/DanteAdvertisement.h"

#include <initializer_list>

namespace viruro::DanteAdvertisement {

namespace {

// Tab and the Unicode space separators (general category Zs).
bool isSpace(char32_t c)
{
    return c == U'\t' || c == U' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point of the well-formed sequence text[pos, pos + length), or U+FFFD.
char32_t decode(std::string_view text, std::size_t pos, std::size_t length)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    // A lone byte of 0x80 or more, such as a stray continuation byte, is not a character.
    if (length == 1)
        return byte(0) < 0x80 ? char32_t(byte(0)) : U'\uFFFD';
    // Keeps the lead byte's bits below its length marker, then adds six bits per continuation
    // byte. Example: C2 A0 gives 0x02, then (0x02 << 6) | 0x20 = 0xA0.
    char32_t c = byte(0) & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(byte(i)))
            return U'\uFFFD';
        c = (c << 6) | (byte(i) & 0x3F);
    }
    return c;
}

std::size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

std::optional<std::string> firstFilled(const TxtRecord& txt, std::initializer_list<std::string_view> keys)
{
    for (auto key : keys) {
        auto it = txt.find(key);
        if (it == txt.end())
            continue;
        // A missing key, or one whose value is blank after trimming, passes to the next key; the
        // value returned is the trimmed copy.
        auto value = trimmedSpaces(it->second);
        if (!value.empty())
            return std::string(value);
    }
    return std::nullopt;
}

} // namespace

std::string_view trimmedSpaces(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = sequenceLength(static_cast<unsigned char>(text[begin]));
        // Stops at a sequence that runs past the end or at the first non-space; a malformed
        // sequence decodes to U+FFFD and so also stops.
        if (begin + length > text.size() || !isSpace(decode(text, begin, length)))
            break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back over continuation bytes to the start of the last sequence.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && isContinuation(static_cast<unsigned char>(text[start])))
            --start;
        // A tail whose lead byte does not claim exactly the bytes stepped over is kept, as is a
        // last character that is not a space.
        if (start + sequenceLength(static_cast<unsigned char>(text[start])) != end
            || !isSpace(decode(text, start, end - start)))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

Details details(const TxtRecord& txt)
{
    return {
        firstFilled(txt, {"model", "model_id"}),
        firstFilled(txt, {"mf", "manufacturer"}),
        firstFilled(txt, {"router_vers", "server_vers", "arcp_vers"}),
    };
}

} // namespace viruro::DanteAdvertisement
