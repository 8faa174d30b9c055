// The frame format read the simplest way, for the fuzz targets to check the
// library's parser against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fuzzscan {

using Bytes = std::vector<uint8_t>;

struct Message {
    unsigned char type;
    Bytes body;
    bool operator==(const Message& o) const { return type == o.type && body == o.body; }
};

// What an unfinished frame still waits for once its magic was seen.
struct Wait {
    size_t bytes = 0;  // 0: no frame under way
    bool inHeader = false;
};

// The frame format read the simplest way: a frame starts wherever "COR"
// stands, and after a byte that starts none the search goes on at the next
// byte. The frames found, and what the last one still waits for.

inline std::pair<std::vector<Message>, Wait> scan(const Bytes& s) {
    std::vector<Message> out;
    Wait need;
    size_t i = 0;
    while (i < s.size()) {
        const size_t left = s.size() - i;
        const bool magic = left >= 3 && s[i] == 'C' && s[i + 1] == 'O' && s[i + 2] == 'R';
        if (!magic) {
            // A magic cut off by the end of the stream is not decided yet.
            const bool prefix = (left == 1 && s[i] == 'C') || (left == 2 && s[i] == 'C' && s[i + 1] == 'O');
            if (prefix) break;
            ++i;
            continue;
        }
        if (left < 6) {
            need = {6 - left, true};  // the rest of the header first: the body size is not known yet
            break;
        }
        const size_t body = static_cast<size_t>(s[i + 4]) << 8 | s[i + 5];
        if (left < 6 + body) {
            need = {6 + body - left, false};
            break;
        }
        out.push_back({s[i + 3], Bytes(s.begin() + static_cast<long>(i) + 6, s.begin() + static_cast<long>(i + 6 + body))});
        i += 6 + body;
    }
    return {out, need};
}

}  // namespace fuzzscan
