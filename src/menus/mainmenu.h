#pragma once
// Screen 0: the title menu and its sub-screens.
int menu();
