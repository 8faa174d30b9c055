// The drawing kit's shapes: rectangles, circles, lines, points and strips.
#include "platform/ol_linux/internal.h"

#include <algorithm>
#include <cmath>

namespace ol {

using namespace kit;

namespace {
// One segment per 3 units of circumference at accuracy 1, rounded up and held between 12 and 512.
// Radius 50 gives 314.16 / 3 = 104.7, so 105 segments; radius 5 gives 11, raised to 12. An
// accuracy of zero or less means the kit-wide setting.
int circleSegments(float radius, float accuracy) {
    if (accuracy <= 0) accuracy = K().circleAccuracy;
    int n = int(std::ceil(2.0f * float(M_PI) * radius * accuracy / 3.0f));
    return std::max(12, std::min(n, 512));
}

// Corners of a rectangle with rounded corners, clockwise from the top-left.
std::vector<Vec2D> roundedOutline(float x, float y, float w, float h, float r, float acc) {
    std::vector<Vec2D> pts;
    // The radius can't pass half the shorter side, or opposite arcs would cross: 40 x 10 with
    // radius 8 is drawn with 5. A negative radius becomes 0 and takes the four-point path below.
    r = std::max(0.0f, std::min(r, std::min(w, h) / 2));
    if (r <= 0) return {Vec2D(x, y), Vec2D(x + w, y), Vec2D(x + w, y + h), Vec2D(x, y + h)};
    // Each corner is a quarter circle, so it gets a quarter of the segments: radius 5 at accuracy
    // 1 gives 12 / 4 = 3 segments, 4 points a corner and 16 in all.
    int seg = std::max(2, circleSegments(r, acc) / 4);
    // The centres run top-right, bottom-right, bottom-left, top-left, and the angles below depend
    // on this order.
    const float cx[4] = {x + w - r, x + w - r, x + r, x + r};
    const float cy[4] = {y + r, y + h - r, y + h - r, y + r};
    for (int c = 0; c < 4; ++c) {
        // With y growing downwards, -90 degrees points up and growing angles turn clockwise, so
        // each arc ends where the straight edge to the next corner begins.
        float a0 = float(M_PI) * (-0.5f + 0.5f * c);
        // Both ends of the arc are included; the straight sides come from joining one arc's last
        // point to the next one's first.
        for (int i = 0; i <= seg; ++i) {
            float a = a0 + float(M_PI) * 0.5f * i / seg;
            pts.emplace_back(cx[c] + r * std::cos(a), cy[c] + r * std::sin(a));
        }
    }
    return pts;
}
// The record of a plain rectangle, filled or outlined.
DrawCall rectCall(const Rect& r, DrawCall::Op kind, const Rgba& col) {
    DrawCall c = call(kind);
    c.x = r.x; c.y = r.y; c.w = r.w; c.h = r.h; c.roundness = r.roundness; c.lineWidth = r.lineWidth; c.color = col;
    return c;
}
}  // namespace

void Rect::Draw(const Rgba& col) const {
    if (K().recording) {
        return record(rectCall(*this, DrawCall::RECT_FILL, col));
    }
    if (!beginShape({col})) return;
    color(col);
    auto pts = roundedOutline(x, y, w, h, roundness, accuracy);
    // GL_POLYGON needs a convex outline, which the clamped radius ensures for sides that aren't
    // negative.
    glBegin(GL_POLYGON);
    for (auto& p : pts) glVertex2f(p.x, p.y);
    glEnd();
}

// Takes four colours, clockwise from the top-left corner, and GL blends between them. Roundness
// plays no part here, neither in the record nor in the drawing.
void Rect::Draw(const Rgba* cols) const {
    if (K().recording) {
        DrawCall c = call(DrawCall::RECT_GRADIENT);
        c.x = x; c.y = y; c.w = w; c.h = h;
        for (int i = 0; i < 4; ++i) c.colors[i] = cols[i];
        return record(c);
    }
    if (!beginShape({cols[0], cols[1], cols[2], cols[3]})) return;
    glBegin(GL_QUADS);
    color(cols[0]); glVertex2f(x, y);
    color(cols[1]); glVertex2f(x + w, y);
    color(cols[2]); glVertex2f(x + w, y + h);
    color(cols[3]); glVertex2f(x, y + h);
    glEnd();
}

void Rect::DrawOutline(const Rgba& col) const {
    if (K().recording) {
        return record(rectCall(*this, DrawCall::RECT_OUTLINE, col));
    }
    if (!beginShape({col})) return;
    color(col);
    glLineWidth(lineWidth);
    // The half pixel puts the line on pixel centres: x = 0 with w = 10 runs from 0.5 to 9.5,
    // inside the filled rectangle's pixels 0 to 9. The clamp keeps an empty rectangle from turning
    // inside out.
    auto pts = roundedOutline(x + 0.5f, y + 0.5f, std::max(0.0f, w - 1), std::max(0.0f, h - 1), roundness, accuracy);
    glBegin(GL_LINE_LOOP);
    for (auto& p : pts) glVertex2f(p.x, p.y);
    glEnd();
    // Line width is lasting GL state, so it goes back to 1 for whatever draws next.
    glLineWidth(1.0f);
}

void Circle::Draw(const Rgba& col) const { DrawDisk(col, col, 0.0f); }

void Circle::DrawOutline(const Rgba& col) const {
    if (K().recording) {
        DrawCall c = call(DrawCall::CIRCLE_OUTLINE);
        c.x = pos.x; c.y = pos.y; c.radius = radius; c.lineWidth = lineWidth; c.color = col;
        return record(c);
    }
    if (!beginShape({col})) return;
    int n = circleSegments(radius, accuracy);
    color(col);
    glLineWidth(lineWidth);
    glBegin(GL_LINE_LOOP);
    // Stops short of n because the line loop closes itself.
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * float(M_PI) * i / n;
        glVertex2f(pos.x + radius * std::cos(a), pos.y + radius * std::sin(a));
    }
    glEnd();
    glLineWidth(1.0f);
}

void Circle::DrawDisk(const Rgba& inner, const Rgba& outer, float innerRadius) const {
    if (K().recording) {
        // Circle::Draw comes through here too, and this test gives it the plain CIRCLE_FILL
        // record. For a disk, the record's w holds the inner radius, not a width.
        bool plain = inner == outer && innerRadius == 0.0f;
        DrawCall c = call(plain ? DrawCall::CIRCLE_FILL : DrawCall::CIRCLE_DISK);
        c.x = pos.x; c.y = pos.y; c.radius = radius; c.color = inner; c.color2 = outer; c.w = innerRadius;
        return record(c);
    }
    if (!beginShape({inner, outer})) return;
    int n = circleSegments(radius, accuracy);
    glBegin(GL_TRIANGLE_STRIP);
    // Inner and outer points alternate along the strip, and i == n repeats the first pair to close
    // the ring. With an inner radius of 0 the inner points all fall on the centre, which makes a
    // full disk.
    for (int i = 0; i <= n; ++i) {
        float a = 2.0f * float(M_PI) * i / n, c = std::cos(a), s = std::sin(a);
        color(inner);
        glVertex2f(pos.x + innerRadius * c, pos.y + innerRadius * s);
        color(outer);
        glVertex2f(pos.x + radius * c, pos.y + radius * s);
    }
    glEnd();
}

void Line::Draw(const Rgba& col) const { Draw(col, col); }

void Line::Draw(const Rgba& start, const Rgba& end) const {
    if (K().recording) {
        DrawCall c = call(DrawCall::LINE);
        // The record's w and h hold the end point here, not a size.
        c.x = x1; c.y = y1; c.w = x2; c.h = y2; c.lineWidth = width; c.color = start; c.color2 = end;
        return record(c);
    }
    if (!beginShape({start, end})) return;
    glLineWidth(width);
    glBegin(GL_LINES);
    color(start); glVertex2f(x1 + 0.5f, y1 + 0.5f);
    color(end); glVertex2f(x2 + 0.5f, y2 + 0.5f);
    glEnd();
    glLineWidth(1.0f);
}

void Point::Draw(const Rgba& col) const {
    if (K().recording) {
        DrawCall c = call(DrawCall::POINT);
        c.x = x; c.y = y; c.color = col;
        return record(c);
    }
    if (!beginShape({col})) return;
    color(col);
    glBegin(GL_POINTS);
    glVertex2f(x + 0.5f, y + 0.5f);
    glEnd();
}

void LineStrip::Draw(const Rgba& start, const Rgba& end) const {
    if (K().recording) {
        DrawCall c = call(DrawCall::STRIP, this);
        // The points are copied, so later changes to the strip don't alter the record. Strips too
        // short to draw are recorded as well.
        c.lineWidth = width_; c.color = start; c.color2 = end; c.points = pts_;
        return record(c);
    }
    // At least two points are needed, which also keeps the division by size - 1 below from
    // dividing by zero.
    if (pts_.size() < 2 || !beginShape({start, end})) return;
    glLineWidth(width_);
    glBegin(GL_LINE_STRIP);
    for (size_t i = 0; i < pts_.size(); ++i) {
        // The colour moves by point index, not by distance: five points take fractions 0, 0.25,
        // 0.5, 0.75 and 1, however unevenly they are spaced.
        color(start.MixWith(end, float(i) / float(pts_.size() - 1)));
        glVertex2f(pts_[i].x, pts_[i].y);
    }
    glEnd();
    glLineWidth(1.0f);
}

}  // namespace ol
