#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace viruro {

// Splits a byte stream into lines as server-sent events end them: at a line feed, a carriage
// return, or both (the ending is not part of the line). It never holds more than one line's
// limit of bytes plus one: the caller appends what there is room() for, takes the lines
// out, and appends more once there is room again, so a peer that streams faster than
// the lines are taken waits in its own buffers instead of in ours. Each byte is looked at
// once, however the stream is cut into pieces. No input or output; any thread.
class LineReader {
public:
    explicit LineReader(std::size_t lineLimit);

    // How many bytes append() takes now.
    std::size_t room() const;
    // Takes as much of `bytes` as there is room for; returns how much that was.
    std::size_t append(std::string_view bytes);
    // The stream has ended: a last line without an ending counts as a line.
    void finish();

    // The next whole line, or nothing while the bytes held end inside one. The view is valid
    // until the next call of any member.
    std::optional<std::string_view> next();
    bool finished() const { return finished_; }
    // A line grew past the limit: nothing more comes out.
    bool overflowed() const { return overflowed_; }
    // The bytes held that no line has given out yet.
    std::size_t buffered() const { return buffer_.size() - lineStart_; }

private:
    std::size_t lineLimit_;
    std::string buffer_;
    // Where the line not yet given out begins, and how far its ending was looked for.
    std::size_t lineStart_ = 0;
    std::size_t scanned_ = 0;
    // The last line ended at a carriage return: a line feed right after it belongs to it.
    bool skipLineFeed_ = false;
    bool finished_ = false;
    bool overflowed_ = false;
};

} // namespace viruro
