#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/ui/widgets.h"
#include "world_fixture.h"

using namespace engine;

namespace {

template <class T>
T& widget(World& w, const std::string& name, GameObject* parent = nullptr) {
    return w.createObject(name, parent).addComponent<T>();
}

// A login form and a second, hidden one: Tab walks the shown editable fields in scene order
// and wraps; Enter's button is the first shown, interactable one of the field's own form.
TEST(Forms, TabWalksTheShownEditableFieldsAndEnterFindsTheFormsFirstLiveButton) {
    HeadlessWorld h;
    World& w = h.world;
    GameObject& login = w.createObject("login");
    auto& account = widget<InputField>(w, "account", &login);
    auto& note = widget<InputField>(w, "note", &login);
    note.readOnly = true;
    auto& password = widget<InputField>(w, "password", &login);
    auto& hiddenButton = widget<Button>(w, "help", &login);
    hiddenButton.gameObject().setActive(false);
    auto& deadButton = widget<Button>(w, "wait", &login);
    deadButton.interactable = false;
    auto& send = widget<Button>(w, "send", &login);
    widget<Button>(w, "register", &login);
    GameObject& other = w.createObject("other");
    other.setActive(false);
    auto& otherField = widget<InputField>(w, "otherField", &other);

    EXPECT_EQ(tabOrder(w), (std::vector<InputField*>{&account, &password}));
    struct Step {
        const InputField* from;
        bool backwards;
        InputField* to;
    };
    const Step steps[] = {
        {nullptr, false, &account},     {nullptr, true, &password},  {&account, false, &password},
        {&password, false, &account},   {&account, true, &password}, {&note, false, &account},
        {&otherField, true, &password},
    };
    for (const Step& s : steps)
        EXPECT_EQ(nextInTabOrder(w, s.from, s.backwards), s.to)
            << (s.from ? s.from->gameObject().name : "none") << (s.backwards ? " back" : "");

    EXPECT_EQ(account.submitButton(), &send);
    EXPECT_EQ(otherField.submitButton(), nullptr);  // its form has no button
    send.gameObject().setActive(false);
    EXPECT_EQ(account.submitButton()->gameObject().name, "register");

    // No fields at all: Tab has nowhere to go.
    login.setActive(false);
    EXPECT_EQ(nextInTabOrder(w, nullptr, false), nullptr);
}

// A button that stands for a key holds it while a pointer holds the button; the keyboard may
// hold the same key, and the key comes up only when both have let go.
TEST(HeldButtons, HoldTheirKeyUntilEveryHolderLetsGoOrTheButtonIsHidden) {
    HeadlessWorld h;
    World& w = h.world;
    auto& fire = widget<Button>(w, "Fire");
    fire.holdsKey = "f";
    auto queue = [&](QueuedPointerEvent::Kind kind) {
        w.queuePointer({kind, fire.gameObject().handle(), {0, 0}});
    };

    queue(QueuedPointerEvent::Kind::Down);
    h.frames(1);
    h.frames(1);  // the hold went down at the first frame's input step
    EXPECT_TRUE(w.input().getKeyDown("f"));
    h.frames(5);
    EXPECT_TRUE(w.input().getKey("f"));
    EXPECT_FALSE(w.input().getKeyDown("f"));

    w.input().holdKey("f", true);  // the keyboard's f as well
    queue(QueuedPointerEvent::Kind::Up);
    h.frames(2);
    EXPECT_TRUE(w.input().getKey("f"));
    w.input().holdKey("f", false);
    h.frames(1);
    EXPECT_FALSE(w.input().getKey("f"));

    // Hidden under the finger: the key comes up, and the late Up changes nothing.
    queue(QueuedPointerEvent::Kind::Down);
    h.frames(2);
    EXPECT_TRUE(w.input().getKey("f"));
    fire.gameObject().setActive(false);
    h.frames(1);
    EXPECT_FALSE(w.input().getKey("f"));
    queue(QueuedPointerEvent::Kind::Up);
    w.input().holdKey("f", true);
    h.frames(2);
    EXPECT_TRUE(w.input().getKey("f"));

    // A button that cannot be pressed holds nothing; nor does one behind a switched-off
    // dispatcher.
    w.input().holdKey("f", false);
    fire.gameObject().setActive(true);
    fire.interactable = false;
    queue(QueuedPointerEvent::Kind::Down);
    h.frames(2);
    EXPECT_FALSE(w.input().getKey("f"));
    fire.interactable = true;
    w.createObject("events").addComponent<EventSystem>().setEnabled(false);
    queue(QueuedPointerEvent::Kind::Down);
    h.frames(2);
    EXPECT_FALSE(w.input().getKey("f"));
}

}  // namespace
