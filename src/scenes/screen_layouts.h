#pragma once
// The shipped screen layouts, assets/ui/<name>.json: one per scene, and "banner" for the banner
// the whole run shares.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/ui_layout.h"

// The layout of that name, read once; throws engine::LayoutError when the file is damaged.
std::shared_ptr<const engine::UiLayout> shippedLayout(std::string_view name);

// Reads every shipped layout, so that a damaged file stops the game at start.
void loadShippedLayouts();

// A button that opens a page in the browser is offered only when the settings name that page:
// without one it could only do nothing. Hides the button at `path` when `page` is empty.
void offerPageButton(engine::SceneWiring& ui, std::string_view path, const std::string& page);
