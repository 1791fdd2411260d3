#pragma once
// The desktop front end: a window that draws the world and feeds it input.
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "app_options.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

// Runs the frame loop in a window until the player quits; returns the process exit code. With
// a script in the options the script plays instead of the player: the runner's commands, each
// frame drawn and shown, plus `screenshot FILE.png`; `saved` and `earlier` feed its state lines
// as they do the headless runner's.
int runWindowed(engine::World& world, const AppOptions& options,
                std::function<nlohmann::json()> saved = {},
                std::vector<engine::LogLine> earlier = {});
