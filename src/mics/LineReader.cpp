#include "mics/LineReader.h"

namespace viruro {

LineReader::LineReader(std::size_t lineLimit) : lineLimit_(lineLimit) {}

std::size_t LineReader::room() const
{
    if (overflowed_ || finished_)
        return 0;
    return lineLimit_ + 1 - buffered();
}

std::size_t LineReader::append(std::string_view bytes)
{
    bytes = bytes.substr(0, room());
    if (bytes.empty())
        return 0;
    // The lines given out go before the buffer would outgrow one line, and once they take
    // at least as much as what is left: either way each byte is moved at most once.
    const std::size_t capacity = lineLimit_ + 1;
    if (lineStart_ > 0 && (lineStart_ >= buffered() || buffer_.size() + bytes.size() > capacity)) {
        buffer_.erase(0, lineStart_);
        scanned_ -= lineStart_;
        lineStart_ = 0;
    }
    buffer_.append(bytes);
    return bytes.size();
}

void LineReader::finish()
{
    finished_ = true;
}

std::optional<std::string_view> LineReader::next()
{
    if (overflowed_)
        return std::nullopt;
    if (skipLineFeed_ && lineStart_ < buffer_.size()) {
        skipLineFeed_ = false;
        if (buffer_[lineStart_] == '\n')
            ++lineStart_;
        scanned_ = lineStart_;
    }
    const char* const data = buffer_.data();
    std::size_t end = scanned_;
    while (end < buffer_.size() && data[end] != '\n' && data[end] != '\r')
        ++end;
    scanned_ = end;
    if (end - lineStart_ > lineLimit_) {
        overflowed_ = true;
        return std::nullopt;
    }
    const std::string_view line(data + lineStart_, end - lineStart_);
    if (end == buffer_.size()) {
        // The stream's last line may end without a line ending.
        if (!finished_ || line.empty())
            return std::nullopt;
        lineStart_ = scanned_ = end;
        return line;
    }
    skipLineFeed_ = data[end] == '\r';
    lineStart_ = scanned_ = end + 1;
    return line;
}

} // namespace viruro
