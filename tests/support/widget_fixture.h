// Widgets driven through scripted input and drawn into the draw queue, with
// the kit's recording backend and small pictures made on the spot.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ostrel.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/draw.h"
#include "present/mouse.h"
#include "recording_kit.h"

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

using recording_kit::kFont;

// Fills a bitmap set with `n` small pictures of their own.
inline void fill_set(bitmapdat& set, int n, const char* label) { recording_kit::fill_set(set, label, n, 4, 4); }

class WidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        recording_kit::open_screen();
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
    static std::vector<std::string> queued_texts(int kind) { return recording_kit::queued_texts(kind); }
};

}  // namespace widgettest
