#include <gtest/gtest.h>

#include "frontend/window/input_bridge.h"
#include "frontend/window/widget_painter.h"
#include "window_fixture.h"

using namespace engine;

namespace {

TEST(KeyName, IsTheEnginesLowerCaseName) {
    const std::pair<SDL_Keycode, const char*> cases[] = {
        {SDLK_a, "a"},           {SDLK_z, "z"},
        {SDLK_0, "0"},           {SDLK_7, "7"},
        {SDLK_SPACE, "space"},   {SDLK_ESCAPE, "escape"},
        {SDLK_RETURN, "return"}, {SDLK_LEFT, "left"},
        {SDLK_UP, "up"},         {SDLK_LSHIFT, "left shift"},
        {SDLK_UNKNOWN, ""},
    };
    for (auto [key, name] : cases) EXPECT_EQ(frontend::keyName(key), name) << name;
}

TEST(FieldDisplay, MasksPasswordsByCharacterAndShowsThePlaceholderWhenEmpty) {
    InputField field;
    field.placeholder = "Password";
    EXPECT_EQ(frontend::displayedText(field).text, "Password");
    EXPECT_TRUE(frontend::displayedText(field).placeholder);
    field.text = "h\xC3\xA9llo";  // five characters, six bytes
    EXPECT_EQ(frontend::displayedText(field).text, "h\xC3\xA9llo");
    field.password = true;
    EXPECT_EQ(frontend::displayedText(field).text, "*****");
    EXPECT_FALSE(frontend::displayedText(field).placeholder);
}

using KeyboardTest = WindowTest;

TEST_F(KeyboardTest, AHeldKeyGoesDownOnceAndStaysHeldUntilReleased) {
    open();
    frames(1);
    key(SDL_KEYDOWN, SDLK_a);
    frames(1);
    EXPECT_TRUE(world.input().getKeyDown("a"));
    EXPECT_TRUE(world.input().getKey("a"));
    key(SDL_KEYDOWN, SDLK_a, KMOD_NONE, true);  // auto-repeat
    frames(3);
    EXPECT_FALSE(world.input().getKeyDown("a"));
    EXPECT_TRUE(world.input().getKey("a"));
    key(SDL_KEYUP, SDLK_a);
    frames(1);
    EXPECT_FALSE(world.input().getKey("a"));

    // Down and up between two frames is still seen once.
    press(SDLK_SPACE);
    frames(1);
    EXPECT_TRUE(world.input().getKeyDown("space"));
    frames(1);
    EXPECT_FALSE(world.input().getKey("space"));
}

TEST_F(KeyboardTest, WasdAndArrowsDriveTheMovementAxes) {
    open();
    key(SDL_KEYDOWN, SDLK_w);
    key(SDL_KEYDOWN, SDLK_d);
    frames(1);
    EXPECT_EQ(world.input().getAxis("Vertical"), 1.0f);
    EXPECT_EQ(world.input().getAxis("Horizontal"), 1.0f);
    key(SDL_KEYDOWN, SDLK_LEFT);  // right and left together cancel
    key(SDL_KEYUP, SDLK_w);
    key(SDL_KEYDOWN, SDLK_DOWN);
    frames(1);
    EXPECT_EQ(world.input().getAxis("Horizontal"), 0.0f);
    EXPECT_EQ(world.input().getAxis("Vertical"), -1.0f);

    // An on-screen stick that sets the axis is not overridden while the keys stay as they are.
    world.input().setAxis("Vertical", 0.5f);
    frames(2);
    EXPECT_EQ(world.input().getAxis("Vertical"), 0.5f);
    key(SDL_KEYUP, SDLK_DOWN);
    frames(1);
    EXPECT_EQ(world.input().getAxis("Vertical"), 0.0f);
}

TEST_F(KeyboardTest, LosingTheWindowReleasesHeldKeys) {
    open();
    key(SDL_KEYDOWN, SDLK_w);
    frames(1);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.windowID = SDL_GetWindowID(window->sdlWindow());
    SDL_PushEvent(&e);
    frames(1);
    EXPECT_FALSE(world.input().getKey("w"));
    EXPECT_EQ(world.input().getAxis("Vertical"), 0.0f);
}

InputField& field(World& world, const std::string& name, glm::vec2 centre) {
    auto& f = placed(world, name, centre).addComponent<InputField>();
    f.size = {400, 60};
    return f;
}

using TypingTest = WindowTest;

TEST_F(TypingTest, TypingGoesToTheFocusedFieldOnly) {
    open();
    InputField& account = field(world, "account", {640, 500});
    InputField& password = field(world, "password", {640, 400});
    password.password = true;
    InputField& note = field(world, "note", {640, 300});
    note.readOnly = true;
    note.text = "fixed";
    int changes = 0;
    account.onValueChanged.add([&](const std::string&) { ++changes; });
    frames(1);

    text("ignored");  // nothing focused yet
    click(at({640, 500}));
    frames(1);
    text("bob");
    press(SDLK_TAB);  // on to the next field
    text("s3x");
    press(SDLK_BACKSPACE);
    text("cret");
    key(SDL_KEYDOWN, SDLK_w);  // typed, not a game key
    frames(1);
    EXPECT_EQ(window->mapping().scale(), 0.5f);
    EXPECT_EQ(account.text, "bob");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(password.text, "s3cret");
    EXPECT_FALSE(world.input().getKey("w"));
    EXPECT_EQ(world.input().getAxis("Vertical"), 0.0f);

    press(SDLK_RETURN);  // editing ends
    text("zzz");
    click(at({640, 300}));  // read-only: takes no focus
    text("zzz");
    frames(1);
    EXPECT_EQ(password.text, "s3cret");
    EXPECT_EQ(note.text, "fixed");

    // A field that is hidden while focused lets go of the keyboard.
    click(at({640, 500}));
    frames(1);
    account.gameObject().setActive(false);
    frames(1);
    account.gameObject().setActive(true);
    text("!");
    frames(1);
    EXPECT_EQ(account.text, "bob");

    // While the screen's input is switched off, a press focuses nothing.
    world.createObject("EventSystem").addComponent<EventSystem>().setEnabled(false);
    click(at({640, 500}));
    text("!");
    frames(1);
    EXPECT_EQ(account.text, "bob");
}

// The login form's way through with the keyboard alone: Tab from nowhere to the first field,
// Tab and Shift+Tab between fields, Enter sends the form through its button (once) and ends
// editing; a form whose input is switched off sends nothing.
TEST_F(TypingTest, TabMovesBetweenFieldsAndEnterSubmitsTheForm) {
    open();
    GameObject& form = placed(world, "loginPanel", {640, 360});
    auto inForm = [&](const std::string& name, glm::vec2 centre) -> InputField& {
        InputField& f = field(world, name, centre);
        f.gameObject().setParent(&form);
        return f;
    };
    InputField& account = inForm("accountInput", {640, 500});
    InputField& password = inForm("passwordInput", {640, 400});
    Button& login = button(world, "loginBtn", {500, 250}, {200, 60});
    login.gameObject().setParent(&form);
    Button& other = button(world, "showRegisterBtn", {800, 250}, {200, 60});
    other.gameObject().setParent(&form);
    std::vector<std::string> sent;
    login.onClick.add([&] { sent.push_back(account.text + "/" + password.text); });
    other.onClick.add([&] { sent.push_back("register"); });
    frames(1);

    press(SDLK_TAB);
    text("ann");
    press(SDLK_TAB);
    text("pw");
    key(SDL_KEYDOWN, SDLK_TAB, KMOD_LSHIFT);  // back to the account
    text("e");
    key(SDL_KEYDOWN, SDLK_TAB, KMOD_LSHIFT);  // and round to the password
    text("1");
    frames(1);
    EXPECT_EQ(account.text, "anne");
    EXPECT_EQ(password.text, "pw1");
    press(SDLK_RETURN);
    frames(2);
    EXPECT_EQ(sent, (std::vector<std::string>{"anne/pw1"}));
    text("x");  // editing ended with Enter
    press(SDLK_KP_ENTER);
    frames(1);
    EXPECT_EQ(password.text, "pw1");
    EXPECT_EQ(sent.size(), 1u);

    world.createObject("EventSystem").addComponent<EventSystem>().setEnabled(false);
    click(at({640, 500}));
    press(SDLK_TAB);
    text("!");
    press(SDLK_RETURN);
    frames(2);
    EXPECT_EQ(account.text, "anne");
    EXPECT_EQ(sent.size(), 1u);
}

// Focus leaving and coming back is told to the game.
TEST_F(KeyboardTest, TheWorldKnowsWhetherTheWindowHasTheKeyboard) {
    open();
    auto focus = [&](Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(window->sdlWindow());
        SDL_PushEvent(&e);
        frames(1);
    };
    frames(10);  // the desktop's own focus news of the new window come first
    EXPECT_TRUE(world.platform().hasFocus);
    focus(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(world.platform().hasFocus);
    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(world.platform().hasFocus);
}

}  // namespace
