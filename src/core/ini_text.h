// The settings file as text: a check before Allegro's reader sees it, and the
// writer of one section that leaves every other byte of the file as it was.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Strict UTF-8 without NUL bytes: the only text the configuration reader is given.
bool valid_settings_text(const std::string& bytes);

// `text` with the keys of [section] set to the values, in the file's own
// "key = value" lines; keys it lacks are added at the end of the section (the
// section at the end of the text). Section and key names match without regard
// to case. A line whose value is already the one given stays byte for byte.
std::string with_ini_values(const std::string& text, const std::string& section,
                            const std::vector<std::pair<std::string, std::string>>& values);
