/*
 * Implements the timed effects and the list that holds and draws them. TransitionList::add starts
 * each transition as it is stored; each draw first purges the entries whose isDone reports true,
 * deleting the owned ones, then draws the rest in insertion order. The base transition and
 * GenericDisappear time themselves with the inherited stopwatch, while WaveyLetters reads
 * frameClock and never finishes.
 */
#include "media/transition.hpp"

#include "core/circle_constants.hpp"
#include "core/clock.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"

#include <algorithm>
#include <cmath>

namespace transition {

void Transition::start() {
    // The base transition lets its stopwatch run for 10000 and, through isDone, finishes when that
    // expires.
    stopwatch::start(10000);
}

void Transition::draw(const Color&) {}

bool Transition::isDone() {
    return expired();
}

WaveyLetters::WaveyLetters(const std::string& text, int x, int y, Font* font)
    : text(text), x(x), y(y), font(font) {}

void WaveyLetters::start() {
    startTime = frameClock.elapsedMilliseconds();
}

void WaveyLetters::draw(const Color& c) {
    if (!font)
        return;
    std::uint32_t t = frameClock.elapsedMilliseconds() - startTime;
    // The wave's period is two halfPeriods of elapsed frame-clock milliseconds, so with the
    // default 650 a letter bobs once every 1300.
    const double k = pi / halfPeriod;
    // A letter rests on the line until the wave reaches it; the last letter moves first.
    const std::uint32_t stillUntil = std::uint32_t(letterDelay) * std::uint32_t(text.size());
    int penX = x;
    for (char byte : text) {
        // Letter i (from 0) is timed as t plus (i + 1) letter delays: for a three-letter text
        // stillUntil is 648, so the last letter moves as soon as t passes 0 and the first only
        // once t passes 432.
        t += std::uint32_t(letterDelay);
        const float offset = t > stillUntil ? float(std::sin(double(t) * k + pi)) : 0.0f;
        font->drawGlyph(static_cast<signed char>(byte), penX, y + int(offset * float(amplitude)),
                        c);
        penX += font->advance(byte);
    }
}

GenericDisappear::GenericDisappear(std::uint32_t lifetime, std::uint32_t fadeOutLength,
                                   std::uint32_t fadeOutStart)
    : lifetime(lifetime), fadeOutLength(fadeOutLength), fadeOutStart(fadeOutStart) {}

void GenericDisappear::start() {
    stopwatch::start(lifetime);
}

void GenericDisappear::draw(const Color& c) {
    const std::uint32_t t = elapsed();
    // Nothing is drawn from the end of the fade-out on, so a fade-out of length 0 never
    // divides.
    if (std::uint64_t(fadeOutStart) + fadeOutLength <= t)
        return;
    Color faded = c;
    if (t < fadeInLength) {
        // Example: with fadeInLength 400, at t = 100 the alpha is a quarter of c's.
        faded.a *= float(t) / float(fadeInLength);
    } else if (t > fadeOutStart) {
        // Example: fadeOutStart 675 and fadeOutLength 675 give, at t = 1012, left = 338 and about
        // half of c's alpha.
        const float left = float(fadeOutStart) + float(fadeOutLength) - float(t);
        faded.a *= std::max(0.0f, left / float(fadeOutLength));
    }
    drawFaded(faded);
}

Disappear::Disappear(int x, int y, const std::string& prefix, std::uint32_t lifetime,
                     std::uint32_t fadeOutLength, std::uint32_t fadeOutStart, DataFile& file)
    : GenericDisappear(lifetime, fadeOutLength, fadeOutStart), x(x), y(y),
      animation(prefix, file, true) {
    animation.play(PLAY_LOOP);
}

Disappear::Disappear(const std::string& prefix, DataFile& file)
    : Disappear(0, 0, prefix, 0, 675, 675, file) {}

void Disappear::drawFaded(const Color& c) {
    if (Bitmap* frame = animation.currentFrame())
        drawSprite(frame, x, y, c, false);
}

} // namespace transition

void TransitionList::add(transition::Transition* t, bool owns) {
    if (!t)
        return;
    entries.push_back(Entry{t, owns});
    t->start();
}

void TransitionList::purge() {
    std::vector<Entry> kept;
    kept.reserve(entries.size());
    for (Entry& e : entries) {
        if (e.transition->isDone()) {
            if (e.owns)
                delete e.transition;
        } else {
            kept.push_back(e);
        }
    }
    entries.swap(kept);
}

void TransitionList::draw(const Color& c) {
    purge();
    for (Entry& e : entries)
        e.transition->draw(c);
}

void TransitionList::clear() {
    for (Entry& e : entries)
        if (e.owns)
            delete e.transition;
    entries.clear();
}
