// Clicks on a page of the real game that are given again when a slow frame lost them: each
// waits for the game's answer, in its log or on the screen.
#pragma once

#include "support/player_hands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Clicks (or double-clicks) the spot until the log shows the text.
::testing::AssertionResult clickUntilLogged(PlayerHands& hands, LogFollower& log,
                                            const std::optional<WindowSpot>& spot,
                                            const std::string& what, const std::string& text,
                                            bool twice = false);

// Clicks the button that shows `text` on one of the game's own pages ("gui/main") until the log
// marks the page it leads to.
::testing::AssertionResult clickThrough(PlayerHands& hands, LogFollower& log,
                                        const std::string& page, const std::string& text,
                                        const std::string& nextPage);

// Clicks the spot until the box's look is (`same`) or is no longer (`!same`) the given one.
::testing::AssertionResult clickUntilLook(PlayerHands& hands, WindowSpot spot, WindowBox box,
                                          const std::vector<std::uint32_t>& look, bool same);
