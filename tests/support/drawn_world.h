// The small world of world_fixture.h with pictures made in memory, the
// recording backend, and the presentation's hooks in the core.
#pragma once

#include "present/core_hooks.h"
#include "present/draw.h"
#include "present/particle.h"
#include "recording_kit.h"
#include "world_fixture.h"

namespace world {

using recording_kit::fill_set;
using recording_kit::picture_of;
using recording_kit::queued;

// Pictures, fonts and the screen once per program, released at its end.
class Pictures : public ::testing::Environment {
public:
    void SetUp() override {
        recording_kit::open_screen();
        ASSERT_TRUE(normal.Load(recording_kit::kFont, 12, 12));
        ASSERT_TRUE(big.Load(recording_kit::kFont, 18, 18));
        fill_set(land, "land", 24, 32, 32);
        fill_set(river, "river", 16, 32, 32);
        fill_set(sea, "sea", 8, 32, 32);
        fill_set(shoal, "shoal", 30, 32, 32);
        fill_set(buildings, "buildings", 5, 32, 48);  // taller than a tile
        fill_set(special, "special", 2, 32, 32);
        fill_set(glb, "glb", 58, 32, 32);
        fill_set(nukeboom, "nukeboom", 27, 64, 64);
        for (int t = 0; t < TYPES; ++t) fill_set(units[t], "units", 50, 32, 32);
    }
    void TearDown() override {
        for (bitmapdat* set : {&land, &river, &sea, &shoal, &buildings, &special, &glb, &nukeboom}) set->destroy();
        for (bitmapdat& set : units) set.destroy();
    }
};
inline ::testing::Environment* const pictures = ::testing::AddGlobalTestEnvironment(new Pictures);

// The world before each test, as the running game presents it.
class DrawnWorld : public World {
protected:
    void SetUp() override {
        World::SetUp();
        install_core_hooks();
        drawqueue.clear();
        clear_particles();
        ol::Recorder::Clear();
    }

    void TearDown() override {
        World::TearDown();
        drawqueue.clear();
        clear_particles();
    }
};

}  // namespace world
