// Process entry: Allegro prepares its platform side, then the game runs.
#include <allegro.h>

int ostrel_main();

int main() { return ostrel_main(); }
END_OF_MAIN()
