// The drawing kit's canvas, projection settings and blenders.
#include "platform/ol_linux/internal.h"

#include <algorithm>
#include <cstdio>

namespace ol {

using namespace kit;

// While recording, the fill becomes a record and no GL call is made. That branch has to come
// before the gl() test, which is false during recording and would drop the call. On the GL path
// queued quads are flushed first: they were asked for before the fill and would otherwise land on
// top of it.
void Canvas::Fill(const Rgba& col, int mode) {
    if (K().recording) {
        DrawCall c = call(DrawCall::FILL);
        c.color = col; c.value = mode;
        return record(c);
    }
    if (!gl()) return;
    flushBatch();
    // A fill of the whole screen needs nothing of the shown frame.
    if (!K().target && !K().clipOn && K().writeMode == COLOR_AND_ALPHA) K().backStale = false;
    // drawing() brings the shown frame back while backStale is set, so the flag is cleared before
    // this call, not after. glClear obeys the scissor and the colour mask, so a clipped or masked
    // fill leaves old pixels standing and keeps the flag.
    drawing();
    glClearColor(col.r, col.g, col.b, col.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Canvas::Refresh() {
    if (K().recording) {
        record(call(DrawCall::REFRESH, K().target));
        return;
    }
    if (!gl()) return;
    flushBatch();
    // A bitmap target is never presented: what was drawn on it is read back into its pixels, and
    // the window stays as it was.
    if (K().target) {
        BitmapGl::readBack(*K().target);
        return;
    }
    drawing();  // presenting twice shows the same frame twice
    allegro_gl_flip();
    K().backStale = true;
}

void Canvas::SetTo(Bitmap& target) {
    if (K().recording) {
        record(call(DrawCall::TARGET_BITMAP, &target));
        K().target = &target;
        return;
    }
    if (!target.IsValid()) return;
    // Only the pointer is kept, so the bitmap must outlive its time as target. An invalid bitmap
    // leaves the previous target in place.
    K().target = &target;
    bindTarget();
}

void Canvas::SetTo(int) {
    K().target = nullptr;
    if (K().recording) return record(call(DrawCall::TARGET_SCREEN));
    bindTarget();
}

void Canvas::SetPixelWriteMode(int mode) {
    K().writeMode = mode;
    if (K().recording) {
        DrawCall c = call(DrawCall::PIXEL_WRITE_MODE);
        c.value = mode;
        return record(c);
    }
    applyWriteMode();
}

void Canvas::SetClipping(int x, int y, int w, int h) {
    if (K().recording) {
        DrawCall c = call(DrawCall::CLIP);
        c.cx = x; c.cy = y; c.cw = w; c.ch = h;
        return record(c);
    }
    if (!gl()) return;
    // Quads queued so far belong to the old clip, so they go out before the scissor changes.
    flushBatch();
    K().clipOn = true;
    K().clipX = x; K().clipY = y; K().clipW = w; K().clipH = h;
    applyScissor();
}

void Canvas::DisableClipping() {
    if (K().recording) return record(call(DrawCall::UNCLIP));
    if (!gl()) return;
    flushBatch();
    K().clipOn = false;
    applyScissor();
}

bool Canvas::Save(const char* filename) {
    int w = K().screenW, h = K().screenH;
    // Starts as opaque black at screen size. A recording run reads nothing into it and writes
    // exactly that picture.
    std::vector<uint32_t> px(size_t(w) * h, 0xff000000u);
    if (K().recording) {
        DrawCall c = call(DrawCall::SAVE);
        c.text = filename;
        record(c);
    } else if (gl()) {
        // The batch is flushed while its own target is still bound; only then is the screen bound
        // for reading, and the caller's target put back afterwards.
        flushBatch();
        Bitmap* target = K().target;
        K().target = nullptr;
        bindTarget();
        readFramebuffer(0, 0, w, h, px.data());
        K().target = target;
        bindTarget();
    } else {
        return false;
    }
    // Written aside and renamed, so a reader never sees half a picture.
    const std::string part = std::string(filename) + ".part";
    // The rename runs only after a successful write. If either fails, the part file is removed and
    // an earlier picture under this name stays.
    bool ok = writePng(part.c_str(), w, h, px) && std::rename(part.c_str(), filename) == 0;
    if (!ok) {
        std::remove(part.c_str());
        Log(std::string("Couldn't save the screen to ") + filename);
    }
    return ok;
}

int Canvas::Width() {
    int w, h;
    targetSize(w, h);
    return w;
}

int Canvas::Height() {
    int w, h;
    targetSize(w, h);
    return h;
}

void Settings::SetOrthographicProjection(int w, int h) {
    K().ortho = true;
    K().orthoW = w;
    K().orthoH = h;
    if (K().recording) {
        DrawCall c = call(DrawCall::PROJECTION);
        c.w = float(w); c.h = float(h);
        return record(c);
    }
    applyProjection();
}

void Settings::RestoreOldProjection() {
    K().ortho = false;
    if (K().recording) return record(call(DrawCall::RESTORE_PROJECTION));
    applyProjection();
}

float Settings::GetCircleAccuracy() { return K().circleAccuracy; }
// Zero, negative and NaN values fail the comparison and become 1.
void Settings::SetCircleAccuracy(float a) { K().circleAccuracy = a > 0 ? a : 1.0f; }
void Settings::SetPointSize(float size) {
    if (gl()) glPointSize(size);
}

void Blenders::Set(int blender) {
    K().blender = blender;
    if (K().recording) {
        DrawCall c = call(DrawCall::BLENDER);
        c.value = blender;
        return record(c);
    }
    applyBlender();
}

}  // namespace ol
