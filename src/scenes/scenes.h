#pragma once
// Every scene of the game, registered by name with the engine.

// Registers all scenes; call once at start, before the first scene loads. Throws when the
// shipped level data or a screen layout is damaged.
void registerGameScenes();

// The scene the game starts in.
inline constexpr const char* kFirstScene = "Login";

// A small scene that shows the engine and the runner at work (clicks, typing, waits, drags,
// keys).
void registerDemoScene();
