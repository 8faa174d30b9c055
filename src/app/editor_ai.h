// The map editor edits the computer player's profile in force; this hands
// it the profile and the profile files.
#pragma once

void install_editor_ai();
