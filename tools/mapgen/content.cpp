/*
 * Carries the content tree from its sources to the shipped files and checks the result. generate
 * loads the rules first, then turns plans and presets into texts held in memory under their
 * relative paths, and write_files puts such a set on disk. check_tree goes the other way: it reads
 * the shipped files back, checks each alone and then the maps as a collection. Problems are
 * gathered as texts rather than stopping at the first, except that unusable rules end the run,
 * since the later steps depend on them.
 */
#include "content.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "plan.h"

namespace mapgen {

namespace fs = std::filesystem;

namespace {

// Files of a folder with the given extension, sorted by name.
std::vector<fs::path> listing(const fs::path& dir, const std::string& ext) {
    std::vector<fs::path> out;
    std::error_code ec;
    // A missing folder gives an empty list and no error; check_tree reports empty folders itself.
    if (!fs::is_directory(dir, ec)) return out;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
    // Directory order is unspecified, so sorting keeps the order of processing and of the messages
    // the same on every run.
    std::sort(out.begin(), out.end());
    return out;
}

void prefix(Problems& into, const std::string& who, const Problems& from) {
    for (const auto& p : from) into.push_back(who + ": " + p);
}

// The building kinds a map's players own decide which kinds its profile must want.
void base_needs(const MapData& map, bool needs[3]) {
    needs[0] = needs[1] = needs[2] = false;
    // Neutral buildings, with a negative owner, ask nothing of the profile. The index counts from
    // kFactory, and check_profile reads the three entries as land, air and sea.
    for (const Tile& t : map.tiles)
        if (t.is_base() && t.owner >= 0) needs[t.number - kFactory] = true;
}

}  // namespace

bool read_file(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return !in.bad();
}

bool load_tree_rules(const fs::path& root, IniFile& ini, Rules& rules, Problems& problems) {
    std::string text;
    if (!read_file(root / kIniPath, text)) {
        problems.push_back(std::string(kIniPath) + ": cannot be read");
        return false;
    }
    // A fresh list lets the return value reflect this file alone, even when the caller's list
    // already holds problems.
    Problems p;
    ini = IniFile::parse(text, p);
    rules = load_rules(ini, p);
    prefix(problems, kIniPath, p);
    return p.empty();
}

Problems generate(const fs::path& root, Files& out) {
    Problems problems;
    IniFile ini;
    Rules rules;
    if (!load_tree_rules(root, ini, rules, problems)) return problems;
    for (const fs::path& path : listing(root / kPlanDir, ".txt")) {
        std::string text, name = path.stem().string();
        Problems p;
        Plan plan;
        if (!read_file(path, text)) p.push_back("cannot be read");
        else if (parse_plan(name, text, rules, plan, p)) {
            // One bad plan does not stop the others, so out may be partly filled when problems are
            // returned. Callers should look at the problems before writing, as main does.
            out["maps/" + name + ".map"] = write_map(plan.map);
            out["maps/" + name + ".ai"] = write_profile(plan.profile);
        }
        prefix(problems, path.filename().string(), p);
    }
    for (const fs::path& path : listing(root / kPresetDir, ".txt")) {
        std::string text, name = path.stem().string();
        Problems p;
        Profile profile;
        if (!read_file(path, text)) p.push_back("cannot be read");
        else if (parse_preset(text, rules, profile, p)) out["ai/" + name + ".ai"] = write_profile(profile);
        prefix(problems, path.filename().string(), p);
    }
    return problems;
}

Problems write_files(const fs::path& out_root, const Files& files) {
    Problems problems;
    for (const auto& [rel, contents] : files) {
        fs::path path = out_root / rel;
        std::error_code ec;
        // The error code is not looked at, because a folder that could not be made shows up below
        // as a file that cannot be written.
        fs::create_directories(path.parent_path(), ec);
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << contents;
        // Closing flushes the buffer, so the test has to come after it to notice a full disk.
        f.close();
        if (!f) problems.push_back(path.string() + ": cannot be written");
    }
    return problems;
}

Files shipped_files(const fs::path& root) {
    Files files;
    for (const auto& [dir, ext] : {std::pair<std::string, std::string>{"maps", ".map"}, {"maps", ".ai"}, {"ai", ".ai"}})
        for (const fs::path& path : listing(root / dir, ext)) {
            std::string text;
            read_file(path, text);
            files[dir + "/" + path.filename().string()] = text;
        }
    return files;
}

Problems check_tree(const fs::path& root) {
    Problems problems;
    IniFile ini;
    Rules rules;
    if (!load_tree_rules(root, ini, rules, problems)) return problems;
    prefix(problems, kIniPath, check_settings(ini));
    prefix(problems, kIniPath, check_rules(rules));

    std::vector<MapData> maps;
    for (const fs::path& path : listing(root / "maps", ".map")) {
        std::string text, who = "maps/" + path.filename().string();
        Problems p;
        MapData map;
        // read_map does not set the name, and check_map both tests it and puts it in front of its
        // messages.
        map.name = path.stem().string();
        if (!read_file(path, text)) p.push_back("cannot be read");
        else if (read_map(text, map, p)) {
            for (const auto& m : check_map(map, rules)) p.push_back(m);
            // A map that parses joins the collection even if check_map complained, so one fault
            // does not also raise messages about missing kinds of map. check_collection must
            // therefore cope with bad unit types.
            maps.push_back(map);
        }
        prefix(problems, who, p);

        std::string ai_who = "maps/" + map.name + ".ai";
        Problems q;
        Profile profile;
        bool needs[3];
        // The profile is checked against what the players own on this very map: if they hold only
        // factories, a profile without ships passes.
        base_needs(map, needs);
        if (!read_file(root / ai_who, text)) q.push_back("is missing");
        else if (read_profile(text, static_cast<int>(rules.types.size()), profile, q))
            q = check_profile(profile, rules, "profile", needs);
        prefix(problems, ai_who, q);
    }
    // The loop above starts from the maps and would never notice a profile whose map is gone.
    for (const fs::path& path : listing(root / "maps", ".ai"))
        if (!fs::exists(fs::path(path).replace_extension(".map")))
            problems.push_back("maps/" + path.filename().string() + ": has no map beside it");
    if (maps.empty()) problems.push_back("maps/: holds no map");

    // A preset is tied to no map, so it has to want land, air and sea units alike.
    const bool all[3] = {true, true, true};
    int presets = 0;
    for (const fs::path& path : listing(root / "ai", ".ai")) {
        std::string text, who = "ai/" + path.filename().string();
        Problems p;
        Profile profile;
        if (!read_file(path, text)) p.push_back("cannot be read");
        else if (read_profile(text, static_cast<int>(rules.types.size()), profile, p))
            p = check_profile(profile, rules, "preset", all);
        prefix(problems, who, p);
        ++presets;
    }
    if (presets == 0) problems.push_back("ai/: holds no preset");
    for (const auto& p : check_collection(maps, rules)) problems.push_back(p);
    return problems;
}

}  // namespace mapgen
