#include "core/battle.h"
