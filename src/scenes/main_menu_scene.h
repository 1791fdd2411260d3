#pragma once
// The "MainMenu" scene: the menu's panels, shop, armory, daily chest, carousels, settings with
// the password popup, notices, the wallet and the privacy consent.
void registerMainMenuScene();
