// Every screen of the game shows pictures and words made for the player: no internal object name
// drawn as a caption, no image naming a picture the game does not have, no bare white box. The
// painter lists what it draws, so the screens are read without a window.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "core/save_store.h"
#include "frontend/art/art_catalog.h"
#include "frontend/window/widget_painter.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "scenes/scenes.h"

namespace {

using frontend::Painted;
using frontend::PaintLog;

// Dear ImGui with the window's fonts, drawing into lists nobody shows.
class OffscreenPainter {
  public:
    OffscreenPainter() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(engine::kScreenWidth, engine::kScreenHeight);
        io.DeltaTime = 1.0f / 60;
        fonts_.load(io);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~OffscreenPainter() { ImGui::DestroyContext(); }
    OffscreenPainter(const OffscreenPainter&) = delete;
    OffscreenPainter& operator=(const OffscreenPainter&) = delete;

    PaintLog paint(engine::World& world) {
        ImGui::NewFrame();
        frontend::InputBridge input(world);
        frontend::ScreenMapping mapping;
        PaintLog log;
        frontend::PaintContext context{mapping, fonts_, input, nullptr, 0.0, false, &log};
        frontend::WidgetPainter(context).paintWidgets(world, *ImGui::GetBackgroundDrawList());
        ImGui::EndFrame();
        return log;
    }

    ImDrawList& list() { return *ImGui::GetBackgroundDrawList(); }
    const frontend::FontSet& fonts() const { return fonts_; }

  private:
    frontend::FontSet fonts_;
};

// An object's name as the code knows it, not words for a player: one run of letters and digits
// with a hump of case ("GunTrackPad"), an underscore or a digit glued to letters ("Ak47Gun").
bool looksInternal(const std::string& s) {
    if (s.empty() || s.find(' ') != std::string::npos) return false;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const auto a = static_cast<unsigned char>(s[i - 1]), b = static_cast<unsigned char>(s[i]);
        if (std::islower(a) && std::isupper(b)) return true;
        if (std::isalpha(a) && std::isdigit(b)) return true;
    }
    return s.find('_') != std::string::npos;
}

TEST(ScreenArt, NoScreenShowsAnObjectNameOrABlankPlaceholder) {
    engine::Log::setEcho(false);
    registerGameScenes();
    OffscreenPainter painter;
    for (const char* scene : {"Login", "PasswordPopupTest", "MainMenu", "LevelSelection",
                              "LoadingScene", "GamePlay", "Demo"}) {
        SCOPED_TRACE(scene);
        SaveStore::resetInMemory();
        engine::World world(engine::Services::forTests(1.7e9));
        engine::LogCapture log;
        world.loadScene(scene);
        world.frame(1.0f / 60);
        world.frame(1.0f / 60);
        // Every panel at once: each object of the scene shown, whatever its screen shows first.
        std::set<std::string> names;
        std::size_t images = 0;
        for (engine::GameObject* o : world.objects()) {
            o->setActive(true);
            names.insert(o->name);
            images += o->getComponent<engine::Image>() != nullptr;
        }
        const PaintLog painted = painter.paint(world);
        std::size_t imagesPainted = 0;
        for (const Painted& p : painted) {
            const std::string where = p.object->name;
            switch (p.kind) {
                case Painted::Kind::MissingPicture:
                    ADD_FAILURE() << where << " names the picture \"" << p.what
                                  << "\", which the game does not have";
                    ++imagesPainted;
                    break;
                case Painted::Kind::Fill:
                    EXPECT_FALSE(p.untinted) << where << " is a bare white box";
                    ++imagesPainted;
                    break;
                case Painted::Kind::Picture:
                    ++imagesPainted;
                    break;
                case Painted::Kind::Text:
                    EXPECT_FALSE(looksInternal(p.what) && names.count(p.what))
                        << where << " shows the object name \"" << p.what << "\"";
                    break;
            }
        }
        EXPECT_EQ(imagesPainted, images) << "every image is drawn as a picture or a colour";
    }
    SaveStore::resetInMemory();
}

// A picture the catalogue lacks is drawn as its colour only: its id never becomes words.
TEST(ScreenArt, APictureIsDrawnNeverItsId) {
    OffscreenPainter painter;
    engine::World world(engine::Services::forTests(1.7e9));
    auto add = [&](const char* name, const char* picture) {
        engine::GameObject& o = world.createObject(name);
        o.transform().setPosition({640, 360, 0});
        auto& image = o.addComponent<engine::Image>();
        image.size = {200, 100};
        image.picture = picture;
    };
    add("PistolLocked", "PistolLocked");
    add("badge", "badge.locked");
    const PaintLog painted = painter.paint(world);
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[0].kind, Painted::Kind::MissingPicture);
    EXPECT_EQ(painted[0].what, "PistolLocked");
    EXPECT_EQ(painted[1].kind, Painted::Kind::Picture);
    EXPECT_EQ(painted[1].what, "badge.locked");
}

// Each picture of the catalogue draws in the box it is given (its outlines may reach a little
// beyond; the painter clips them), and no id is taken twice.
TEST(ScreenArt, EveryPictureDrawsInsideItsBox) {
    OffscreenPainter painter;
    std::set<std::string_view> ids;
    for (const frontend::art::Entry& e : frontend::art::all()) {
        SCOPED_TRACE(std::string(e.id));
        EXPECT_TRUE(ids.insert(e.id).second) << "taken twice";
        ImGui::NewFrame();
        ImDrawList& list = painter.list();
        const frontend::WindowBox box{{100, 200}, {300, 300}};
        e.draw({list, painter.fonts(), box, glm::vec4(1), 0.0});
        ASSERT_GT(list.VtxBuffer.Size, 0) << "draws nothing";
        const float margin = 6;
        int outside = 0;
        for (const ImDrawVert& v : list.VtxBuffer)
            outside += v.pos.x < box.min.x - margin || v.pos.x > box.max.x + margin ||
                       v.pos.y < box.min.y - margin || v.pos.y > box.max.y + margin;
        EXPECT_EQ(outside, 0);
        ImGui::EndFrame();
    }
}

// A banner rolls open and shut by its height scale: part way, its words keep their size and the
// bar cuts them; shut flat, they are not drawn at all. (Shrunk to fit instead, they were a line
// of specks left between the shop's tabs.)
TEST(ScreenArt, ASquashedTextIsCutNotShrunk) {
    OffscreenPainter painter;
    engine::World world(engine::Services::forTests(1.7e9));
    engine::GameObject& o = world.createObject("msgTxt");
    o.transform().setPosition({640, 590, 0});
    auto& text = o.addComponent<engine::Text>();
    text.size = {660, 48};
    text.text = "Not enough coins";
    // The drawn glyphs' height in window pixels and the clip of the last words drawn.
    struct Drawn {
        std::size_t logged;
        float height;
        float clipHeight;
    };
    auto paintAt = [&](float heightScale) {
        o.transform().localScale = {1, heightScale, 1};
        const PaintLog logged = painter.paint(world);
        const ImDrawList& list = painter.list();
        float top = 1e9f, bottom = -1e9f;
        for (const ImDrawVert& v : list.VtxBuffer) {
            top = std::min(top, v.pos.y);
            bottom = std::max(bottom, v.pos.y);
        }
        float clip = 0;
        for (const ImDrawCmd& cmd : list.CmdBuffer)
            if (cmd.ElemCount > 0) clip = cmd.ClipRect.w - cmd.ClipRect.y;
        return Drawn{logged.size(), list.VtxBuffer.Size > 0 ? bottom - top : 0.0f, clip};
    };
    const Drawn open = paintAt(1);
    ASSERT_EQ(open.logged, 1u);
    ASSERT_GT(open.height, 10);
    for (float squash : {0.5f, 0.1f}) {
        SCOPED_TRACE(squash);
        const Drawn part = paintAt(squash);
        EXPECT_EQ(part.logged, 1u);
        EXPECT_NEAR(part.height, open.height, 1) << "the words shrank";
        EXPECT_NEAR(part.clipHeight, 48 * squash, 1) << "the box does not cut them";
    }
    const Drawn shut = paintAt(0);
    EXPECT_EQ(shut.logged, 0u);
    EXPECT_EQ(shut.height, 0);
}

}  // namespace
