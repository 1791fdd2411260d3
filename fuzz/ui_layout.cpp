// The screen layout files. Whatever the text, parse either throws LayoutError or returns widgets
// that can be built: each accepted layout is built into a fresh world, every top-level entry in
// turn, as a scene builds it.
#include "platform/ui/ui_layout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::UiLayout layout;
    try {
        layout = engine::UiLayout::parse(text, "fuzz.json");
    } catch (const engine::LayoutError&) {
        return 0;
    }
    engine::World world;
    for (const engine::WidgetEntry& root : layout.roots())
        engine::buildWidget(world, root, nullptr);
    world.frame(0);
    return 0;
}
