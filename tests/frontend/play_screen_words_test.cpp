// The play screen names what it shows: the counters the game writes into the scene's texts are
// drawn once, labelled, over the view, so no bare number of theirs is painted beside them.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "core/save_store.h"
#include "frontend/window/widget_painter.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/widgets.h"
#include "scenes/scenes.h"

namespace {

bool bareNumber(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return std::isdigit(c) || c == '/' || c == ' ' || c == ':';
    });
}

bool under(const engine::GameObject* o, const std::string& root) {
    for (; o; o = o->parent())
        if (o->name == root) return true;
    return false;
}

TEST(PlayScreenWords, NoCounterIsPaintedAsABareNumberWhileTheGameStillWritesThem) {
    engine::Log::setEcho(false);
    registerGameScenes();
    SaveStore::resetInMemory();
    engine::World world(engine::Services::forTests(1.7e9));
    engine::LogCapture log;
    world.loadScene("GamePlay");
    for (int i = 0; i < 3; ++i) world.frame(1.0f / 60);

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(engine::kScreenWidth, engine::kScreenHeight);
    io.DeltaTime = 1.0f / 60;
    frontend::FontSet fonts;
    fonts.load(io);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    frontend::InputBridge input(world);
    frontend::ScreenMapping mapping;
    frontend::PaintLog painted;
    frontend::PaintContext context{mapping, fonts, input, nullptr, 0.0, true, &painted};
    frontend::WidgetPainter(context).paintWidgets(world, *ImGui::GetBackgroundDrawList());
    ImGui::EndFrame();
    ImGui::DestroyContext();

    int words = 0;
    for (const frontend::Painted& p : painted) {
        if (p.kind != frontend::Painted::Kind::Text || !under(p.object, "pnGamePlay")) continue;
        ++words;
        EXPECT_FALSE(bareNumber(p.what)) << p.object->name << " shows a bare \"" << p.what << "\"";
    }
    EXPECT_GT(words, 5);  // the controls' own words are still there

    // The texts are still the game's: written, only not painted.
    for (const char* name : {"hitPointsText", "finalEnemyShowText", "KilledEnemies", "scores"}) {
        const auto* text =
            world.find(std::string("pnGamePlay/") + name)->getComponent<engine::Text>();
        ASSERT_NE(text, nullptr) << name;
        EXPECT_FALSE(text->text.empty()) << name;
    }
    EXPECT_EQ(world.find("pnGamePlay/hitPointsText")->getComponent<engine::Text>()->text, "100");
}

}  // namespace
