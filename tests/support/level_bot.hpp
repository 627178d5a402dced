// A simple player for measuring levels: it plays a level of a datafile headless, on a fake
// clock, through the pointer and keys a player would use. It shoots into the centre when a
// lane is open, otherwise at the largest group of the loaded colour within reach, swaps when
// the waiting ball does better, and prefers paths that cross a mouse. It measures the levels'
// difficulty; it is no opponent.
#pragma once

#include <string>

class DataFile;

struct BotOptions {
    unsigned seed = 1;
    // The profile's difficulty: above 1 the level's time limit applies.
    int difficulty = 1;
    // A try that neither wins nor loses ends after this many times the level's time.
    double timeLimitFactor = 3.0;
};

struct BotRun {
    bool won = false;
    bool lost = false; // by a full board, or by time above difficulty 1
    int shots = 0;
    double seconds = 0; // level time used
};

BotRun playLevelWithBot(const std::string& level, DataFile& data, const BotOptions& options);
