#pragma once
// Screen 2: the map editor.
int mapedit();
