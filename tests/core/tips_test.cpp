/*
 * Drives the Tips banner frame by frame in a headless world and checks how messages open, wait
 * their turn, close and hide. BannerWorld builds the objects the component needs; tests call Show,
 * step the time and read visibility, height and text back from the scene. Frame counts add up
 * across the steps of a test, so changing one step shifts every later check.
 */
#include "core/tips.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/world_fixture.h"
#include "support/case_name.h"

namespace {

using test_support::PrintTo;

using engine::GameObject;

// Frames of 1/64 s keep the banner's arithmetic exact: it opens in 7 frames, starts closing at
// frame 160, is closed at frame 166 and hidden at frame 192.
constexpr float kDt = 1.0f / 64;
// Frames one message takes from start to hide: 3 s at 64 frames a second.
constexpr int kSlot = 192;

struct BannerWorld : HeadlessWorld {
    BannerWorld() {
        GameObject& root = world.createObject("Tips");
        GameObject& bgObject = world.createObject("bg", &root);
        GameObject& textObject = world.createObject("msgTxt", &bgObject);
        // The banner starts hidden, and the text goes with it as its child, so shown() turns true
        // only once a message starts.
        bgObject.setActive(false);
        tips = &root.addComponent<Tips>();
        tips->bg = engine::handle(bgObject.addComponent<engine::Image>());
        tips->msgTxt = engine::handle(textObject.addComponent<engine::Text>());
        bg = &bgObject;
    }
    void step(int n) { frames(n, kDt); }
    bool shown() const { return bg->activeInHierarchy(); }
    float height() const { return bg->transform().localScale.y; }
    std::string text() const { return tips->msgTxt->text; }

    // The messages started in consecutive 3-second slots from now, read while each opens.
    std::vector<std::string> slots(int count) {
        // Must begin as a banner starts. Three frames in, at 0.047 s, a new banner is partly open
        // and below half height; a hidden or fully open one ends the list. The other 189 frames
        // lead to the start of the next slot.
        std::vector<std::string> seen;
        for (int k = 0; k < count; ++k) {
            step(3);
            if (!shown() || height() <= 0 || height() >= 0.5f) break;
            seen.push_back(text());
            step(kSlot - 3);
        }
        return seen;
    }

    Tips* tips;
    GameObject* bg;
};

TEST(Tips, OneMessageOpensStaysClosesAndHides) {
    BannerWorld b;
    EXPECT_EQ(Tips::Ins.get(), b.tips);
    b.tips->Show("A");
    ASSERT_TRUE(b.shown());
    EXPECT_EQ(b.text(), "A");
    // Show displays the banner within the call, before any frame runs, but with no height yet.
    EXPECT_EQ(b.bg->transform().localScale, glm::vec3(1, 0, 0));

    b.step(6);  // 0.094 s
    EXPECT_LT(b.height(), 1.0f);
    b.step(1);  // 0.109 s
    EXPECT_EQ(b.height(), 1.0f);
    // 6 + 1 + 152 = 159 frames, or 2.484 s; the next frame reaches 2.5 s and starts the closing.
    b.step(152);  // just before 2.5 s
    EXPECT_EQ(b.height(), 1.0f);
    b.step(1);  // 2.5 s
    EXPECT_LT(b.height(), 1.0f);
    b.step(6);
    EXPECT_EQ(b.height(), 0.0f);
    EXPECT_TRUE(b.shown());
    // 166 + 25 = 191 frames, or 2.984 s, one frame short of hiding.
    b.step(25);  // just before 3 s
    EXPECT_TRUE(b.shown());
    b.step(1);
    EXPECT_FALSE(b.shown());
    // Only the height moved.
    EXPECT_EQ(b.bg->transform().localScale, glm::vec3(1, 0, 0));
    b.step(kSlot);
    EXPECT_FALSE(b.shown());
}

struct QueueCase {
    const char* name;
    std::vector<std::string> sent;  // in one frame
    std::vector<std::string> shown;
};

class TipsQueue : public ::testing::TestWithParam<QueueCase> {};

TEST_P(TipsQueue, ShowsEachAcceptedMessageInTurn) {
    const QueueCase& c = GetParam();
    BannerWorld b;
    for (const auto& m : c.sent) b.tips->Show(m);
    // Asks for one slot more than expected, so a message that should have been dropped would show
    // up as an extra entry.
    EXPECT_EQ(b.slots(static_cast<int>(c.shown.size()) + 1), c.shown);
    EXPECT_FALSE(b.shown());
}

// In X, A, A the second A is compared with X, which is on screen, so both get a turn.
INSTANTIATE_TEST_SUITE_P(Cases, TipsQueue,
                         ::testing::Values(
                             // Only the text on screen is compared, never the waiting ones.
                             QueueCase{"OnScreenDuplicateDropped", {"A", "B", "A"}, {"A", "B"}},
                             QueueCase{"WaitingDuplicateKept", {"X", "A", "A"}, {"X", "A", "A"}},
                             QueueCase{"CaseSensitive", {"A", "a"}, {"A", "a"}},
                             QueueCase{"EmptyText", {""}, {""}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tips, SameTextAfterItsBannerHidIsShownAgain) {
    BannerWorld b;
    b.tips->Show("A");
    b.step(kSlot);
    ASSERT_FALSE(b.shown());
    b.tips->Show("A");
    EXPECT_TRUE(b.shown());
    EXPECT_EQ(b.slots(2), std::vector<std::string>{"A"});
}

TEST(Tips, DuplicateWhileClosedButNotYetHiddenIsDropped) {
    BannerWorld b;
    b.tips->Show("A");
    b.step(170);  // closed, still counted as showing
    ASSERT_EQ(b.height(), 0.0f);
    b.tips->Show("A");
    // The remaining 22 frames end at frame 192. A queued duplicate would start in that same frame
    // and leave the banner shown.
    b.step(kSlot - 170);
    EXPECT_FALSE(b.shown());
}

class TipsTimeScale : public ::testing::TestWithParam<float> {};

TEST_P(TipsTimeScale, RunsOnRealTime) {
    BannerWorld b;
    b.world.clock().setTimeScale(GetParam());
    b.step(1);
    b.tips->Show("A");
    b.tips->Show("B");
    // On scaled time, scale 0 would never open the banner and scale 4 would finish a message in 48
    // frames, so both would break these slots.
    EXPECT_EQ(b.slots(3), (std::vector<std::string>{"A", "B"}));
}

INSTANTIATE_TEST_SUITE_P(Scales, TipsTimeScale, ::testing::Values(0.0f, 0.5f, 1.0f, 4.0f));

TEST(Tips, LongFrameClosesBeforeTheBannerHides) {
    BannerWorld b;
    b.tips->Show("A");
    b.tips->Show("B");
    b.step(7);
    ASSERT_EQ(b.height(), 1.0f);
    // The time jumps from 0.109 s to 3.109 s, past both the closing and the hiding. The banner
    // must still spend this frame closed with A, and hide only in the next.
    b.frames(1, 3.0f);  // carries the time past 3 s while the banner is open
    EXPECT_TRUE(b.shown());
    EXPECT_EQ(b.text(), "A");
    EXPECT_EQ(b.height(), 0.0f);
    b.step(1);  // hidden now, and B starts in the same frame
    EXPECT_TRUE(b.shown());
    EXPECT_EQ(b.text(), "B");
    EXPECT_EQ(b.height(), 0.0f);
}

TEST(Tips, SurvivesSceneLoadsAndKeepsItsQueue) {
    // The loaded scene has no banner of its own, so the one found afterwards must be the survivor.
    engine::SceneRegistry::add("TipsTestEmpty", [](engine::World& w) { w.createObject("thing"); });
    BannerWorld b;
    b.tips->Show("registered");
    b.tips->Show("logged in");
    b.step(10);
    b.world.loadScene("TipsTestEmpty");
    b.step(1);
    ASSERT_EQ(b.world.sceneName(), "TipsTestEmpty");
    ASSERT_TRUE(Tips::Ins);
    EXPECT_EQ(Tips::Ins.get(), b.tips);
    EXPECT_TRUE(b.shown());
    // 10 + 1 + 181 = 192 frames, where the first message hides and the waiting one starts.
    b.step(kSlot - 11);
    EXPECT_EQ(b.slots(2), std::vector<std::string>{"logged in"});
}

TEST(Tips, NewestInstanceWinsAndAGoneOneReadsEmpty) {
    BannerWorld b;
    // A second banner replaces the first as the published one.
    GameObject& other = b.world.createObject("Tips2");
    Tips& second = other.addComponent<Tips>();
    EXPECT_EQ(Tips::Ins.get(), &second);
    b.world.destroy(other);
    b.step(1);
    // The first banner still exists, but Ins does not fall back to it.
    EXPECT_FALSE(Tips::Ins);
    // Using the empty handle throws, so a caller that may run without a banner has to test Ins
    // first.
    EXPECT_THROW(Tips::Ins->Show("x"), engine::EmptyHandleError);
}

}  // namespace
