// What the map editor's files share among themselves.
#pragma once

// Each file's screens as on the editor's first visit.
void reset_start_screens();
void reset_paint_screen();
void reset_tile_dialogs();
void reset_check_and_save();
void reset_ai_screen();

// The painting screen's copy mode: three presses choose a block of tiles
// and where it goes.

enum copy_stage {
    COPY_OFF = -1,
    COPY_TOP_LEFT = 0,      // waiting for the source's top-left corner
    COPY_BOTTOM_RIGHT = 1,  // waiting for its bottom-right corner
    COPY_RELEASE = 2,       // the source is chosen; waiting for the button to be let go
    COPY_DESTINATION = 3,   // waiting for the destination
};

struct copy_mode {
    int stage = COPY_OFF;
    int tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0;
};

// The prompt and the corner marks; the right button leaves the mode.
void copy_prompts(copy_mode& c);
// The press that chose the source has been let go.
void copy_release(copy_mode& c);
// The left button held on tile (tx, ty); true when the block was copied.
bool copy_press(copy_mode& c, int tx, int ty);
