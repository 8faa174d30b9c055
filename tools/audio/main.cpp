// qv_audiogen: writes the game's sound effects and music.
//   qv_audiogen DATA_DIR            everything: DATA_DIR/sfx/*.wav and DATA_DIR/*.ogg
//   qv_audiogen DATA_DIR --sfx      only the effects
//   qv_audiogen DATA_DIR --track F  only the tune F (e.g. victory.ogg)
//   qv_audiogen --list              the tunes with their titles and lengths
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "music.h"
#include "sfx.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--list") {
        for (const auto& t : qvaudio::track_list()) {
            int s = static_cast<int>(t.seconds + 0.5);
            std::printf("%s\t%s\t%d:%02d\n", t.file.c_str(), t.title.c_str(), s / 60, s % 60);
        }
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: qv_audiogen DATA_DIR [--sfx | --track FILE]\n");
        return 2;
    }
    std::string dir = argv[1];
    std::string mode = argc >= 3 ? argv[2] : "";
    bool ok = true;
    if (mode.empty() || mode == "--sfx") {
        mkdir((dir + "/sfx").c_str(), 0755);
        ok = qvaudio::write_effects(dir + "/sfx") && ok;
    }
    if (mode.empty()) {
        for (const auto& t : qvaudio::track_list()) ok = qvaudio::write_track(t.file, dir + "/" + t.file) && ok;
    } else if (mode == "--track" && argc >= 4) {
        ok = qvaudio::write_track(argv[3], dir + "/" + argv[3]) && ok;
    } else if (mode != "--sfx") {
        std::fprintf(stderr, "unknown option %s\n", mode.c_str());
        return 2;
    }
    if (!ok) std::fprintf(stderr, "qv_audiogen: could not write everything into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
