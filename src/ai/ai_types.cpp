#include "ai/ai_types.h"

#include <cctype>
#include <cstdio>
#include <fstream>

#include "core/ostrel.h"

_ai_type theai;
_ai_type defaultai;

namespace {

void ai_error(const std::string& line) {
    if (FILE* f = std::fopen("ai_error.txt", "a")) {
        std::fputs(line.c_str(), f);
        std::fclose(f);
    }
}

int profile_entries() { return NUM_UNITS < 0 ? 0 : NUM_UNITS > 30 ? 30 : NUM_UNITS; }

}  // namespace

bool safe_profile_name(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.' || name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != ' ' && c != '_' && c != '-' && c != '.' && c != '(' && c != ')') return false;
    return true;
}

void load_ai_from_file(std::string path) {
    std::ifstream in(path);
    if (!in) {
        theai = defaultai;
        ai_error("Couldn't find " + path + ", using default instead.\n");
        return;
    }
    // What the file lacks is 0, whatever the profile held before.
    _ai_type read;
    read.name = theai.name;
    const int n = profile_entries();
    bool complete = true;
    for (int i = 0; i < n && complete; ++i) {
        int w = 0, l = 0;
        complete = bool(in >> w);
        if (complete) read.weight[i] = w;
        complete = complete && bool(in >> l);
        if (complete) read.limit[i] = l;
    }
    if (!complete) ai_error("Couldn't read all of " + path + ", the missing entries are 0.\n");
    theai = read;
}

void load_ai(std::string mapname) {
    if (!safe_profile_name(mapname)) {
        theai = defaultai;
        ai_error("Refused the AI profile of map \"" + mapname + "\": not a plain name, using default instead.\n");
        return;
    }
    load_ai_from_file("maps/" + mapname + ".ai");
}

void load_default_ai() { theai = defaultai; }

void save_new_aiprofile(std::string name) {
    if (!safe_profile_name(name)) {
        ostdebug("Refused to save the AI profile \"" + name + "\": not a plain name");
        return;
    }
    FILE* f = std::fopen(("ai/" + name + ".ai").c_str(), "w");
    if (!f) return;
    for (int i = 0; i < profile_entries(); ++i) std::fprintf(f, "%d\n%d\n", theai.weight[i], theai.limit[i]);
    std::fclose(f);
}
