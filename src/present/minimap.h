// The minimap of the map and the view.
#pragma once

namespace ol {
class Bitmap;
}

struct _minimap {
    ol::Bitmap* bmp = nullptr;
    void destroy();
};

extern _minimap minimap;
