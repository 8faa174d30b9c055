/*
 * Wires the map editor to theai's weights and limits and to the functions that load and save
 * profiles.
 */
#include "app/editor_ai.h"

#include "ai/ai_types.h"
#include "menus/mapedit.h"

void install_editor_ai() {
    editor_ai.weight = theai.weight;
    editor_ai.limit = theai.limit;
    editor_ai.load_for_map = load_ai;
    editor_ai.load_from_file = load_ai_from_file;
    editor_ai.load_default = load_default_ai;
    editor_ai.save_preset = save_new_aiprofile;
}
