// qv_mapgen: turns the map plans into the shipped maps and profiles, and
// checks the shipped content.
//
//   qv_mapgen generate <root> [<out>]   plans of <root> -> <out> (default <root>)
//   qv_mapgen check <root>              checks the content of <root>
#include <cstdio>
#include <string>

#include "content.h"

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    mapgen::Problems problems;
    if (cmd == "generate" && (argc == 3 || argc == 4)) {
        mapgen::Files files;
        problems = mapgen::generate(argv[2], files);
        if (problems.empty()) problems = mapgen::write_files(argc == 4 ? argv[3] : argv[2], files);
        if (problems.empty()) std::printf("wrote %zu files\n", files.size());
    } else if (cmd == "check" && argc == 3) {
        problems = mapgen::check_tree(argv[2]);
        if (problems.empty()) std::printf("content is sound\n");
    } else {
        std::fprintf(stderr, "usage: qv_mapgen generate <root> [<out>] | qv_mapgen check <root>\n");
        return 2;
    }
    for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
    return problems.empty() ? 0 : 1;
}
