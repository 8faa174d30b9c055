// Widgets driven through scripted input and drawn into the draw queue, with
// the kit's recording backend and small pictures made on the spot.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ostrel.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/mouse.h"

namespace widgettest {

// One typed key: a scancode and the character it carries.
struct Key {
    int scancode;
    int character;
};

inline std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline void push_keys(const std::vector<Key>& keys) {
    for (const Key& k : keys) input::push_key(k.scancode, k.character);
}

inline const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Fills a bitmap set with `n` small pictures of their own.
inline void fill_set(bitmapdat& set, int n, const char* label) {
    set.destroy();
    for (int i = 0; i < n; ++i) set.b.push_back(new ol::Bitmap(4, 4, ol::Rgba(i, 0, 0)));
    set.size = n;
    set.name = label;
}

class WidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ol::Setup::UseRecordingBackend(true);
        ol::Setup::SetupScreen(800, 600, false);
        ASSERT_TRUE(normal.Load(kFont, 12, 12));
        ASSERT_TRUE(med.Load(kFont, 13, 14));
        ASSERT_TRUE(big.Load(kFont, 20, 20));
    }
    void SetUp() override {
        input::use_script(true);
        input::reset_script();
        global.current_resolution = 0;
        fill_set(glb, 58, "misc bitmaps");
        fill_set(mouse, 2, "mouse sprites");
        mouse_at(0, 0, 0);  // forget any press left over by an earlier test
        drawqueue.clear();
        ol::Recorder::Clear();
    }
    void TearDown() override {
        glb.destroy();
        mouse.destroy();
        global.current_resolution = 0;
        input::reset_script();
        input::use_script(false);
        drawqueue.clear();
    }

    // The start of one tick of the main loop, with the mouse where given.
    static void mouse_at(int x, int y, int buttons, int wheel = 0) {
        input::set_mouse(x, y, buttons, wheel);
        reset_mouse_counter();
        check_mouse_stuff();
        drawqueue.clear();
    }

    static void type(const std::string& s) {
        for (char c : s) input::push_key(KEY_A, c);  // the scancode of a letter plays no part
    }

    // Texts of the queued text records of one kind.
    static std::vector<std::string> queued_texts(int kind) {
        std::vector<std::string> out;
        for (const drawthing& d : drawqueue)
            if (d.type == kind) out.push_back(d.str);
        return out;
    }
};

}  // namespace widgettest
