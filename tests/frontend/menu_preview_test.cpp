// The menus' 3D previews: what a model view shows is read from the world, the window draws the
// model in its box (not the flat picture), it turns with the turntable, and a drag over it
// turns it by hand.
#include "frontend/render/menu_preview.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "core/keep_across_scenes.h"
#include "core/save_keys.h"
#include "core/save_store.h"
#include "gameplay/camera_rotator.h"
#include "gameplay/wheel_mover.h"
#include "platform/ui/rendering.h"
#include "scenes/main_menu_scene.h"
#include "window_fixture.h"

namespace {

using frontend::headingOf;
using frontend::shownModel;

glm::quat turnedBy(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}

// What a model view shows, for each state of its turntable.
TEST(ShownModel, ReadsTheTurntableOrShowsNothing) {
    engine::World world(engine::Services::forTests(1.7e9));
    engine::GameObject& camera = world.createObject("camera");
    engine::GameObject& turntable = world.createObject("turntable", &camera);
    turntable.transform().localRotation = turnedBy(30);
    engine::GameObject& plain = world.createObject("plain");
    EXPECT_FALSE(shownModel(plain)) << "no model view";

    auto& view = world.createObject("view").addComponent<engine::ModelView>();
    view.model = "soldier.ranger";
    ASSERT_TRUE(shownModel(view.gameObject())) << "no turntable: faces the viewer";
    EXPECT_NEAR(headingOf(shownModel(view.gameObject())->turn), 0, 1e-3f);

    view.turntable = turntable.handle();
    ASSERT_TRUE(shownModel(view.gameObject()));
    EXPECT_EQ(shownModel(view.gameObject())->model, "soldier.ranger");
    EXPECT_NEAR(headingOf(shownModel(view.gameObject())->turn), 30, 1e-3f);

    camera.setActive(false);
    EXPECT_FALSE(shownModel(view.gameObject())) << "the preview camera off";
    camera.setActive(true);
    view.model = "soldier.ghost";
    EXPECT_FALSE(shownModel(view.gameObject())) << "a model the game does not have";
    view.model = "gun.sniper";
    view.setEnabled(false);
    EXPECT_FALSE(shownModel(view.gameObject())) << "switched off";
    view.setEnabled(true);
    world.destroy(turntable);
    world.frame(1.0f / 60);
    EXPECT_FALSE(shownModel(view.gameObject())) << "the turntable gone";
}

class MenuPreviewWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SaveStore::resetInMemory();
        SaveStore::setInt(save_keys::kAccept, 1);  // no consent panel over the preview
        KeepAcrossScenes::created = false;
        registerMainMenuScene();
        open(640, 360);
        world.loadScene("MainMenu");
        frames(2);
        holder = world.findIncludingHidden("Watch3DoBjectsCamera/ModelHolder");
        character = world.findIncludingHidden("MainmenuPanel/MainMenuCharacter1");
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(character, nullptr);
        ASSERT_TRUE(shownModel(*character));
    }
    void TearDown() override { SaveStore::resetInMemory(); }

    // The pixels of the character's box, a little inside its edge.
    std::vector<glm::ivec3> box(const Picture& p) const {
        const engine::ScreenRect r = character->getComponent<engine::Image>()->rect();
        std::vector<glm::ivec3> out;
        for (float y = r.y + 4; y < r.y + r.h - 4; y += 1)
            for (float x = r.x + 4; x < r.x + r.w - 4; x += 1) out.push_back(p.at(at({x, y})));
        return out;
    }
    static std::size_t differing(const std::vector<glm::ivec3>& a,
                                 const std::vector<glm::ivec3>& b) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    }
    std::vector<glm::ivec3> boxAtHeading(float degrees) {
        holder->transform().localRotation = turnedBy(degrees);
        return box(picture());
    }

    engine::GameObject* holder = nullptr;
    engine::GameObject* character = nullptr;
};

// The box shows the model: the same turn draws the same pixels, another turn other ones, and
// the flat picture the view stands in for looks different again.
TEST_F(MenuPreviewWindow, TheBoxShowsTheModelAtItsTurn) {
    holder->getComponent<CameraRotator>()->speedRotator = 0;  // the turn is the test's alone
    const std::vector<glm::ivec3> front = boxAtHeading(0);
    EXPECT_EQ(differing(front, boxAtHeading(0)), 0u) << "a still turntable draws the same";
    const std::vector<glm::ivec3> side = boxAtHeading(90);
    EXPECT_GT(differing(front, side), front.size() / 50) << "a quarter turn shows another side";

    character->getComponent<engine::ModelView>()->setEnabled(false);
    const std::vector<glm::ivec3> flat = boxAtHeading(0);
    EXPECT_GT(differing(front, flat), front.size() / 50) << "the flat picture is not the model";
    character->getComponent<engine::ModelView>()->setEnabled(true);

    // The preview camera off (an overlay needs the screen): neither model nor picture.
    world.findIncludingHidden("Watch3DoBjectsCamera")->setActive(false);
    const std::vector<glm::ivec3> empty = box(picture());
    EXPECT_GT(differing(front, empty), front.size() / 50);
    EXPECT_GT(differing(flat, empty), front.size() / 50);
}

// By itself the turntable turns the preview, and the window draws it again while nothing else
// moves; a drag over the preview turns it by hand, and then it spins on by itself.
TEST_F(MenuPreviewWindow, ItTurnsByItselfAndADragTurnsItByHand) {
    const float start = headingOf(shownModel(*character)->turn);
    frames(60);
    EXPECT_NEAR(headingOf(shownModel(*character)->turn) - start, 20, 1) << "20 degrees a second";
    // Nothing but the turn changes: a still screen would be drawn once a second.
    int drawn = 0;
    for (int i = 0; i < 180; ++i) {
        window->step(1.0f / 60);
        if (window->wantsDraw()) ++drawn, window->draw(), window->present();
    }
    EXPECT_GT(drawn, 4) << "the turning preview is drawn again in between";

    // 40 window pixels at half the reference scale: 80 reference pixels of the look axis at
    // 0.1 a pixel, times the rotator's 2 degrees, turn it 16 degrees to heading -16.
    const engine::ScreenRect r = character->getComponent<engine::Image>()->rect();
    const glm::vec2 centre = at(r.center());
    mouseButton(SDL_MOUSEBUTTONDOWN, centre);
    frames(1);
    for (int i = 1; i <= 4; ++i) {
        mouseMove(centre + glm::vec2(10.0f * float(i), 0), {10, 0});
        frames(1);
    }
    mouseButton(SDL_MOUSEBUTTONUP, centre + glm::vec2(40, 0));
    frames(1);
    const float byHand = headingOf(shownModel(*character)->turn);
    EXPECT_NEAR(byHand, -16, 0.5f);
    EXPECT_NEAR(headingOf(holder->transform().localRotation), byHand, 1e-3f)
        << "the preview's turn is the turntable's";

    frames(30);
    EXPECT_NEAR(headingOf(shownModel(*character)->turn) - byHand, 10, 1) << "it spins on";
}

// The main menu's fan is drawn turning: its box changes from one drawing to the next.
TEST_F(MenuPreviewWindow, TheFanTurns) {
    engine::GameObject* fan = world.findIncludingHidden("MainmenuPanel/menuFan");
    ASSERT_NE(fan, nullptr);
    ASSERT_TRUE(shownModel(*fan));
    holder->getComponent<CameraRotator>()->speedRotator = 0;
    const engine::ScreenRect r = fan->getComponent<engine::Image>()->rect();
    auto fanBox = [&] {
        const Picture p = picture();
        std::vector<glm::ivec3> out;
        for (float y = r.y + 4; y < r.y + r.h - 4; y += 1)
            for (float x = r.x + 4; x < r.x + r.w - 4; x += 1) out.push_back(p.at(at({x, y})));
        return out;
    };
    const std::vector<glm::ivec3> before = fanBox();
    frames(10);
    EXPECT_GT(differing(before, fanBox()), before.size() / 100);
}

}  // namespace
