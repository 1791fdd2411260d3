#pragma once
// The "Login" scene, the first of the game: the login and registration panels and the banner.
namespace engine {
class World;
}

void registerLoginScene();

// The banner the whole run shares, built unless one already lives (it survives scene loads, so
// only the first scene of a run makes it). Scenes that a test starts directly call it too.
void ensureBanner(engine::World& world);
