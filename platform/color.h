// Packed colours in one fixed layout of our own (0x00RRGGBB), whatever the
// video mode: they go into save files and network messages.
#pragma once

inline int makecol(int r, int g, int b) {
    return ((r & 0xff) << 16) | ((g & 0xff) << 8) | (b & 0xff);
}
inline int getr(int c) { return (c >> 16) & 0xff; }
inline int getg(int c) { return (c >> 8) & 0xff; }
inline int getb(int c) { return c & 0xff; }
