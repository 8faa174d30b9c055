#pragma once

// Fills the core's hook table with the presentation's sounds, particles,
// redraws, texts, music and view.
void install_core_hooks();
