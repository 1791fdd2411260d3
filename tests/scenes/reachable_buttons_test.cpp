// Every button a scene shows can be pressed where it is drawn: no later widget covers its
// centre. Layout slips show up here before a player meets them in the window.
#include <gtest/gtest.h>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "core/tips.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/widgets.h"
#include "scenes/scenes.h"

namespace {

// The parameter is the name of the scene to load.
class SceneButtons : public ::testing::TestWithParam<const char*> {};

TEST_P(SceneButtons, EveryShownButtonTakesPressesAtItsCentre) {
    engine::Log::setEcho(false);
    engine::World world(engine::Services::forTests(1.7e9));
    SaveStore::resetInMemory();
    SaveStore::setInt(save_keys::kAccept, 1);  // the consent panel stays away
    registerGameScenes();
    world.loadScene(GetParam());
    for (int i = 0; i < 3; ++i) world.frame(1.0f / 60);
    // Checked after the frames, so that a scene which has moved on to another one stops the test
    // instead of having the wrong buttons examined.
    ASSERT_EQ(world.sceneName(), GetParam());
    int checked = 0;
    for (engine::GameObject* o : world.objects()) {
        // Hidden objects and disabled buttons are left out, as they are not expected to take
        // presses.
        if (!o->activeInHierarchy()) continue;
        auto* button = o->getComponent<engine::Button>();
        if (!button || !button->enabled()) continue;
        engine::ScreenRect r = button->rect();
        if (r.w <= 0 || r.h <= 0) continue;
        // The hit must be the button itself. Another object means a widget drawn later takes the
        // press, and null that something blocks it without being pressable; the message tells the
        // two apart.
        engine::GameObject* hit = world.hitTest({r.x + r.w / 2, r.y + r.h / 2});
        EXPECT_EQ(hit, o) << "\"" << o->name << "\" is covered by "
                          << (hit ? "\"" + hit->name + "\""
                                  : std::string("a widget that blocks it"));
        ++checked;
    }
    // Without this, a scene that shows no button at all would pass with nothing examined.
    EXPECT_GT(checked, 0);
    SaveStore::resetInMemory();
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneButtons,
                         ::testing::Values("Login", "MainMenu", "LevelSelection", "GamePlay",
                                           "PasswordPopupTest", "Demo"));

}  // namespace

// The store is reset and kAccept stays unset, so the menu opens with the consent panel in front.
TEST(ConsentPanel, KeepsEveryMenuButtonFromPressesUntilAccepted) {
    engine::Log::setEcho(false);
    engine::World world(engine::Services::forTests(1.7e9));
    SaveStore::resetInMemory();
    registerGameScenes();
    world.loadScene("MainMenu");
    for (int i = 0; i < 3; ++i) world.frame(1.0f / 60);
    engine::GameObject* consent = world.find("PrivacyPolicyPan");
    ASSERT_NE(consent, nullptr);
    ASSERT_NE(world.find("PrivacyPolicyPan/btn_Accept"), nullptr);
    for (engine::GameObject* o : world.objects()) {
        auto* button = o->getComponent<engine::Button>();
        if (!o->activeInHierarchy() || !button) continue;
        engine::ScreenRect r = button->rect();
        engine::GameObject* hit = world.hitTest({r.x + r.w / 2, r.y + r.h / 2});
        // Looks one level up only: a button nested deeper in the panel would count as one of the
        // menu's.
        bool inConsent = o->parent() == consent;
        // Checks both directions at once: the panel's own buttons must be reachable, and each
        // other active button must not be.
        EXPECT_EQ(hit == o, inConsent) << o->name;
    }
    SaveStore::resetInMemory();
}

// Opens each panel of the play screen over the pause button and expects the press not to get
// through.
TEST(PlayScreenPanels, AnOpenPanelKeepsTheHudFromPresses) {
    engine::Log::setEcho(false);
    engine::World world(engine::Services::forTests(1.7e9));
    SaveStore::resetInMemory();
    registerGameScenes();
    world.loadScene("GamePlay");
    for (int i = 0; i < 3; ++i) world.frame(1.0f / 60);
    engine::GameObject* pause = world.find("btn_pause");
    ASSERT_NE(pause, nullptr);
    engine::ScreenRect r = pause->getComponent<engine::Button>()->rect();
    glm::vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    // The starting point: the button is reachable with all panels closed. Otherwise the checks in
    // the loop could hold without any panel doing its part.
    EXPECT_EQ(world.hitTest(centre), pause);
    for (const char* panel : {"settingPanel", "pnPause", "pnLevelComplete", "pnGameOver"}) {
        engine::GameObject* p = world.findIncludingHidden(panel);
        ASSERT_NE(p, nullptr) << panel;
        // Each panel is closed again before the next opens, so none of them passes thanks to
        // another still lying on top.
        p->setActive(true);
        EXPECT_NE(world.hitTest(centre), pause) << panel;
        p->setActive(false);
    }
    SaveStore::resetInMemory();
}

// The banner is only for reading, so a press on it has to reach the button below. It is compared
// before and while the banner shows.
TEST(Banner, TakesNoPressesMeantForWhatLiesUnderIt) {
    engine::Log::setEcho(false);
    engine::World world(engine::Services::forTests(1.7e9));
    SaveStore::resetInMemory();
    SaveStore::setInt(save_keys::kAccept, 1);
    registerGameScenes();
    world.loadScene("Login");
    world.frame(1.0f / 60);
    world.loadScene("MainMenu");  // the banner comes along
    for (int i = 0; i < 3; ++i) world.frame(1.0f / 60);
    // The banner is still closed at this point, so its background is found among the hidden
    // objects and its rectangle is read in advance.
    engine::GameObject* bg = world.findIncludingHidden("Tips/bg");
    ASSERT_NE(bg, nullptr);
    engine::ScreenRect r = bg->getComponent<engine::Image>()->rect();
    // A button of the screen right under the banner.
    engine::GameObject& under = world.createObject("under");
    under.transform().setPosition({r.x + r.w / 2, r.y + r.h / 2, 0});
    // Same centre and size as the background, so the open banner lies right over the button.
    under.addComponent<engine::Button>().size = {r.w, r.h};
    ASSERT_EQ(world.hitTest({r.x + r.w / 2, r.y + r.h / 2}), &under);
    Tips::Ins->Show("Login successful");
    // Twenty frames at 60 a second give the opening a third of a second.
    for (int i = 0; i < 20; ++i) world.frame(1.0f / 60);  // fully open
    // A banner that never opened would let the last check pass without meaning, so it must be
    // showing first.
    ASSERT_TRUE(bg->activeInHierarchy());
    EXPECT_EQ(world.hitTest({r.x + r.w / 2, r.y + r.h / 2}), &under);
    SaveStore::resetInMemory();
}
