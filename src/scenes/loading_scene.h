#pragma once
// "LoadingScene": shows the activity indicator and goes on to "GamePlay".

void registerLoadingScene();
