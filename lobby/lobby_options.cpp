#include "lobby/lobby_options.h"

#include <fstream>
#include <sstream>

#include "lobby/lobby_text.h"

namespace lobby {

namespace {

// A whole number within lo..hi, or false.
bool wholeNumber(const std::string& text, int lo, int hi, int& out) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const int n = std::stoi(text);
    if (n < lo || n > hi) return false;
    out = n;
    return true;
}

// The file's lines joined by blanks, at most kMaxMotdLength characters.
bool readMotdFile(const std::string& path, std::string& motd, std::string& err) {
    std::ifstream in(path);
    if (!in) {
        err = "cannot read the message of the day from " + path;
        return false;
    }
    std::string all;
    std::string line;
    while (std::getline(in, line) && all.size() <= kMaxMotdLength) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!all.empty() && !line.empty()) all += ' ';
        all += line;
    }
    motd = printable(all, kMaxMotdLength);
    return true;
}

bool readMisbehaviour(const std::string& list, Misbehaviour& m, std::string& err) {
    std::stringstream in(list);
    std::string item;
    bool any = false;
    while (std::getline(in, item, ',')) {
        if (item == "qnam") m.askName = true;
        else if (item == "qver") m.askVersion = true;
        else if (item == "eprt") m.portError = true;
        else if (item == "badlobd") m.badList = true;
        else if (item == "silent") m.silent = true;
        else {
            err = "unknown misbehaviour \"" + item + "\" (qnam, qver, eprt, badlobd, silent)";
            return false;
        }
        any = true;
    }
    if (!any) err = "--misbehave needs a list (qnam, qver, eprt, badlobd, silent)";
    return any;
}

const char* const kValueOptions[] = {"--port", "--motd", "--motd-file", "--max-clients", "--game-timeout", "--misbehave"};

bool takesValue(const std::string& name) {
    for (const char* o : kValueOptions)
        if (name == o) return true;
    return false;
}

// One option with its value; false with the error text set.
bool applyOption(const std::string& name, const std::string& value, LobbyOptions& o, std::string& err) {
    int seconds = 0;
    if (name == "--port") {
        if (wholeNumber(value, 1, 65535, o.port)) return true;
        err = "--port needs a port number from 1 to 65535";
    } else if (name == "--motd") {
        o.motd = printable(value, kMaxMotdLength);
        return true;
    } else if (name == "--motd-file") {
        return readMotdFile(value, o.motd, err);
    } else if (name == "--max-clients") {
        if (wholeNumber(value, 1, 1000, o.maxClients)) return true;
        err = "--max-clients needs a number from 1 to 1000";
    } else if (name == "--game-timeout") {
        if (wholeNumber(value, 1, 86400, seconds)) {
            o.gameTimeoutMs = seconds * 1000;
            return true;
        }
        err = "--game-timeout needs a number of seconds from 1 to 86400";
    } else if (name == "--misbehave") {
        return readMisbehaviour(value, o.misbehave, err);
    } else {
        err = "unknown option " + name + " (see --help)";
    }
    return false;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    for (size_t i = 0; i < args.size() && c.ok; ++i) {
        std::string name = args[i];
        if (name == "--help" || name == "-h") {
            c.help = true;
            continue;
        }
        std::string value;
        const size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else if (takesValue(name) && i + 1 < args.size()) {
            value = args[++i];
        } else {
            c.ok = false;
            c.error = takesValue(name)              ? name + " needs a value"
                      : name.rfind("--", 0) == 0 ? "unknown option " + name + " (see --help)"
                                                 : "unknown argument " + name + " (see --help)";
            break;
        }
        c.ok = applyOption(name, value, c.options, c.error);
    }
    return c;
}

std::string helpText() {
    return "Usage: quorvane-lobby [options]\n"
           "The Quorvane lobby server: players meet here, list the games they host and chat.\n"
           "\n"
           "  --port N            listen on TCP port N (default 41135)\n"
           "  --motd TEXT         the message of the day\n"
           "  --motd-file PATH    the message of the day from a file (its lines joined)\n"
           "  --max-clients N     connections held at once (default 256)\n"
           "  --game-timeout S    drop a listed game after S seconds without an update\n"
           "                      from its host (default 30)\n"
           "  --misbehave=LIST    test mode: misbehave as a game must survive; LIST is\n"
           "                      comma-separated, any of:\n"
           "                        qnam     ask for the name (\"QNAM\") after every list\n"
           "                        qver     ask for the version (\"QVER\") after every list\n"
           "                        eprt     tell every host after each of its updates that\n"
           "                                 its ports can't be reached (\"EPRT\")\n"
           "                        badlobd  answer every \"QLOB\" with a broken \"LOBD\", in\n"
           "                                 turn: not zlib; three bad entries before the\n"
           "                                 real list; an entry cut short; a keep marker\n"
           "                                 past the end; a player count past the names\n"
           "                        silent   take connections, never answer anything\n"
           "  --help              this text\n"
           "\n"
           "Ctrl+C or SIGTERM stops the server. It logs to standard output.\n";
}

}  // namespace lobby
