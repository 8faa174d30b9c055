#include "core/map.h"
#include "present/draw.h"
