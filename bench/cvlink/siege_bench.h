// The engine's server under the attacks of a hostile peer, beside the
// network benchmark's other figures.
#pragma once

// Registers one benchmark per attack (and one without).
void registerSiege();
// The figures of the attacks that ran, as a table.
void printSiege();
