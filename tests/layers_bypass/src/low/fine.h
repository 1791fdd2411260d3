#pragma once
// Every include here keeps to the order of the layers.
#include <vector>

#include "../low/relative.h"
#include "low/angle.h"
#include "spaced.h"
