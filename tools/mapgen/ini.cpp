/*
 * Splits settings text into sections of key and value pairs, refusing lines that stray from the
 * writer's form. Parsing goes on after a bad line, so one run reports them all with their line
 * numbers. Sections and keys keep their file order, and lookups compare names exactly. Values stay
 * text; parse_int is the separate strict step that turns one into a number.
 */
#include "ini.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace mapgen {

namespace {

std::string line_tag(int n) { return "line " + std::to_string(n) + ": "; }

bool valid_key(const std::string& k) {
    if (k.empty()) return false;
    // The cast matters: isalnum is undefined for the negative values a plain char can hold for
    // bytes above 127.
    for (char c : k)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

}  // namespace

IniFile IniFile::parse(const std::string& text, Problems& problems) {
    IniFile ini;
    std::string section;
    bool in_section = false;
    size_t pos = 0;
    int lineno = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line is still parsed after this complaint. Setting end to the text size puts
        // pos past it, which ends the loop.
        if (end == std::string::npos) {
            problems.push_back("the file does not end with a line break");
            end = text.size();
        }
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineno;
        if (line.empty()) continue;
        if (line.find('\r') != std::string::npos || line.find('\t') != std::string::npos) {
            problems.push_back(line_tag(lineno) + "tabs and carriage returns are not allowed");
            continue;
        }
        if (line.front() == '[') {
            // The length test has to come first, as it keeps size() - 2 from wrapping around on a
            // lone "[". The shortest section accepted is "[a]".
            if (line.size() < 3 || line.back() != ']' || !valid_key(line.substr(1, line.size() - 2))) {
                problems.push_back(line_tag(lineno) + "bad section line \"" + line + "\"");
                continue;
            }
            section = line.substr(1, line.size() - 2);
            if (ini.data_.count(section)) problems.push_back(line_tag(lineno) + "section [" + section + "] repeated");
            else ini.order_.push_back(section);
            // Creates the entry even when no key follows, so has_section finds empty sections. A
            // repeated section adds to the existing entry, and order_ lists it once.
            ini.data_[section];
            in_section = true;
            continue;
        }
        // The writer's form is "key = value"; an empty value is "key = ".
        size_t eq = line.find(" = ");
        if (eq == std::string::npos && line.size() >= 2 && line.compare(line.size() - 2, 2, " =") == 0)
            eq = line.size() - 2;
        if (eq == std::string::npos || !valid_key(line.substr(0, eq))) {
            problems.push_back(line_tag(lineno) + "not of the form \"key = value\": \"" + line + "\"");
            continue;
        }
        std::string key = line.substr(0, eq);
        // For "key = " the index eq + 3 equals the size and substr gives an empty text; for "key
        // =" it lies one past the size, where substr would throw. Only the first " = " splits, so
        // "a = b = c" has the value "b = c".
        std::string value = eq + 3 <= line.size() ? line.substr(eq + 3) : std::string();
        if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) {
            problems.push_back(line_tag(lineno) + "value of \"" + key + "\" has surrounding blanks");
            continue;
        }
        if (!in_section) {
            problems.push_back(line_tag(lineno) + "key \"" + key + "\" outside any section");
            continue;
        }
        auto& entries = ini.data_[section];
        bool dup = false;
        for (const auto& e : entries) dup = dup || e.first == key;
        // The first value stays in force when a key is repeated.
        if (dup) {
            problems.push_back(line_tag(lineno) + "key \"" + key + "\" repeated in [" + section + "]");
            continue;
        }
        entries.emplace_back(key, value);
    }
    return ini;
}

bool IniFile::has_section(const std::string& section) const { return data_.count(section) != 0; }

const std::string* IniFile::get(const std::string& section, const std::string& key) const {
    auto it = data_.find(section);
    if (it == data_.end()) return nullptr;
    for (const auto& e : it->second)
        if (e.first == key) return &e.second;
    return nullptr;
}

std::vector<std::string> IniFile::keys(const std::string& section) const {
    std::vector<std::string> out;
    auto it = data_.find(section);
    if (it != data_.end())
        for (const auto& e : it->second) out.push_back(e.first);
    return out;
}

bool parse_int(const std::string& s, int& out) {
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && s[i] == '-') { neg = true; ++i; }
    // At most nine digits are taken, so 999999999 is the largest value and neither long nor int
    // can overflow.
    if (i >= s.size() || s.size() - i > 9) return false;
    if (s[i] == '0' && s.size() - i > 1) return false;
    long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    // Zero has one spelling: "0" passes, "-0" and "00" do not. out is left alone on failure.
    if (neg && v == 0) return false;
    out = static_cast<int>(neg ? -v : v);
    return true;
}

}  // namespace mapgen
