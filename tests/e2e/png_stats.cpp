// Prints "<width> <height> <distinct colours> <brightest channel>" of a PNG, so
// the scripts can tell a picture with content from a black or flat frame.
// Exits 1 when the file cannot be read as a whole PNG (it may be half written).
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) return 1;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return 1;
    std::unordered_set<unsigned> colours;
    int brightest = 0;
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
        colours.insert(unsigned(px[i]) << 16 | unsigned(px[i + 1]) << 8 | px[i + 2]);
        brightest = std::max({brightest, int(px[i]), int(px[i + 1]), int(px[i + 2])});
    }
    std::printf("%u %u %zu %d\n", image.width, image.height, colours.size(), brightest);
    return 0;
}
