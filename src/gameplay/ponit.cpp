/*
 * Clears the flag at start, whatever value it had before.
 */
#include "gameplay/ponit.h"

void Ponit::start() { Assigned = false; }
