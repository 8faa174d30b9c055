/*
 * Turns text from players into bounded printable ASCII and finds names that are still free.
 * Whether a name is in use is asked of the caller's function, so no state is kept here.
 */
#include "lobby/lobby_text.h"

namespace lobby {

std::string printable(const std::string& raw, size_t cap) {
    std::string out;
    for (char c : raw) {
        if (out.size() >= cap) break;
        const unsigned char u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7f) ? c : '?';
    }
    return out;
}

std::string cleanName(const std::string& raw) {
    std::string name;
    for (char c : raw) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) name += c;
    }
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return "Player";
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    // The cut can end just behind a blank inside the name, so the end is trimmed once more. The
    // first character is no blank, so something remains.
    name = name.substr(0, kMaxNameLength);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::string freeName(const std::string& wanted, const std::function<bool(const std::string&)>& taken) {
    if (!taken(wanted)) return wanted;
    for (unsigned n = 2;; ++n) {
        const std::string suffix = "(" + std::to_string(n) + ")";
        // A wanted name of 49 characters keeps 46 before "(2)" and 45 before "(10)".
        const std::string name = wanted.substr(0, kMaxNameLength - suffix.size()) + suffix;
        if (!taken(name)) return name;
    }
}

}  // namespace lobby
