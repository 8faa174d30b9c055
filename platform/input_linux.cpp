#include "platform/input.h"

#include <atomic>
#include <cstdint>
#include <deque>

// Our scancodes, taken before Allegro's macros of the same names exist.
namespace {
constexpr int kOurs[] = {KEY_A, KEY_B, KEY_D, KEY_Z, KEY_9, KEY_F12, KEY_ESC, KEY_ENTER, KEY_SPACE,
                         KEY_DOWN, KEY_ENTER_PAD, KEY_LSHIFT, KEY_LCONTROL, KEY_ALTGR, KEY_MAX};
}

#include <allegro.h>

namespace {
constexpr int kTheirs[] = {KEY_A, KEY_B, KEY_D, KEY_Z, KEY_9, KEY_F12, KEY_ESC, KEY_ENTER, KEY_SPACE,
                           KEY_DOWN, KEY_ENTER_PAD, KEY_LSHIFT, KEY_LCONTROL, KEY_ALTGR, KEY_MAX};
constexpr bool sameCodes() {
    for (unsigned i = 0; i < sizeof(kOurs) / sizeof(kOurs[0]); ++i)
        if (kOurs[i] != kTheirs[i]) return false;
    return true;
}
static_assert(sameCodes(), "scancodes must match Allegro's");

struct Script {
    bool on = false;
    bool keys[128] = {};
    int mx = 0, my = 0, mz = 0, mb = 0;
    std::deque<int> buffer;
};
Script& S() {
    static Script s;
    return s;
}
bool live() { return !S().on; }

// 128 keys as two words of bits.
struct KeyBits {
    uint64_t w[2] = {0, 0};
    void set(int sc, bool on) {
        const uint64_t bit = uint64_t(1) << (sc & 63);
        if (on)
            w[sc >> 6] |= bit;
        else
            w[sc >> 6] &= ~bit;
    }
    bool has(int sc) const { return (w[sc >> 6] >> (sc & 63)) & 1; }
};

// Keys and buttons down at a moment since the last begin_tick: written by the
// input callbacks (Allegro's input thread), taken by the main loop.
std::atomic<uint64_t> g_latch[2];
std::atomic<int> g_mouse_latch{0};
KeyBits g_down;  // the callback's own view of the keys held
KeyBits g_seen;  // what the current tick saw
int g_mouse_seen = 0;
bool g_attached = false, g_mouse_attached = false;

// Keys and buttons held when a screen ended; they read as up until released.
std::atomic<uint64_t> g_forgotten[2];
std::atomic<int> g_mouse_forgotten{0};

bool forgotten(int sc) { return (g_forgotten[sc >> 6].load() >> (sc & 63)) & 1; }
void remember(int sc) { g_forgotten[sc >> 6].fetch_and(~(uint64_t(1) << (sc & 63))); }

void note_key(KeyBits& down, int sc, bool pressed) {
    if (sc <= 0 || sc >= 128) return;
    down.set(sc, pressed);
    if (!pressed) {
        remember(sc);
        return;
    }
    // Everything held at this moment was down together with the new key.
    g_latch[0].fetch_or(down.w[0]);
    g_latch[1].fetch_or(down.w[1]);
}

void on_keyboard(int code) { note_key(g_down, code & 0x7f, (code & 0x80) == 0); }

// Buttons that went down and up in one report, as bit masks of mouse_b().
void note_buttons(int downs, int ups) {
    if (downs) g_mouse_latch.fetch_or(downs);
    if (ups) g_mouse_forgotten.fetch_and(~ups);
}

void on_mouse(int flags) {
    const int downs = (flags & MOUSE_FLAG_LEFT_DOWN ? 1 : 0) | (flags & MOUSE_FLAG_RIGHT_DOWN ? 2 : 0) |
                      (flags & MOUSE_FLAG_MIDDLE_DOWN ? 4 : 0);
    const int ups = (flags & MOUSE_FLAG_LEFT_UP ? 1 : 0) | (flags & MOUSE_FLAG_RIGHT_UP ? 2 : 0) |
                    (flags & MOUSE_FLAG_MIDDLE_UP ? 4 : 0);
    note_buttons(downs, ups);
}

KeyBits script_down;

int raw_buttons() { return live() ? ::mouse_b : S().mb; }
}  // namespace

namespace input {

bool key(int sc) {
    if (sc <= 0 || sc >= 128) return false;
    bool held;
    if (live())
        held = ::keyboard_needs_poll() ? (::poll_keyboard(), ::key[sc] != 0) : ::key[sc] != 0;
    else
        held = S().keys[sc];
    // Without a callback a release is noticed here.
    if (!held) remember(sc);
    return held && !forgotten(sc);
}

void listen() {
    if (live() && !g_attached && ::keyboard_driver) {
        ::keyboard_lowlevel_callback = on_keyboard;
        g_attached = true;
    }
    if (live() && !g_mouse_attached && ::mouse_driver) {
        ::mouse_callback = on_mouse;
        g_mouse_attached = true;
    }
}

void begin_tick() {
    listen();
    g_seen.w[0] = g_latch[0].exchange(0);
    g_seen.w[1] = g_latch[1].exchange(0);
    g_mouse_seen = g_mouse_latch.exchange(0);
}

void end_tick() {
    g_seen = KeyBits();
    g_mouse_seen = 0;
}

bool pressed(int sc) {
    if (sc <= 0 || sc >= 128) return false;
    return key(sc) || (g_seen.has(sc) && !forgotten(sc));
}

// Taps already over stay latched: a screen takes input only from the tick after
// it began, and the keys the main loop reads after the tick (F12) must not lose them.
void forget_held() {
    for (int w = 0; w < 2; ++w) {
        uint64_t held = 0;
        for (int b = 0; b < 64; ++b) {
            const int sc = 64 * w + b;
            if (sc > 0 && sc < 128 && key(sc)) held |= uint64_t(1) << b;
        }
        g_forgotten[w].fetch_or(held);
    }
    g_mouse_forgotten.fetch_or(raw_buttons());
    clear_keybuf();
}

int mouse_x() { return live() ? ::mouse_x : S().mx; }
int mouse_y() { return live() ? ::mouse_y : S().my; }
int mouse_z() { return live() ? ::mouse_z : S().mz; }
int mouse_b() {
    const int held = raw_buttons();
    g_mouse_forgotten.fetch_and(held);  // a button seen up is remembered again
    return (held | g_mouse_seen) & ~g_mouse_forgotten.load();
}

void position_mouse(int x, int y) {
    if (live())
        ::position_mouse(x, y);
    else
        S().mx = x, S().my = y;
}

void set_mouse_speed(int xs, int ys) {
    if (live()) ::set_mouse_speed(xs, ys);
}

bool keypressed() { return live() ? ::keypressed() != 0 : !S().buffer.empty(); }

int readkey() {
    if (live()) return ::readkey();
    if (S().buffer.empty()) return 0;
    int k = S().buffer.front();
    S().buffer.pop_front();
    return k;
}

void clear_keybuf() {
    if (live())
        ::clear_keybuf();
    else
        S().buffer.clear();
}

void use_script(bool on) { S().on = on; }
bool scripted() { return S().on; }
void set_key(int sc, bool down) {
    if (sc <= 0 || sc >= 128) return;
    S().keys[sc] = down;
    note_key(script_down, sc, down);
}
void set_mouse(int x, int y, int b, int z) {
    note_buttons(b & ~S().mb, S().mb & ~b);
    S().mx = x;
    S().my = y;
    S().mb = b;
    S().mz = z;
}
void push_key(int sc, int ch) { S().buffer.push_back(((sc & 0xff) << 8) | (ch & 0xff)); }
void reset_script() {
    bool on = S().on;
    S() = Script();
    S().on = on;
    script_down = KeyBits();
    g_latch[0] = 0;
    g_latch[1] = 0;
    g_seen = KeyBits();
    g_mouse_latch = 0;
    g_mouse_seen = 0;
    g_forgotten[0] = 0;
    g_forgotten[1] = 0;
    g_mouse_forgotten = 0;
}

}  // namespace input
