// Every screen on a 20:9 phone, a 4:3 tablet and a 20:9 phone with a notch and a home bar, as
// each scene builds it: nothing leaves the safe area, what is apart on the reference screen
// stays apart, what lies on a panel stays on it, every shown button takes presses where it
// shows, and the controls at the screen's edges keep their distance from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/widgets.h"
#include "scenes/scenes.h"
#include "scenes/screen_layouts.h"

namespace {

using engine::ScreenFit;
using engine::ScreenRect;

struct Shape {
    const char* name;
    ScreenFit fit;
};

const Shape kShapes[] = {
    {"20:9", {{1600, 720}}},
    {"4:3", {{1280, 960}}},
    // A notch at the left, a rounded corner at the right and a home bar, the reference screen
    // scaled to fit inside what they leave.
    {"20:9 with a notch", {{1700, 760}, 90, 40, 0, 20}},
};

constexpr float kSlack = 0.01f;

bool overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.w - kSlack && b.x < a.x + a.w - kSlack && a.y < b.y + b.h - kSlack &&
           b.y < a.y + a.h - kSlack;
}

bool contains(const ScreenRect& outer, const ScreenRect& inner) {
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.x + inner.w <= outer.x + outer.w + kSlack &&
           inner.y + inner.h <= outer.y + outer.h + kSlack;
}

std::string pathOf(const engine::GameObject& o) {
    return o.parent() ? pathOf(*o.parent()) + "/" + o.name : o.name;
}

// The panels of a layout, by path: a screen shows one panel of a set at a time (the shop's tabs,
// the menu's pages), so only what lies in the same panel, or in one that holds the other's,
// shows together.
void collectPanels(const std::vector<engine::WidgetEntry>& entries, const std::string& parent,
                   std::set<std::string>& out) {
    for (const engine::WidgetEntry& e : entries) {
        const std::string path = parent.empty() ? e.name : parent + "/" + e.name;
        if (e.kind == engine::WidgetKind::Panel) out.insert(path);
        collectPanels(e.children, path, out);
    }
}

struct Placed {
    engine::GameObject* object;
    const engine::Widget* widget;
    ScreenRect reference, shown;
    std::vector<std::string> panels;  // the panels it lies in, outermost first
};

bool showTogether(const Placed& a, const Placed& b) {
    const std::size_t n = std::min(a.panels.size(), b.panels.size());
    return std::equal(a.panels.begin(), a.panels.begin() + n, b.panels.begin());
}

class ScreenShapes : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        SaveStore::resetInMemory();
        SaveStore::setInt(save_keys::kAccept, 1);  // the consent panel stays away
        registerGameScenes();
        world.loadScene(GetParam());
        // The loading screen moves on to the level after its first frame.
        const int frames = std::string_view(GetParam()) == "LoadingScene" ? 1 : 3;
        for (int i = 0; i < frames; ++i) world.frame(1.0f / 60);
        ASSERT_EQ(world.sceneName(), GetParam());
        collectPanels(shippedLayout(GetParam())->roots(), "", panels);
    }
    void TearDown() override { SaveStore::resetInMemory(); }

    std::vector<Placed> widgets(const ScreenFit& fit) const {
        std::vector<Placed> out;
        for (engine::GameObject* o : world.objects())
            if (const auto* w = o->getComponent<engine::Widget>()) {
                Placed p{o, w, w->shownRect(ScreenFit{}), w->shownRect(fit), {}};
                for (const engine::GameObject* up = o->parent(); up; up = up->parent())
                    if (panels.count(pathOf(*up))) p.panels.insert(p.panels.begin(), pathOf(*up));
                out.push_back(std::move(p));
            }
        return out;
    }

    engine::World world{engine::Services::forTests(1.7e9)};
    std::set<std::string> panels;
};

TEST_P(ScreenShapes, EveryWidgetKeepsItsPlaceAmongTheOthersInsideTheSafeArea) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const ScreenFit& fit = shape.fit;
        const ScreenRect safe{fit.left, fit.bottom, fit.size.x - fit.left - fit.right,
                              fit.size.y - fit.bottom - fit.top};
        const std::vector<Placed> all = widgets(fit);
        ASSERT_FALSE(all.empty());
        for (const Placed& p : all) {
            if (p.widget->fillsScreen) {
                EXPECT_TRUE(contains(p.shown, fit.whole())) << pathOf(*p.object);
                continue;
            }
            if (contains(ScreenFit{}.whole(), p.reference)) {
                EXPECT_TRUE(contains(safe, p.shown))
                    << pathOf(*p.object) << " shows at " << p.shown.x << "," << p.shown.y;
            }
        }
        for (const Placed& a : all) {
            if (a.widget->fillsScreen) continue;
            for (const Placed& b : all) {
                if (&a == &b || b.widget->fillsScreen || !showTogether(a, b)) continue;
                if (&a < &b && !overlap(a.reference, b.reference)) {
                    EXPECT_FALSE(overlap(a.shown, b.shown))
                        << pathOf(*a.object) << " runs into " << pathOf(*b.object);
                }
                if (contains(a.reference, b.reference) && !contains(b.reference, a.reference)) {
                    EXPECT_TRUE(contains(a.shown, b.shown))
                        << pathOf(*b.object) << " leaves " << pathOf(*a.object);
                }
            }
        }
    }
}

class ShapedButtons : public ScreenShapes {};

TEST_P(ShapedButtons, EveryShownButtonTakesPressesWhereItShows) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        world.input().setScreenFit(shape.fit);
        int checked = 0;
        for (const Placed& p : widgets(shape.fit)) {
            const auto* button = dynamic_cast<const engine::Button*>(p.widget);
            if (!button || !button->enabled() || !p.object->activeInHierarchy()) continue;
            const glm::vec2 centre{p.shown.x + p.shown.w / 2, p.shown.y + p.shown.h / 2};
            const engine::GameObject* hit = world.hitTest(centre);
            EXPECT_EQ(hit, p.object) << pathOf(*p.object) << " is covered by "
                                     << (hit ? pathOf(*hit) : std::string("a blocking widget"));
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ScreenShapes,
                         ::testing::Values("Login", "MainMenu", "LevelSelection", "GamePlay",
                                           "LoadingScene", "PasswordPopupTest", "Demo"));
// The loading screen has no buttons.
INSTANTIATE_TEST_SUITE_P(Scenes, ShapedButtons,
                         ::testing::Values("Login", "MainMenu", "LevelSelection", "GamePlay",
                                           "PasswordPopupTest", "Demo"));

// The controls a thumb looks for at an edge of the screen keep their distance from that edge
// (and its inset) on every shape, as they have it on the reference screen.
TEST(ScreenEdges, TheEdgeControlsOfEachScreenKeepToTheirEdges) {
    enum Edge { Left = 1, Right = 2, Bottom = 4, Top = 8 };
    struct Case {
        const char* scene;
        const char* path;
        int edges;
    };
    const Case cases[] = {
        {"MainMenu", "BackBTForMainMenu", Left | Top},
        {"MainMenu", "SettingButton", Right | Top},
        {"MainMenu", "UpperPannel/coinIcon", Left | Top},
        {"MainMenu", "MainmenuPanel/ShopPan", Left},
        {"MainMenu", "MainmenuPanel/Exit", Right | Bottom},
        {"MainMenu", "MainmenuPanel/PlayButton", Bottom},
        {"MainMenu", "ShopPanel/CoinPan", Top},
        {"MainMenu", "ShopPanel/ShopBacktoMainMenuPan1", Right | Top},
        {"MainMenu", "InventoryPanel/GunPanel/PistolName", Left},
        {"MainMenu", "InventoryPanel/ForwarePlaneCheck", Right},
        {"MainMenu", "MissionsPanel/PlayeButton", Right},
        {"LevelSelection", "btn_back", Left | Top},
        {"LevelSelection", "levels1", Left},
        {"LevelSelection", "startmission/playbutton", Right},
        {"GamePlay", "pnGamePlay/btn_pause", Right | Top},
        {"GamePlay", "pnGamePlay/Fire", Right | Bottom},
        {"GamePlay", "pnGamePlay/Movement", Left | Bottom},
        {"Login", "Tips/bg", Bottom},
    };
    engine::Log::setEcho(false);
    registerGameScenes();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.path);
        SaveStore::resetInMemory();
        SaveStore::setInt(save_keys::kAccept, 1);
        engine::World world(engine::Services::forTests(1.7e9));
        world.loadScene(c.scene);
        for (int i = 0; i < 3; ++i) world.frame(1.0f / 60);
        engine::GameObject* o = world.findIncludingHidden(c.path);
        ASSERT_NE(o, nullptr);
        const auto* w = o->getComponent<engine::Widget>();
        ASSERT_NE(w, nullptr);
        const ScreenRect ref = w->shownRect(ScreenFit{});
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(shape.name);
            const ScreenFit& f = shape.fit;
            const ScreenRect r = w->shownRect(f);
            if (c.edges & Left) {
                EXPECT_NEAR(r.x - f.left, ref.x, kSlack);
            }
            if (c.edges & Right) {
                EXPECT_NEAR(f.size.x - f.right - (r.x + r.w),
                            engine::kScreenWidth - (ref.x + ref.w), kSlack);
            }
            if (c.edges & Bottom) {
                EXPECT_NEAR(r.y - f.bottom, ref.y, kSlack);
            }
            if (c.edges & Top) {
                EXPECT_NEAR(f.size.y - f.top - (r.y + r.h), engine::kScreenHeight - (ref.y + ref.h),
                            kSlack);
            }
        }
    }
    SaveStore::resetInMemory();
}

}  // namespace
