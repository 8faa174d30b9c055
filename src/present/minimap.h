// The minimap: the map at three pixels a tile, the unit dots and the view.
#pragma once

#include <functional>

namespace ol {
class Bitmap;
}
struct _map;

struct _minimap {
    ol::Bitmap* bmp = nullptr;
    bool draw_called = false;
    int l = 0;
    int h = 0;
    int time = 0;
    signed char data_set[2500] = {};
    signed char data_num[2500] = {};
    float a = 0;

    // Rebuilds the picture from the world map; defaultcolors shows the
    // players' buildings in the fixed palette instead of their tints.
    void create(bool defaultcolors);
    // The same from another map: the editor previews a file without
    // putting it into the world.
    void create(const _map& from, bool defaultcolors);
    // Queues the 150x150 box at (x, y); outline adds the view rectangle.
    void draw(bool mapeditor, int x, int y, bool outline, bool defaultcolors);
    // Once per idle tick: keeps the minimap up for a moment after the side
    // panel stopped drawing it.
    void check();
    void destroy();
};

extern _minimap minimap;

int mapcolor(int set, int num, int owner, bool defaultcolors);

// Paints an l x h map into bmp at three pixels a tile, each tile as `at`
// gives it; bmp must hold 3l x 3h pixels.
struct map_picture_tile {
    int set, number, owner;
};
void paint_map_picture(ol::Bitmap& bmp, int l, int h, const std::function<map_picture_tile(int, int)>& at,
                       bool defaultcolors);
