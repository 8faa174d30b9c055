/*
 * Checks that settings text is strict UTF-8 and rewrites chosen keys of one section. The writer
 * splits the text into lines that keep their own line breaks, edits matching lines in place,
 * inserts the keys it did not find and joins everything again. Lines it does not touch therefore
 * come out byte for byte.
 */
#include "core/ini_text.h"

#include <algorithm>
#include <cctype>

bool valid_settings_text(const std::string& bytes) {
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = (unsigned char)bytes[i];
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        unsigned cp;
        // The lead byte gives the number of continuation bytes and the top bits of the code point.
        // Leads 0xC0 and 0xC1 are left out because they could only encode values below 0x80.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;  // a continuation byte, an overlong lead or beyond U+10FFFF
        }
        // A sequence cut off by the end of the text is refused before its bytes are read: a
        // two-byte lead as the last byte gives 1 <= 1.
        if (n - i <= size_t(more)) return false;
        for (int k = 1; k <= more; ++k) {
            const unsigned char cc = (unsigned char)bytes[i + size_t(k)];
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses values that fit a shorter form, surrogates and values past the Unicode range.
        // Two-byte forms need no test, as lead 0xC2 already starts at 0x80.
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += size_t(more) + 1;
    }
    return true;
}

namespace {

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a])) ++a;
    while (b > a && std::isspace((unsigned char)s[b - 1])) --b;
    return s.substr(a, b - a);
}

bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

// A value is one line; a line break in it would start a key of its own.
std::string one_line(std::string v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return c == '\n' || c == '\r'; }), v.end());
    return v;
}

struct Line {
    std::string body, end;  // the text and its line break ("\n", "\r\n" or none)
};

}  // namespace

std::string with_ini_values(const std::string& text, const std::string& section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
    std::vector<Line> lines;
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        Line l;
        if (nl == std::string::npos) {
            l.body = text.substr(at);
            at = text.size();
        } else {
            l.body = text.substr(at, nl - at);
            l.end = "\n";
            at = nl + 1;
        }
        if (!l.body.empty() && l.body.back() == '\r') {
            l.body.pop_back();
            l.end = "\r" + l.end;
        }
        lines.push_back(std::move(l));
    }

    std::vector<bool> done(values.size(), false);
    bool inside = false;
    long last_key = -1;  // the last key line of the section; where missing keys go
    long header = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string t = trim(lines[i].body);
        if (!t.empty() && t[0] == '[') {
            const size_t close = t.find(']');
            inside = same_name(trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)), section);
            // Starting last_key at the header puts new keys directly below it when the section has
            // no keys yet. If the section appears again, its later keys are matched too and move
            // last_key on.
            if (inside && header < 0) header = long(i), last_key = long(i);
            continue;
        }
        if (!inside || t.empty() || t[0] == '#') continue;
        const size_t eq = lines[i].body.find('=');
        if (eq == std::string::npos) continue;
        // Any key line moves the insertion point, whether or not its key is one of those being
        // set.
        last_key = long(i);
        const std::string key = trim(lines[i].body.substr(0, eq));
        for (size_t k = 0; k < values.size(); ++k) {
            // Each value is used once, so a repeated key line further down keeps its text.
            if (done[k] || !same_name(key, values[k].first)) continue;
            done[k] = true;
            const std::string v = one_line(values[k].second);
            // Values are compared without surrounding spaces, so a difference in spacing alone
            // does not rewrite the line. Only the body is replaced; the line break stays.
            if (trim(lines[i].body.substr(eq + 1)) != trim(v)) lines[i].body = key + " = " + v;
            break;
        }
    }

    std::vector<Line> added;
    for (size_t k = 0; k < values.size(); ++k)
        if (!done[k]) added.push_back(Line{values[k].first + " = " + one_line(values[k].second), "\n"});
    if (!added.empty()) {
        if (header < 0) {
            if (!lines.empty() && lines.back().end.empty()) lines.back().end = "\n";
            if (!lines.empty()) lines.push_back(Line{"", "\n"});
            lines.push_back(Line{"[" + section + "]", "\n"});
            last_key = long(lines.size()) - 1;
        } else if (lines[size_t(last_key)].end.empty()) {
            // Without a break here, the first added key would run on from the section's last line.
            lines[size_t(last_key)].end = "\n";
        }
        lines.insert(lines.begin() + last_key + 1, added.begin(), added.end());
    }

    std::string out;
    for (const Line& l : lines) out += l.body + l.end;
    return out;
}
