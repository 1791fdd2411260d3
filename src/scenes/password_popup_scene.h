#pragma once
// "PasswordPopupTest": the change-password popup over a bare settings tab, until the main menu
// holds it.
void registerPasswordPopupScene();
