// A strict reader for the settings file. It accepts only what Allegro's
// configuration writer produces itself ("[section]", "key = value", blank
// lines), so that writing settings back at shutdown leaves the rest intact.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mapgen {

using Problems = std::vector<std::string>;

class IniFile {
public:
    // Problems are appended as "line N: ..." texts.
    static IniFile parse(const std::string& text, Problems& problems);

    bool has_section(const std::string& section) const;
    // Null when the key is missing.
    const std::string* get(const std::string& section, const std::string& key) const;
    // Keys of a section in file order.
    std::vector<std::string> keys(const std::string& section) const;
    const std::vector<std::string>& sections() const { return order_; }

private:
    std::vector<std::string> order_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> data_;
};

// A decimal integer as Allegro reads it safely: no sign other than a leading
// minus, no leading zeros (Allegro would take them as octal).
bool parse_int(const std::string& s, int& out);

}  // namespace mapgen
