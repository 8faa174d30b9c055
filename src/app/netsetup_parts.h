// What the host's and the client's set-up screens draw alike: the seat rows,
// the map beside the chat, the options box, and the chat widgets.
#pragma once

#include <string>

struct _button;
struct _listbox;
struct _textline;

namespace ol {
class Bitmap;
}

// Rows of the seats are this far apart.
inline int seat_row(int i) { return 116 * i; }

// The seat's army picture, or the picture of a seat without army.
ol::Bitmap* seat_army_picture(int p);
// The white square behind a seat's army picture.
void draw_army_square(int p);
// "Team" in black with a thin white outline above the team picture.
void draw_team_word(int p);
// The picture of a seat that has no army, or the seat's army, at its row.
void draw_seat_army(int p);
void draw_ready_mark(int p);
void draw_computer_mark(int p);
// A dark cover over a control that waits for the host.
void draw_waiting_cover(const _button& b);
// The minimap rebuilt in the players' tints.
void rebuild_minimap();
// The options box of the client, with its top left corner at (x, y).
void list_gamestats(int x, int y);

// The chat box, and the chat line of width w under it.
void init_setup_chat(_listbox& box, _textline& line, int w);
// Adds a line to the box and shows the end.
void chat_line(_listbox& box, const std::string& text);

// Drops the lobby server's connection where it is up.
void leave_lobby();
// The game and chat engines stop taking connections.
void stop_listening();
