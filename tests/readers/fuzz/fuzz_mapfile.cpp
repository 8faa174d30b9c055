// The map reader over any file: a map it takes loads whole into the world.
// Seeds: the shipped maps.
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    reader_fuzz::shipped_rules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reader_fuzz::between_inputs();
    reader_fuzz::write_input("fuzz.map", data, size);
    _mapfile m;
    std::string why;
    if (!read_map_file("fuzz.map", -1, m, why)) return 0;
    if (!load_map("Fuzz", "fuzz.map", true)) std::abort();
    reader_fuzz::check_world();
    return 0;
}
