#include "present/draw.h"
#include "core/map.h"
