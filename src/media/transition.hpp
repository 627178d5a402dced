// Timed effects a screen draws over itself: waving letters, a picture that fades in and out.
// Their lifetime runs on a stopwatch, so pausing play freezes them.
#pragma once

#include "core/stopwatch.hpp"
#include "media/animation.hpp"
#include "media/color.hpp"

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

class DataFile;
class Font;

namespace transition {

class Transition : public stopwatch {
public:
    virtual ~Transition() = default;
    virtual void start();
    virtual void draw(const Color& c);
    virtual bool isDone();
};

// A line of text whose letters bob on a sine wave travelling from its end to its start.
// It never finishes by itself.
class WaveyLetters : public Transition {
public:
    WaveyLetters(const std::string& text, int x, int y, Font* font);

    void start() override;
    void draw(const Color& c) override;
    bool isDone() override { return false; }

    std::string text;
    int x;
    int y;
    Font* font;
    std::uint32_t startTime = 0;
    int letterDelay = 216;
    int amplitude = 5;
    int halfPeriod = 650;
};

// Fades in over fadeInLength, stays, fades out over the window from fadeOutStart, and is
// done once lifetime has passed.
class GenericDisappear : public Transition {
public:
    GenericDisappear(std::uint32_t lifetime, std::uint32_t fadeOutLength,
                     std::uint32_t fadeOutStart);

    void start() override;
    void draw(const Color& c) override;
    virtual void drawFaded(const Color& c) = 0;

    std::uint32_t lifetime;
    std::uint32_t fadeOutLength;
    std::uint32_t fadeOutStart;
    // May be set by the owner before the transition starts.
    std::uint32_t fadeInLength = 0;
};

// An animation shown at (x, y) while it fades.
class Disappear : public GenericDisappear {
public:
    Disappear(int x, int y, const std::string& prefix, std::uint32_t lifetime,
              std::uint32_t fadeOutLength, std::uint32_t fadeOutStart, DataFile& file);
    Disappear(const std::string& prefix, DataFile& file);

    void drawFaded(const Color& c) override;

    int x;
    int y;
    Animation animation;
};

} // namespace transition

// Timed effects drawn in insertion order; an entry deletes its transition only when it owns it.
class TransitionList {
public:
    TransitionList() = default;
    TransitionList(const TransitionList&) = delete;
    TransitionList& operator=(const TransitionList&) = delete;
    ~TransitionList() { clear(); }

    // Appends the transition and starts it.
    void add(transition::Transition* t, bool owns);
    // Drops the finished entries, keeping the others in order.
    void purge();
    // Purges, then draws what is left.
    void draw(const Color& c);
    void clear();
    bool empty() const { return entries.empty(); }
    std::size_t size() const { return entries.size(); }

private:
    struct Entry {
        transition::Transition* transition;
        bool owns;
    };
    std::vector<Entry> entries;
};
