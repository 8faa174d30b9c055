// The presentation's side of the rules' hooks: particles, texts, music, the
// minimap and the view.
#pragma once

void install_present_hooks();
