// attack.cpp -- attack and check detection on the current board, and the hanging-material
// measure of the evaluation.
//
// Writes check_tab (find_checks); everything else only reads.

#include "quenox.h"

// ---- attack and check detection ----------------------------------------------------------



// ---- hanging material --------------------------------------------------------------------
