// The settings reader over any file: the settings, the armies and the unit
// types it takes, and the settings written back into it as the game does at
// shutdown. Nothing may loop, read past its tables or leave a unit type the
// rules can't use. Seed: the shipped data/ostrel.ini.
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reader_fuzz::between_inputs();
    reader_fuzz::write_input("fuzz.ini", data, size);
    use_settings_file("fuzz.ini");
    load_global_settings();
    load_army_settings();
    load_unit_settings();
    if (NUM_UNITS < 0 || NUM_UNITS > MAX_UNIT_TYPES) std::abort();
    save_global_settings();
    return 0;
}
