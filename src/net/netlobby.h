// The lobby server's messages: four-letter tags, the list of games and
// players, and the host's listing of its game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvel/lowlevel/CvBytes.h"

void addID(CvBytes& bytes, const char* tag);
void prependID(CvBytes& bytes, const char* tag);
// Removes and returns the tag; "AAAA" (bytes left) when shorter than four.
std::string getID(CvBytes& bytes);

// The game's version as the lobby server is told it.
extern const char* const LOBBY_VERSION;

// A listed game's picture. Network play keeps only the tiles; the screen that
// draws the game makes the picture and hangs it here, so that it goes with
// the game.
struct preview_picture {
    virtual ~preview_picture() = default;
};

// The tiles of a listed game's map, row-major (y*l + x).
struct map_preview {
    std::vector<signed char> data_set;
    std::vector<signed char> data_num;
    unsigned l = 0, h = 0;
    std::unique_ptr<preview_picture> picture;  // made when first drawn

    // Copies l*h tiles of each array; the old picture goes.
    void set_tiles(unsigned l, unsigned h, const signed char* sets, const signed char* numbers);
};

// One game of the lobby list and its wire form.
struct listedgame {
    uint8_t players = 0;
    uint8_t maxplayers = 0;
    uint8_t mapw = 0, maph = 0;
    std::string name;
    std::string mapname;
    std::string address;
    map_preview preview;

    std::string get_name() const { return name; }
    std::string get_address() const { return address; }
    // The host's own game: the address is the server's to fill in.
    void update(int players, int maxplayers, const std::string& name, const std::string& mapname, int w, int h,
                const signed char* sets, const signed char* numbers);
    // Reads one game from the front of bytes, removing what it read; false
    // at the first field that is missing or out of range.
    bool get_from(CvBytes& bytes);
    // Strings longer than their length byte can say are cut at 255 bytes.
    void append_to(CvBytes& bytes) const;
};

extern std::vector<listedgame*> gamelist;  // owned
extern std::vector<std::string> playerlist;
extern std::string MOTD;
extern std::string connectmsg;   // shown once in the lobby chat box
extern std::string connectaddr;  // the chosen game's host

void clear_gamelist();
// Applies a decompressed "LOBD" body to both lists.
void get_lobby_data(CvBytes& body);

// The lobby connection (the lobby engine's slot net.lobbythread) is up.
bool lobby_connected();
// A message of tag and body on the lobby connection; nothing without one.
void lobby_send(const char* tag, const std::string& body = "");
void lobby_send(const char* tag, CvBytes body);
// "QLOB" naming every held game with the CRC of its wire form.
CvBytes held_games_request();
// One message from the lobby connection, its tag cut off into tag.
bool lobby_message(std::string& tag, CvBytes& body);
// The text that a server's "NAME" imposes, as the game's name fields carry it.
std::string imposed_name(const CvBytes& body);
// "There is already someone ... You are now <name>."
std::string renamed_line(const std::string& name);

// The host sends its game to the lobby server ("GUPD").
void send_lobbydata(std::string mapname);
// The "GUPD" body before compression, from the current map and seats.
CvBytes lobbydata(const std::string& mapname);
