// Keyboard and mouse reach the game only through here, so that tests can
// drive them. Live mode reads Allegro's state; scripted mode reads what the
// test has set.
#pragma once

// Key scancodes (the values Allegro uses; checked where Allegro is included).
enum {
    KEY_A = 1, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
    KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
    KEY_0_PAD, KEY_1_PAD, KEY_2_PAD, KEY_3_PAD, KEY_4_PAD, KEY_5_PAD, KEY_6_PAD, KEY_7_PAD, KEY_8_PAD,
    KEY_9_PAD,
    KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12,
    KEY_ESC, KEY_TILDE, KEY_MINUS, KEY_EQUALS, KEY_BACKSPACE, KEY_TAB, KEY_OPENBRACE, KEY_CLOSEBRACE,
    KEY_ENTER, KEY_COLON, KEY_QUOTE, KEY_BACKSLASH, KEY_BACKSLASH2, KEY_COMMA, KEY_STOP, KEY_SLASH,
    KEY_SPACE, KEY_INSERT, KEY_DEL, KEY_HOME, KEY_END, KEY_PGUP, KEY_PGDN, KEY_LEFT, KEY_RIGHT, KEY_UP,
    KEY_DOWN, KEY_SLASH_PAD, KEY_ASTERISK, KEY_MINUS_PAD, KEY_PLUS_PAD, KEY_DEL_PAD, KEY_ENTER_PAD,
    KEY_LSHIFT = 115, KEY_RSHIFT, KEY_LCONTROL, KEY_RCONTROL, KEY_ALT, KEY_ALTGR,
    KEY_MAX = 127
};

namespace input {

bool key(int scancode);   // held now
// Presses shorter than a tick are not lost: begin_tick() takes what the keyboard
// did since the previous call, and pressed() is true for a key that is held now
// or was down at a moment since then (held together with the keys down at that moment).
void begin_tick();
bool pressed(int scancode);
// Starts latching the keyboard and mouse once their drivers are installed, so a
// tap between start-up and the first tick is kept; begin_tick does it otherwise.
void listen();
// Ends the look begun by begin_tick: until the next one, pressed() is key().
void end_tick();
int mouse_x();
int mouse_y();
int mouse_z();            // wheel position
// Bit 1 left, bit 2 right, bit 4 middle. Buttons are latched like keys: between
// begin_tick and end_tick a button pressed since the previous begin_tick reads as
// held, so a click shorter than a tick is seen (held in this tick, up in the next).
int mouse_b();
void position_mouse(int x, int y);
void set_mouse_speed(int xspeed, int yspeed);

// A screen is ending: the keys and buttons held now read as up until they are
// released, and the key buffer is emptied, so that the key which ended one
// screen does not act again on the next.
void forget_held();

// The key buffer: each entry is (scancode << 8) | character.
bool keypressed();
int readkey();            // waits for a key in live mode; 0 when a script has none left
void clear_keybuf();

// Test driving.
void use_script(bool on);
bool scripted();
void set_key(int scancode, bool down);
void set_mouse(int x, int y, int buttons, int wheel = 0);
void push_key(int scancode, int character);
void reset_script();

}  // namespace input
