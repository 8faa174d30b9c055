// Text for the pictures, rendered with FreeType from the game's own font.
#pragma once
#include <string>
#include <vector>

#include "canvas.h"

namespace qvart {

enum class Align { Left, Centre, Right };

class Font {
public:
    explicit Font(const std::string& ttf_path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    bool ok() const { return face_ != nullptr; }

    // Width in pixels of a line of text at a pixel size.
    int width(const std::string& s, int px, double embolden = 0) const;
    // Draws one line; y is the top of the line box.
    void draw(Image& img, int x, int y, const std::string& s, int px, Rgba c, Align al = Align::Left,
              double embolden = 0) const;
    // Draws with a one-pixel dark shadow below right, for text on pictures.
    void draw_shadowed(Image& img, int x, int y, const std::string& s, int px, Rgba c, Rgba shadow,
                       Align al = Align::Left, double embolden = 0) const;
    // Word-wraps to max_width and draws the lines; returns the y after the last.
    int draw_wrapped(Image& img, int x, int y, int max_width, const std::string& s, int px, Rgba c,
                     int line_gap = 0, double embolden = 0) const;
    std::vector<std::string> wrap(const std::string& s, int px, int max_width) const;

private:
    void* lib_ = nullptr;
    void* face_ = nullptr;
};

}  // namespace qvart
