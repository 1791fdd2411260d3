#pragma once
// The shipped screen layouts, assets/ui/<name>.json: one per scene, and "banner" for the banner
// the whole run shares.
#include <memory>
#include <string_view>

#include "platform/ui/ui_layout.h"

// The layout of that name, read once; throws engine::LayoutError when the file is damaged.
std::shared_ptr<const engine::UiLayout> shippedLayout(std::string_view name);

// Reads every shipped layout, so that a damaged file stops the game at start.
void loadShippedLayouts();
