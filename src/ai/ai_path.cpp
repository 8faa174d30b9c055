#include "ai/ai_path.h"

#include <algorithm>

#include "core/map.h"
#include "core/player.h"
#include "platform/random.h"

namespace {

std::vector<_aipath> no_path() { return std::vector<_aipath>(1, _aipath{-1, 0}); }

int team_of_reference(int ref) {
    if (ref < 0 || ref / 100 > 3) return -1;
    return player[ref / 100].team;
}

}  // namespace

std::vector<_aipath> best_aipath(int plyr, int /*mtype*/, int ox, int oy, int tx, int ty) {
    const _map& m = worldmap;
    if (!m.in_bounds(tx, ty) || m.tile[tx][ty].step == 999) return no_path();
    const int team = plyr >= 0 && plyr <= 3 ? player[plyr].team : -1;

    std::vector<_aipath> back;
    back.reserve(25);
    // No path on the map is longer than the map has tiles; a longer walk means
    // the path map was not built from this origin.
    const size_t longest = size_t(m.l) * size_t(m.h);
    int x = tx, y = ty;
    static const int dx[5] = {0, 1, 0, 0, -1}, dy[5] = {0, 0, 1, -1, 0};
    while (x != ox || y != oy) {
        if (back.size() >= longest) return no_path();
        int best = 999, bestdir = -1, last = 0;
        for (int d = 1; d <= 4; ++d) {
            const int nx = x + dx[d], ny = y + dy[d];
            if (!m.in_bounds(nx, ny)) continue;
            const _tile& t = m.tile[nx][ny];
            int v = t.step;
            if (t.unit != -1 && team_of_reference(t.unit) != team) v = 999;
            last = t.step;
            if (v < best) {
                best = v;
                bestdir = d;
            }
            if (v == best && qv_rand() % 2 == 0) bestdir = d;
        }
        if (bestdir == -1) return no_path();
        back.push_back(_aipath{bestdir, last});
        x += dx[bestdir];
        y += dy[bestdir];
    }

    std::vector<_aipath> path;
    path.reserve(25);
    static const int inverse[5] = {0, 4, 3, 2, 1};
    for (auto it = back.rbegin(); it != back.rend(); ++it) path.push_back(_aipath{inverse[it->dir], it->total_moves});
    return path;
}
