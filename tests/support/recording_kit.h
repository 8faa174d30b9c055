// The drawing kit's recording backend with a screen, small pictures made on
// the spot, and readers of the draw queue.
#pragma once

#include <string>
#include <vector>

#include "platform/ol.h"
#include "present/draw.h"

namespace recording_kit {

inline const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The recording backend and an 800x600 screen: nothing is drawn, every call recorded.
inline void open_screen() {
    ol::Setup::UseRecordingBackend(true);
    ol::Setup::SetupScreen(800, 600, false);
}

// Fills a bitmap set with `count` w x h pictures, each of its own colour.
inline void fill_set(bitmapdat& set, const char* name, int count, int w, int h) {
    set.destroy();
    set.name = name;
    for (int i = 0; i < count; ++i) set.b.push_back(new ol::Bitmap(w, h, ol::Rgba(i % 256, 0, 0, 255)));
    set.size = count;
}

// The drawing records of one kind.
inline std::vector<drawthing> queued(int kind) {
    std::vector<drawthing> out;
    for (const drawthing& d : drawqueue)
        if (d.type == kind) out.push_back(d);
    return out;
}

// Texts of the queued text records of one kind.
inline std::vector<std::string> queued_texts(int kind) {
    std::vector<std::string> out;
    for (const drawthing& d : queued(kind)) out.push_back(d.str);
    return out;
}

// Which picture of a set a record shows, -1 when none of it.
inline int picture_of(const bitmapdat& set, const ol::Bitmap* b) {
    for (size_t i = 0; i < set.b.size(); ++i)
        if (set.b[i] == b) return int(i);
    return -1;
}

}  // namespace recording_kit
