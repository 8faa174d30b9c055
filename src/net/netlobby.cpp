// Not built yet: nothing goes to the lobby server.
#include "net/netlobby.h"

void addID(CvBytes&, const char*) {}
void prependID(CvBytes&, const char*) {}
std::string getID(CvBytes&) { return "AAAA"; }
void send_lobbydata(std::string) {}
