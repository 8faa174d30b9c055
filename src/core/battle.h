// Battles and the explosions they leave behind.
#pragma once

#include "core/fire.h"
