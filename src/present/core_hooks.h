#pragma once

// Fills the core's hook table with the presentation's sounds, particles and redraws.
void install_core_hooks();
