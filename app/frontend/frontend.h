#pragma once
// The desktop front end: a window that draws the world and feeds it input.
#include "app_options.h"
#include "platform/engine/world.h"

// Runs the frame loop in a window until the player quits; returns the process exit code.
int runWindowed(engine::World& world, const AppOptions& options);
