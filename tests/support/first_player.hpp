// The real game started on a folder that holds no player yet, driven as a new player would
// until its first page has made one.
#pragma once

#include "support/game_process.hpp"
#include "support/player_hands.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

class FirstPlayerGame {
public:
    // Starts `program` with `environment`, which names APPDATA and DISPLAY; the settings in
    // that folder ask for a window. With `errorPath` (`outputPath`), its standard error
    // (output) goes to that file.
    FirstPlayerGame(const std::string& program,
                    const std::map<std::string, std::string>& environment,
                    const std::string& errorPath = "", const std::string& outputPath = "");
    FirstPlayerGame(const FirstPlayerGame&) = delete;
    FirstPlayerGame& operator=(const FirstPlayerGame&) = delete;

    // Waits for the game's window at 640x480; the hands work on it from then on.
    ::testing::AssertionResult showWindow();
    // Makes the player on the page that asks for a name: types the name once the page has
    // settled (it logs its mark in its first pass, which runs once it has slid in), and types
    // it again, over what the last try left, while no player was made.
    ::testing::AssertionResult makePlayer(const std::string& name);

    GameProcess& process() { return game; }
    // Both once showWindow has found the window.
    unsigned long window() const { return windowId; }
    PlayerHands& hands() { return *playerHands; }

private:
    // Whether a save of the player's files is under way.
    bool saving(const std::string& name) const;

    std::string display;
    // $APPDATA/Quorbel/
    std::string folder;
    GameProcess game;
    unsigned long windowId = 0;
    std::unique_ptr<PlayerHands> playerHands;
};
