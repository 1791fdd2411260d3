// The privacy consent in front of a headless main menu.
#include "core/privacy_policy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/save_keys.h"
#include "menu/menu_fixture.h"
#include "platform/services/settings.h"

namespace {

namespace keys = save_keys;
using menu_test::MenuFixture;

class ConsentTest : public MenuFixture {
  protected:
    void start() {
        buildMenu();
        frames();
    }
    void reloadMenu() {
        for (engine::GameObject* o : world.objects()) world.destroy(*o);
        frames();
        start();
    }
    // A new run of the game: only what was flushed is there.
    void restart() {
        stored = useMemoryStore(stored->entries);
        reloadMenu();
    }
    void expectConsentAsked(bool asked) {
        EXPECT_EQ(shown("PrivacyPolicyPan"), asked);
        EXPECT_NE(shown("Watch3DoBjectsCamera"), asked);
    }
    const std::vector<std::string>& opened() {
        return dynamic_cast<engine::RecordingBrowser&>(*world.services().browser).opened;
    }
};

TEST_F(ConsentTest, OnlyAStoredOneCountsAsAccepted) {
    struct Case {
        std::optional<int> accept;
        bool asked;
    };
    for (const Case& c : {Case{std::nullopt, true}, Case{0, true}, Case{2, true}, Case{1, false}}) {
        SCOPED_TRACE(c.accept ? std::to_string(*c.accept) : "absent");
        if (c.accept) SaveStore::setInt(keys::kAccept, *c.accept);
        reloadMenu();
        // The menu's first frame shows the preview camera; the consent decides after it.
        expectConsentAsked(c.asked);
    }
}

TEST_F(ConsentTest, AcceptingClosesThePanelForGoodOnceFlushed) {
    start();
    policy->btn_Accept();
    expectConsentAsked(false);
    EXPECT_EQ(SaveStore::getInt(keys::kAccept), 1);
    EXPECT_FALSE(stored->entries.contains(std::string(keys::kAccept)));  // no flush of its own

    // Not flushed yet: a game that ends abruptly asks again.
    restart();
    expectConsentAsked(true);

    // Any later flush keeps it; here the menu's own start, which saves the progress record.
    policy->btn_Accept();
    reloadMenu();
    expectConsentAsked(false);
    restart();
    expectConsentAsked(false);
}

TEST_F(ConsentTest, PolicyButtonOpensTheSetPageAndNothingWhenItIsEmpty) {
    engine::Settings& settings = engine::Settings::current();
    const std::string saved = settings.privacy_page;
    start();
    settings.privacy_page = "";
    policy->btn_Policy();
    EXPECT_TRUE(opened().empty());
    settings.privacy_page = "https://example.org/privacy";
    policy->btn_Policy();
    EXPECT_EQ(opened(), std::vector<std::string>{"https://example.org/privacy"});
    EXPECT_TRUE(shown("PrivacyPolicyPan"));
    settings.privacy_page = saved;
}

}  // namespace
