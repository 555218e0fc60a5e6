#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <istream>
#include <string_view>
#include <vector>

// Hands every line of `in` to `onLine` as a view without its line feed, as
// std::getline would split the text: a last line without a line feed still
// counts, and nothing after a final line feed does. The stream is read in
// 1 MB blocks split in place, so the cost is one pass over the bytes; a line
// longer than the block makes the block grow. The views refer into the
// block, so `beforeMove()` runs before its bytes move, and again at the end.
// `onLine` returns false to stop; the result is false then. A failed read
// throws the stream's exception. `head` holds bytes already taken from the
// start of the stream, which come first.
template <typename OnLine, typename BeforeMove>
bool forEachLine(std::istream& in, std::string_view head, OnLine onLine, BeforeMove beforeMove)
{
    in.exceptions(std::ios::badbit);
    std::vector<char> block(std::max(std::size_t(1) << 20, head.size()));
    if (!head.empty())
        std::memcpy(block.data(), head.data(), head.size());
    std::size_t kept = head.size();  // the start of a line whose end is not read yet
    for (;;) {
        if (kept == block.size())
            block.resize(block.size() * 2);
        in.read(block.data() + kept, static_cast<std::streamsize>(block.size() - kept));
        const std::size_t filled = kept + static_cast<std::size_t>(in.gcount());
        const bool atEnd = filled == kept;
        const char* const data = block.data();
        std::size_t lineStart = 0;
        while (lineStart < filled) {
            const void* found = std::memchr(data + lineStart, '\n', filled - lineStart);
            // The last line may lack its line feed.
            if (!found && !atEnd)
                break;
            const std::size_t lineEnd = found ? static_cast<const char*>(found) - data : filled;
            if (!onLine(std::string_view(data + lineStart, lineEnd - lineStart)))
                return false;
            lineStart = lineEnd + 1;
        }
        beforeMove();
        if (atEnd)
            return true;
        kept = filled - lineStart;
        std::memmove(block.data(), data + lineStart, kept);
    }
}
