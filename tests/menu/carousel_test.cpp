// The weapon and character carousels of the main menu and the choice of a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "menu/menu_fixture.h"

namespace {

using menu_test::MenuFixture;

// The objects of one row are shown and hidden together. Row i belongs to carousel position i + 1,
// so the order here must be the order of the carousel.
const std::vector<std::vector<const char*>> kWeaponRows = {
    {"Ak47Gun", "Ak47InfoPanel"},     {"MachineGun", "MachineGunInfoPanel"},
    {"PistolGun", "PistolInfoPanel"}, {"M416Gun", "M416InfoPanel"},
    {"Mp5Gun", "Mp5InfoPanel"},       {"SniperGun", "SniperInfoPanel"},
};
// The character itself comes first in each row; the choice test hides the characters through
// row[0].
const std::vector<std::vector<const char*>> kCharacterRows = {
    {"Character1", "GreenHole1", "InfoPanel1"},
    {"Character2", "GreenHole2", "InfoPanel2"},
    {"Character3", "GreenHole3", "InfoPanel3"},
};
const char* kMainMenuCharacters[] = {"MainMenuCharacter1", "MainMenuCharacter2",
                                     "MainMenuCharacter3"};

class CarouselTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        buildMenu();
        frames();
    }
    // Exactly the row at `position` (from 1) is shown.
    void expectRow(const std::vector<std::vector<const char*>>& rows, int position) {
        // Checks the hidden rows as well as the shown one, so a row left over from the step before
        // fails too.
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (const char* name : rows[i])
                EXPECT_EQ(shown(name), static_cast<int>(i) + 1 == position) << name;
    }
    // Stands in for leaving the menu and coming back: all objects go, but the static positions and
    // the saved choice stay.
    void reloadMenu() {
        for (engine::GameObject* o : world.objects()) world.destroy(*o);
        frames();
        buildMenu();
        frames();
    }
};

TEST_F(CarouselTest, WeaponsStepForwardUpToTheLastAndBackToTheFirst) {
    // Five presses lead from 1 to 6; the sixth is held at the last row.
    for (int expected : {2, 3, 4, 5, 6, 6}) {
        menu->ForwarePlaneCheck(1);
        EXPECT_EQ(MainMenuUI::numbers, expected);
        expectRow(kWeaponRows, expected);
    }
    menu->BackwardPlaneCheck(2);
    EXPECT_EQ(MainMenuUI::numbers, 4);
    expectRow(kWeaponRows, 4);
    // 4 - 10 would be -6; stepping back stops at 1.
    menu->BackwardPlaneCheck(10);
    EXPECT_EQ(MainMenuUI::numbers, 1);
    expectRow(kWeaponRows, 1);
    menu->BackwardPlaneCheck(1);
    EXPECT_EQ(MainMenuUI::numbers, 1);
    expectRow(kWeaponRows, 1);
}

TEST_F(CarouselTest, CharactersAreLimitedToTheirThreePositions) {
    menu->ForwareCharacterCheck(1);
    expectRow(kCharacterRows, 2);
    // 2 + 2 would be 4, and is held at 3.
    menu->ForwareCharacterCheck(2);
    EXPECT_EQ(MainMenuUI::numbers1, 3);
    expectRow(kCharacterRows, 3);
    menu->BackwardCharacterCheck(5);
    EXPECT_EQ(MainMenuUI::numbers1, 1);
    expectRow(kCharacterRows, 1);
}

TEST_F(CarouselTest, AStepBelowOneLeavesThePositionOutsideTheRowsShowingNothingNew) {
    menu->ForwarePlaneCheck(2);  // position 3
    // 3 - 5 = -2 is kept, because stepping forward checks only the upper limit. No row belongs to
    // -2, so row 3 stays on show.
    menu->ForwarePlaneCheck(-5);
    EXPECT_EQ(MainMenuUI::numbers, -2);
    expectRow(kWeaponRows, 3);
    // The next forward press continues from there; the lower limit is not the forward's.
    menu->ForwarePlaneCheck(4);
    EXPECT_EQ(MainMenuUI::numbers, 2);
    expectRow(kWeaponRows, 2);
}

TEST_F(CarouselTest, ChoosingACharacterShowsItOnTheMainPanelAndReturnsThere) {
    menu->SelectTeamPan();
    menu->ForwareCharacterCheck(1);
    // The choice is taken from the character objects that are shown, not from numbers1, as the two
    // cases below prove by changing only the objects.
    menu->CharacterSelect();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(kMainMenuCharacters[i]), i == 1);
    EXPECT_TRUE(shown("MainmenuPanel"));
    EXPECT_FALSE(shown("SelectTeamPanel"));
    EXPECT_TRUE(shown("PlayButton"));  // the way into a level stays open
    EXPECT_EQ(SaveStore::getInt(save_keys::kCharacterSelected), 2);

    // No character shown: the display stays as it was.
    for (const auto& row : kCharacterRows) object(row[0]).setActive(false);
    menu->CharacterSelect();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(kMainMenuCharacters[i]), i == 1);

    // Several shown: the last one decides.
    object("Character1").setActive(true);
    object("Character3").setActive(true);
    menu->CharacterSelect();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(kMainMenuCharacters[i]), i == 2);
}

TEST_F(CarouselTest, PositionsOutliveAReloadWhileTheLayoutStartsAfresh) {
    menu->ForwarePlaneCheck(3);
    menu->ForwareCharacterCheck(1);
    menu->CharacterSelect();
    reloadMenu();
    EXPECT_EQ(MainMenuUI::numbers, 4);
    EXPECT_EQ(MainMenuUI::numbers1, 2);
    // The fresh layout shows row 1 although numbers is still 4. The two agree again at the next
    // press, which goes on from 4 to 5.
    expectRow(kWeaponRows, 1);
    expectRow(kCharacterRows, 1);
    // The chosen soldier is saved, so the main panel shows it again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(kMainMenuCharacters[i]), i == 1);
    menu->ForwarePlaneCheck(1);
    expectRow(kWeaponRows, 5);
}

}  // namespace
