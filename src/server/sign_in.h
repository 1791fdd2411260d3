#pragma once
// Signing in to the game server: the login screen's and the password popup's one way to a
// session, so both store the account and keep the session alike.
#include <functional>
#include <string>

struct SignInResult {
    bool signedIn = false;
    // The banner for the player: the server's "msg", or "Http Error" when no answer came; empty
    // when the reply could not be read (the log says why).
    std::string message;
    // False when nothing came back at all (no connection, or the server is down), as against a
    // server that answered no.
    bool answered = true;
};

// Sends "/login" for `account` and `password`. A code-200 reply binds the account, stores the
// password and keeps the reply's session; then `done` runs with the outcome, on the main thread.
void signIn(const std::string& account, const std::string& password,
            std::function<void(const SignInResult&)> done);
