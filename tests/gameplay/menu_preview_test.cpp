// The main menu's 3D preview turns and spins in the loaded scene.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "platform/world_fixture.h"
#include "scenes/main_menu_scene.h"

namespace {

// Degrees about the vertical axis: atan2(x, z) makes +z 0 and +x 90, and the result wraps at 180.
float heading(const engine::GameObject& o) {
    glm::vec3 f = o.transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

class MenuPreview : public testing::Test {
  protected:
    // The store is emptied first, since a reset after the consent key is set would drop it; the
    // scene must be registered before it is loaded by name.
    void SetUp() override {
        SaveStore::resetInMemory();
        SaveStore::setInt(save_keys::kAccept, 1);  // no consent panel over the preview
        registerMainMenuScene();
        h.world.loadScene("MainMenu");
        h.frames(2);
        ASSERT_EQ(h.world.sceneName(), "MainMenu");
    }
    void TearDown() override { SaveStore::resetInMemory(); }
    engine::GameObject& object(const char* path) {
        engine::GameObject* o = h.world.findIncludingHidden(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    HeadlessWorld h;
};

TEST_F(MenuPreview, TurntableSpinsAndFollowsSwipes) {
    engine::GameObject& holder = object("Watch3DoBjectsCamera/ModelHolder");
    const float before = heading(holder);
    h.frames(30);
    // 30 frames of 1/60 s are half a second, so 20 degrees a second gives 10.
    EXPECT_NEAR(heading(holder) - before, 10, 0.5f);  // 20 degrees a second
    h.world.input().setAxis("Mouse X", 5);
    h.frames(1);
    // A swipe sets the heading outright, at -2 degrees a unit: 5 units give -10, and the idle turn
    // so far is dropped.
    EXPECT_NEAR(heading(holder), -10, 1e-3f);
}

TEST_F(MenuPreview, FanSpinsAndRestsWhileThePreviewIsHidden) {
    engine::GameObject& fan = object("Watch3DoBjectsCamera/ModelHolder/Fan");
    const glm::vec3 up = fan.transform().up();
    h.frames(1);
    // The dot product of two unit vectors is the cosine of the angle between them, so below 0.999
    // means over about 2.5 degrees in one frame.
    EXPECT_LT(glm::dot(up, fan.transform().up()), 0.999f);
    object("Watch3DoBjectsCamera").setActive(false);
    // Read after hiding, with no frame between; being local, it ignores any turn of the holder.
    const glm::quat rest = fan.transform().localRotation;
    h.frames(10);
    EXPECT_EQ(fan.transform().localRotation, rest);
}

}  // namespace
