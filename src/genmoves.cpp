// genmoves.cpp -- the three move generators: all pseudo-legal moves, the captures and queen
// promotions of the quiescence search, and the check evasions.
//
// Writes move_stack from know_stack[ply].ms on and know_stack[ply + 1].ms.

#include <cassert>

#include "quenox.h"

// ---- all moves and captures --------------------------------------------------------------



// ---- check evasions ----------------------------------------------------------------------
