// The drawing kit's bitmaps: PNG files in and out, their textures and framebuffers, and blitting.
#include "platform/ol_linux/internal.h"

#include <png.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace ol {

using namespace kit;

// The alpha byte is dropped and each row is repacked as three bytes per pixel: 0xff102030 is
// stored as 0x10, 0x20, 0x30. px must hold at least w * h pixels, row by row from the top.
bool kit::writePng(const char* filename, int w, int h, const std::vector<uint32_t>& px) {
    FILE* f = std::fopen(filename, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handler of our own, libpng reports a write error by jumping back to this
    // setjmp, which then returns nonzero. One branch thus cleans up both after a failed creation
    // and after an error in any later png call. What was already written stays on disk.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t p = px[size_t(y) * w + x];
            row[x * 3] = (p >> 16) & 0xff;
            row[x * 3 + 1] = (p >> 8) & 0xff;
            row[x * 3 + 2] = p & 0xff;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// On failure why gets a short reason and w and h keep their old values, but out may already be
// resized and partly filled, so callers should use it only after true.
bool kit::readPng(const char* filename, int& w, int& h, std::vector<uint32_t>& out, std::string& why) {
    FILE* f = std::fopen(filename, "rb");
    if (!f) {
        why = "can't open the file";
        return false;
    }
    unsigned char sig[8];
    if (std::fread(sig, 1, 8, f) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        std::fclose(f);
        why = "not a PNG picture";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows;  // before the jump point, so that a damaged file frees it
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        why = "damaged PNG picture";
        return false;
    }
    png_init_io(png, f);
    // The signature check has already consumed these 8 bytes, so libpng must be told not to expect
    // them again.
    png_set_sig_bytes(png, 8);
    // A picture wider or higher than 8192 makes png_read_info raise an error, which ends at the
    // jump point above before any pixel memory is allocated.
    png_set_user_limits(png, 8192, 8192);
    png_read_info(png, info);
    // Palette, low-depth grey, 16-bit and grey pictures are all brought to 8-bit colour here, so
    // that with the alpha added below each pixel takes exactly four bytes, whatever the file
    // holds.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Rows come out as the bytes B, G, R, A: in memory that is a pixel's
    // 0xAARRGGBB, so they are read straight into the picture.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");
    png_set_bgr(png);
    // The 0xff filler goes only to pictures without alpha of their own; existing alpha is kept.
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must follow the transformations above, since it settles the row layout that png_read_image
    // will write.
    png_read_update_info(png, info);
    int pw = int(png_get_image_width(png, info)), ph = int(png_get_image_height(png, info));
    out.resize(size_t(pw) * ph);
    rows.resize(size_t(ph));
    // The row pointers lead straight into out, so out must not be resized between here and the end
    // of the read.
    for (int y = 0; y < ph; ++y) rows[size_t(y)] = reinterpret_cast<png_bytep>(out.data() + size_t(y) * pw);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    w = pw;
    h = ph;
    return true;
}

namespace {
// Alpha is the top byte, so a pixel is at least 0xff000000 exactly when its alpha is 255:
// 0xff000000 passes, 0xfeffffff doesn't.
bool allOpaque(const std::vector<uint32_t>& px) {
    return std::all_of(px.begin(), px.end(), [](uint32_t p) { return p >= 0xff000000u; });
}
}  // namespace

// Makes sure the bitmap's pixels are on a texture, and says where.
bool BitmapGl::texture(const Bitmap& cb, TexRef& ref) {
    // Drawing takes const bitmaps, but the texture, the atlas place and the dirty and opaque flags
    // are filled in lazily here.
    Bitmap& b = const_cast<Bitmap&>(cb);
    if (!b.IsValid()) return false;
    // Names from another gen_ are forgotten without being deleted, since they no longer refer to
    // this bitmap's objects. Marking the pixels dirty has them uploaded again from pixels_.
    if (b.gen_ != K().gen) {
        b.texture_ = b.fbo_ = 0;
        b.atlas_ = -1;
        b.dirty_ = true;
        b.gen_ = K().gen;
    }
    if (b.atlas_ < 0 && !b.texture_) {
        int page, ax, ay;
        // Placing in an atlas page only reserves the spot; the dirty upload below fills it. A
        // texture of its own gets its pixels at creation, so there the flag is cleared at once.
        // Render targets never go to an atlas.
        if (!b.target_ && atlasPlace(b.w_, b.h_, page, ax, ay)) {
            b.atlas_ = page;
            b.ax_ = ax;
            b.ay_ = ay;
        } else {
            b.texture_ = makeTexture(b.w_, b.h_, b.pixels_.data());
            b.opaque_ = allOpaque(b.pixels_);
            b.dirty_ = false;
        }
    }
    // u0 and v0 are where the bitmap starts in the texture, su and sv the step for one pixel. In
    // its own texture 200 wide, su is 0.005, so source x 50 lands at u 0.25; in an atlas page the
    // same x lands at (ax_ + 50) / kPage.
    if (b.atlas_ >= 0) {
        ref.tex = K().pages[size_t(b.atlas_)].tex;
        ref.u0 = float(b.ax_) / kPage;
        ref.v0 = float(b.ay_) / kPage;
        ref.su = ref.sv = 1.0f / kPage;
    } else {
        ref.tex = b.texture_;
        ref.u0 = ref.v0 = 0;
        ref.su = 1.0f / b.w_;
        ref.sv = 1.0f / b.h_;
    }
    if (b.dirty_) {
        // Quads already batched may use this texture with its old contents, so they must be drawn
        // before the upload replaces them.
        flushBatch();
        glBindTexture(GL_TEXTURE_2D, ref.tex);
        glTexSubImage2D(GL_TEXTURE_2D, 0, b.atlas_ >= 0 ? b.ax_ : 0, b.atlas_ >= 0 ? b.ay_ : 0, b.w_, b.h_, GL_BGRA,
                        GL_UNSIGNED_BYTE, b.pixels_.data());
        b.opaque_ = allOpaque(b.pixels_);
        b.dirty_ = false;
    }
    return true;
}

// A render target needs a texture of its own, and a framebuffer on it.
void BitmapGl::bindFramebuffer(Bitmap& b) {
    // Set before texture() is called, which would otherwise be free to choose an atlas page.
    b.target_ = true;
    // A bitmap that has lived in an atlas page has no texture_, so it moves to one of its own
    // here, filled from pixels_. Setting gen_ too keeps texture() from throwing the new texture
    // away.
    if (!b.texture_ || b.gen_ != K().gen) {
        b.gen_ = K().gen;
        b.fbo_ = 0;
        b.atlas_ = -1;
        b.texture_ = makeTexture(b.w_, b.h_, b.pixels_.data());
        b.dirty_ = false;
    }
    TexRef ref;
    // Called for its upload of dirty pixels; the place it reports isn't needed.
    texture(b, ref);
    if (!b.fbo_) {
        glGenFramebuffers(1, &b.fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, b.fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b.texture_, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, b.fbo_);
}

// Drawing changes the texture but not pixels_, so opacity can't be measured here. The bitmap
// counts as possibly see-through until readBack or an upload looks at the pixels again.
void BitmapGl::drawnOn(Bitmap& b) { b.opaque_ = false; }

// readFramebuffer isn't told which bitmap to read, so b's framebuffer must be the bound one.
// pixels_ is overwritten in place and must already hold w_ * h_ pixels.
void BitmapGl::readBack(Bitmap& b) {
    readFramebuffer(0, 0, b.w_, b.h_, b.pixels_.data());
    b.opaque_ = allOpaque(b.pixels_);
    b.dirty_ = false;  // the texture already holds what was drawn
}

// Draws the source rectangle (sx, sy, sw, sh) of the bitmap onto the quad
// (corners in order top-left, top-right, bottom-right, bottom-left).
void BitmapGl::quad(const Bitmap& b, const Quad& q, float sx, float sy, float sw, float sh, float opacity,
                    const Rgba* tint) {
    TexRef r;
    // Must come before opaque_ is read below, because an upload in texture() works that flag out
    // afresh.
    if (!texture(b, r)) return;
    batchQuad(r.tex, q, r.u0 + sx * r.su, r.v0 + sy * r.sv, r.u0 + (sx + sw) * r.su, r.v0 + (sy + sh) * r.sv, opacity,
              tint, b.opaque_);
}

Bitmap::Bitmap(int w, int h) : Bitmap(w, h, Rgba::INVISIBLE) {}

Bitmap::Bitmap(int w, int h, const Rgba& fill) {
    // An empty or negative size leaves the bitmap without pixels instead of failing.
    if (w <= 0 || h <= 0) return;
    // Packed as 0xAARRGGBB: alpha 255, red 16, green 32 and blue 48 give 0xff102030.
    uint32_t p = (uint32_t(fill.Ai()) << 24) | (uint32_t(fill.Ri()) << 16) | (uint32_t(fill.Gi()) << 8) |
                 uint32_t(fill.Bi());
    SetPixels(w, h, std::vector<uint32_t>(size_t(w) * h, p));
}

Bitmap::~Bitmap() { Destroy(false); }

// Only replaces the pixels and marks them for upload; an existing texture or atlas place is kept.
// When the size changes, Destroy has to come first, as in Load. px must hold w * h pixels.
void Bitmap::SetPixels(int w, int h, std::vector<uint32_t> px) {
    w_ = w;
    h_ = h;
    pixels_ = std::move(px);
    dirty_ = true;
}

namespace {
// Pictures decoded ahead on worker threads, by file name, each taken once.
// Files may be added while earlier ones still decode; once every one is
// taken the workers are joined and the slate is clean.
class Prefetcher {
public:
    void add(const std::vector<std::string>& files) {
        std::lock_guard<std::mutex> hold(lock_);
        for (const std::string& f : files) {
            items_.emplace_back();
            items_.back().file = f;
            names_[f] = items_.size() - 1;  // a name asked for again is decoded afresh
        }
        // One core is left to the calling thread, with at most 8 workers and at least 1, even
        // where the core count is reported as 0. On 4 cores with 2 files waiting, 2 workers run;
        // with 10 waiting, 3 do.
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        const size_t most = std::min(8u, cores - 1), queued = items_.size() - next_;
        for (; active_ < std::min(most, queued); ++active_) workers_.emplace_back([this] { work(); });
    }
    // The decoded pixels of file when it was prefetched; false leaves the file to the caller.
    bool take(const char* file, int& w, int& h, std::vector<uint32_t>& px) {
        std::unique_lock<std::mutex> hold(lock_);
        // Each name is removed as it is taken, so a second take of the same file returns false
        // unless it was added again.
        auto it = names_.find(file);
        if (it == names_.end()) return false;
        Item& item = items_[it->second];
        names_.erase(it);
        // The wait releases the lock so that workers can store their results. The reference to
        // item stays good because only the thread that adds and takes ever grows or clears items_.
        done_.wait(hold, [&] { return item.ready; });
        const bool ok = item.ok;
        w = item.w;
        h = item.h;
        px = std::move(item.px);
        const bool last = names_.empty();
        // finish() joins the workers, and they need this lock to end, so holding it here would
        // deadlock.
        hold.unlock();
        if (last) finish();
        return ok;
    }
    void forget() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            next_ = items_.size();  // the workers stop after the file each has in hand
        }
        finish();
    }
    ~Prefetcher() { finish(); }

private:
    struct Item {
        std::string file;
        bool ready = false, ok = false;
        int w = 0, h = 0;
        std::vector<uint32_t> px;
    };
    void work() {
        for (;;) {
            std::string file;
            size_t i;
            {
                // Claiming a file and leaving the loop both happen under the lock, so add() sees a
                // true count in active_ and starts new threads when earlier ones have quit.
                std::lock_guard<std::mutex> hold(lock_);
                if (next_ >= items_.size()) {
                    --active_;
                    return;
                }
                i = next_++;
                // Copied, because add() may reallocate items_ while this file is being decoded
                // without the lock. For the same reason the result is stored below through the
                // index, not a kept reference.
                file = items_[i].file;
            }
            Item got;
            std::string why;
            got.ok = readPng(file.c_str(), got.w, got.h, got.px, why);
            std::lock_guard<std::mutex> hold(lock_);
            items_[i].ok = got.ok;
            items_[i].w = got.w;
            items_[i].h = got.h;
            items_[i].px = std::move(got.px);
            items_[i].ready = true;
            done_.notify_all();
        }
    }
    // Called on the thread that adds and takes, so nothing is added meanwhile.
    void finish() {
        // Joined without the lock, which the workers still need. They run the queue dry first,
        // unless forget() has moved next_ to its end.
        for (std::thread& t : workers_) t.join();
        workers_.clear();
        std::lock_guard<std::mutex> hold(lock_);
        items_.clear();
        names_.clear();
        next_ = 0;
    }
    std::mutex lock_;
    std::condition_variable done_;
    std::vector<Item> items_;
    std::unordered_map<std::string, size_t> names_;
    // next_ is the first item no worker has claimed; active_ counts the workers that haven't left
    // their loop. It falls back to 0 by itself, so finish() doesn't reset it.
    size_t next_ = 0, active_ = 0;
    std::vector<std::thread> workers_;
};

Prefetcher& prefetcher() {
    static Prefetcher p;
    return p;
}
}  // namespace

void Bitmap::Prefetch(const std::vector<std::string>& files) { prefetcher().add(files); }

void Bitmap::ForgetPrefetched() { prefetcher().forget(); }

bool Bitmap::Load(const char* file, int) {
    // The old picture goes first, so after a failed load the bitmap is empty rather than still
    // showing it.
    Destroy(false);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    std::string why;
    // A prefetched file that didn't decode is read again here, for its log line.
    if (file && prefetcher().take(file, w, h, px)) {
        SetPixels(w, h, std::move(px));
        return true;
    }
    if (!file || !readPng(file, w, h, px, why)) {
        Log(std::string("Couldn't load the bitmap ") + (file ? file : "(null)") + ": " + why);
        return false;
    }
    SetPixels(w, h, std::move(px));
    return true;
}

// Can be called repeatedly, and the bitmap can be filled again afterwards. For one in an atlas
// page only the note of its place is dropped, as the page's texture is shared with others.
void Bitmap::Destroy(bool) {
    // Otherwise the kit would keep a pointer to a bitmap that may be about to vanish.
    if (K().target == this) K().target = nullptr;
    // Names from another gen_ must not be deleted: the same numbers may now belong to other
    // objects.
    if (gl() && gen_ == K().gen) {
        flushBatch();  // the batch may still name this picture's texture
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (texture_) glDeleteTextures(1, &texture_);
    }
    fbo_ = 0;
    texture_ = 0;
    atlas_ = -1;
    target_ = false;
    pixels_.clear();
    // clear() alone would keep the memory allocated.
    pixels_.shrink_to_fit();
    w_ = h_ = 0;
}

// Reads the copy in memory, so what was drawn onto the bitmap shows up only after readBack.
// Outside the picture the answer is 0.
uint32_t Bitmap::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    return pixels_[size_t(y) * w_ + x];
}

void Bitmap::Blit(float x, float y, float opacity) const {
    if (!IsValid()) return;
    // While recording, the call is stored with its arguments and nothing is drawn; the other blits
    // do the same.
    if (K().recording) {
        DrawCall c = call(DrawCall::BLIT, this);
        c.x = x; c.y = y; c.w = float(w_); c.h = float(h_); c.opacity = opacity;
        return record(c);
    }
    if (gl()) BitmapGl::quad(*this, axisQuad(x, y, float(w_), float(h_)), 0, 0, float(w_), float(h_), opacity, nullptr);
}

void Bitmap::Blit(float x, float y, const TintMode& mode, float opacity) const {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::BLIT_TINTED, this);
        c.x = x; c.y = y; c.w = float(w_); c.h = float(h_); c.opacity = opacity; c.color = mode.tint;
        return record(c);
    }
    if (gl())
        BitmapGl::quad(*this, axisQuad(x, y, float(w_), float(h_)), 0, 0, float(w_), float(h_), opacity, &mode.tint);
}

// x and y place the whole picture's corner, not the clip's: with x 100, a clip from 20 with width
// 30 covers 120 to 150. A clip reaching outside is cut to the picture, so one from -10 with width
// 50 covers 100 to 140.
void Bitmap::Blit(float x, float y, const ClippedMode& m, float opacity) const {
    if (!IsValid()) return;
    int x0 = std::max(0, m.x), y0 = std::max(0, m.y);
    int x1 = std::min(w_, m.x + m.w), y1 = std::min(h_, m.y + m.h);
    if (K().recording) {
        DrawCall c = call(DrawCall::BLIT_CLIPPED, this);
        // The clip is recorded as given, before cutting, and even when nothing of it would show.
        c.x = x; c.y = y; c.cx = m.x; c.cy = m.y; c.cw = m.w; c.ch = m.h; c.opacity = opacity;
        return record(c);
    }
    if (x1 <= x0 || y1 <= y0) return;
    if (gl())
        BitmapGl::quad(*this, axisQuad(x + x0, y + y0, float(x1 - x0), float(y1 - y0)), float(x0), float(y0),
                     float(x1 - x0), float(y1 - y0), opacity, nullptr);
}

void Bitmap::BlitRotated(float x, float y, float angle, float opacity) const {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::BLIT_ROTATED, this);
        c.x = x; c.y = y; c.angle = angle; c.opacity = opacity;
        return record(c);
    }
    if (gl())
        BitmapGl::quad(*this, rotatedQuad(x, y, float(w_), float(h_), angle), 0, 0, float(w_), float(h_), opacity,
                     nullptr);
}

void Bitmap::BlitRotated(float x, float y, float angle, const TintMode& mode, float opacity) const {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::BLIT_ROTATED_TINTED, this);
        c.x = x; c.y = y; c.angle = angle; c.opacity = opacity; c.color = mode.tint;
        return record(c);
    }
    if (gl())
        BitmapGl::quad(*this, rotatedQuad(x, y, float(w_), float(h_), angle), 0, 0, float(w_), float(h_), opacity,
                     &mode.tint);
}

void Bitmap::BlitStretched(float x, float y, float w, float h, float opacity) const {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::BLIT_STRETCHED, this);
        c.x = x; c.y = y; c.w = w; c.h = h; c.opacity = opacity;
        return record(c);
    }
    if (gl()) BitmapGl::quad(*this, axisQuad(x, y, w, h), 0, 0, float(w_), float(h_), opacity, nullptr);
}

void Bitmap::CopyFromScreen(int x, int y) {
    if (!IsValid()) return;
    if (K().recording) {
        DrawCall c = call(DrawCall::COPY_FROM_SCREEN, this);
        c.x = float(x); c.y = float(y); c.w = float(w_); c.h = float(h_);
        record(c);
        // Nothing is read from the screen while recording, so the bitmap holds opaque black in the
        // meantime.
        std::fill(pixels_.begin(), pixels_.end(), 0xff000000u);
        dirty_ = true;
        return;
    }
    if (!gl()) return;
    // Quads still waiting in the batch belong in the copy, and must be drawn while the current
    // target is still bound.
    flushBatch();
    Bitmap* target = K().target;
    // With no target set, bindTarget selects the screen; the former target is put back at the end.
    K().target = nullptr;
    bindTarget();
    std::vector<uint32_t> px(size_t(w_) * h_, 0xff000000u);
    // Only the part that lies on the screen; the rest stays black.
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(K().screenW, x + w_), y1 = std::min(K().screenH, y + h_);
    if (x1 > x0 && y1 > y0) {
        std::vector<uint32_t> part(size_t(x1 - x0) * (y1 - y0));
        readFramebuffer(x0, y0, x1 - x0, y1 - y0, part.data());
        // Each row is shifted by what was cut off at the left and top. With x -10 and a bitmap 100
        // wide on a larger screen, screen columns 0 to 89 go to bitmap columns 10 to 99.
        for (int r = 0; r < y1 - y0; ++r)
            std::copy(part.begin() + size_t(r) * (x1 - x0), part.begin() + size_t(r + 1) * (x1 - x0),
                      px.begin() + size_t(r + y0 - y) * w_ + (x0 - x));
    }
    // The framebuffer's alpha needn't be 255, but a copy of the screen is to be opaque.
    for (auto& p : px) p |= 0xff000000u;
    pixels_ = std::move(px);
    dirty_ = true;
    K().target = target;
    bindTarget();
}

}  // namespace ol
