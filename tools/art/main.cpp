// qv_artgen: draws every picture of the game.
//   qv_artgen DATA_DIR [SET ...]   writes DATA_DIR/graphics/... ; with SET names
//                                  (e.g. tiles/land, units/unit3, misc) only those
//   qv_artgen --sheet OUT.png DIR  contact sheet of a picture folder, for review
//   qv_artgen --map DATA_DIR MAP OUT.png  a map drawn with the tiles, for review
//   qv_artgen --over OUT.png A.png B.png@x,y ...  pictures stacked, for review
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "generate.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qv_artgen DATA_DIR [SET ...] | --sheet OUT.png DIR [scale]\n");
        return 2;
    }
    std::string a1 = argv[1];
    if (a1 == "--sheet") {
        if (argc < 4) return 2;
        int scale = argc >= 5 ? std::atoi(argv[4]) : 2;
        return qvart::contact_sheet(argv[3], argv[2], scale) ? 0 : 1;
    }
    if (a1 == "--over" && argc >= 4) {
        return qvart::overlay(argv[2], std::vector<std::string>(argv + 3, argv + argc)) ? 0 : 1;
    }
    if (a1 == "--map" && argc >= 5) return qvart::render_map(argv[2], argv[3], argv[4]) ? 0 : 1;
    std::vector<std::string> only(argv + 2, argv + argc);
    return qvart::generate_all(a1, only) ? 0 : 1;
}
