// The computer player's profiles.
#pragma once

#include <string>

// What a computer player buys: a weight (preference) and a limit per unit type.
struct _ai_type {
    std::string name;
    int weight[30] = {};
    int limit[30] = {};
};

extern _ai_type theai;      // the profile in force
extern _ai_type defaultai;  // the fall-back when a profile can't be read

// Profiles are files of whitespace-separated integers: for each unit type
// its weight, then its limit. Entries a file lacks are 0.
void load_ai(std::string mapname);           // "maps/<mapname>.ai"
void load_ai_from_file(std::string path);
void load_default_ai();
void save_new_aiprofile(std::string name);   // "ai/<name>.ai"

// Names that become file names: letters, digits, blanks and _ - . ( ) only,
// not starting with a dot and without "..".
bool safe_profile_name(const std::string& name);
