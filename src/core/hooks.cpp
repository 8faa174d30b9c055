/*
 * Defines the single hook table, its entries null until set.
 */
#include "core/hooks.h"

_core_hooks core_hooks;
