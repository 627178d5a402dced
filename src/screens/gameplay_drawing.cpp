// One frame of a level in play, from the turning background to the dialogs.
#include "screens/gameplay.hpp"

#include "core/input.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/cheese_bonus_round.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/render/renderer.hpp"
#include "media/text_printer.hpp"

#include <allegro.h>

#include <cmath>
#include <string>

namespace {

const Color white(1.0f, 1.0f, 1.0f, 1.0f);

// The opponent's face sits on the HUD's wood left of the cannon, where it hides no cell.
constexpr int faceX = 164;
constexpr int faceY = 398;

} // namespace

// Draws the layers back to front: the turning background and ambient effects, the board, aim line
// and mice, then the HUD, minimap, cannon and shooter, then the face, hints, the ready/go/flash
// intro and the pause text, and last the time-up image and the lost or quit dialog. The tint
// member carries the pause or loss colouring into every layer.
void Gameplay::draw() {
    beginFrame();
    setDrawOffset(0, 0);
    // The quit dialog stops the frame as a pause does: the board, aim line, mice, minimap, effects
    // and face are not drawn while either is open.
    const bool stopped = paused || quitDialogOpen;
    Circle& centre = board->cells()[0];

    // The tint is a member, so each stopped frame sets its blue again; the additive flag is kept.
    if (stopped)
        tint = Color(0.0f, 0.0f, 1.0f, 1.0f, tint.additive);
    // Runs after the stopped branch, so a lost level's red wins over the pause blue.
    if (lost) {
        // Green and blue go from 1 to 0 over 800 of elapsed time; at 200 the fade is (800 - 200) /
        // 800 = 0.75, and once the timer expires the tint is pure red.
        const float fade =
            redFadeTimer.expired() ? 0.0f : (800.0f - float(redFadeTimer.elapsed())) / 800.0f;
        tint = Color(1.0f, fade, fade, 1.0f, tint.additive);
    }

    // A completed level shows only the score, but the time-up image and the dialogs below are
    // still drawn over it.
    if (levelComplete) {
        score.draw(white);
    } else {
        drawRotatingBackground(background, board->rotation, tint);
        ambientEffects.draw(tint);
        if (!stopped) {
            board->draw(tint);
            drawAimLine();
            mice.draw(!cheeseRound, *board, tint);
        }
        setDrawOffset(0, 0);
        hud.drawBackground(tint);
        const int time = board->settings.time;
        float fraction = 0.0f;
        if (time > 0 && !levelTimer.expired())
            fraction = float(time - int(levelTimer.elapsed())) / float(time);
        hud.draw(std::min(1.0f, std::max(0.0f, fraction)), tint);
        if (!stopped)
            minimap.draw(*board, tint);
        hud.drawLights(tint);
        cannon.draw(tint);
        setDrawOffset(0, 0);
        // The shooter appears only once the fall timer has run out and the centre cell holds a
        // ball.
        if (fallTimer.expired() && centre.type != NO_BALL)
            shooter.draw(tint, board);

        if (!stopped) {
            centreEffects.draw(white);
            if (cheeseRound) {
                cheeseRound->draw(tint);
            } else if (introTimer.expired()) {
                const std::string aiName = aiLevelName(*board);
                // The face is built again only when none is shown or the opponent's level name has
                // changed, so each frame reuses the same transition.
                if (smileys.empty() || aiName != lastAiName) {
                    lastAiName = aiName;
                    auto* face = new transition::Disappear(faceX, faceY, "SMILEYS/" + aiName + "/",
                                                           20000, 500, 2500, gameData);
                    face->fadeInLength = 250;
                    smileys.clear();
                    smileys.add(face, true);
                }
            }
        }

        const bool hideHelp = currentProfile && currentProfile->hideHelp;
        // Hints are held back while balls fall at full speed, that is, while the fall timer runs
        // after the slowdown timer has expired.
        const bool falling = !fallTimer.expired() && slowdownTimer.expired();
        if (!lost && introTimer.expired() && !stopped && board->settings.rotationSpeed == 0.0f &&
            !board->firstRingEmpty() && !hideHelp && !falling)
            hints.draw(tint);

        if (!lost && !stopped) {
            if (!cheeseRound && board->centerReachable())
                targetMarker.draw(tint);
            smileys.draw(tint);
        }

        // The ready image shows once the ready flash is over, for the first 1799 of the go timer.
        if (readyTimer.expired() && !goTimer.expired() && goTimer.elapsed() <= 1799) {
            if (Bitmap* frame = readyImage.currentFrame())
                drawSprite(frame, 192, 240, tint);
        }
        if (readyTimer.expired() && goTimer.expired() && !introTimer.expired()) {
            // The go image fades out as the intro passes 2000 to 3000: at 2500 the alpha is 1 -
            // 500 / 1000 = 0.5. Values above 1 before 2000 are clamped.
            const float alpha = 1.0f - (float(introTimer.elapsed()) - 2000.0f) / 1000.0f;
            if (Bitmap* frame = goImage.currentFrame())
                drawSprite(frame, 192, 240,
                           Color(tint.r, tint.g, tint.b, std::min(1.0f, std::max(0.0f, alpha)),
                                 tint.additive));
        }
        if (!readyTimer.expired()) {
            // A white flash over the whole screen that fades as the ready timer runs: at 250
            // elapsed its alpha is 0.75.
            const Color flash(1.0f, 1.0f, 1.0f, 1.0f - float(readyTimer.elapsed()) / 1000.0f);
            drawGradientRect(0, 0, 640, 480, flash, flash, flash, flash);
        }
        if (paused) {
            shooter.drawCounters(tint);
            if (Bitmap* frame = pausedImage.currentFrame())
                drawSprite(frame, 195, 136, white);
            std::string text = "Press space to unpause";
            TextPrinter(320, 250, white, 1).print(text);
        }
        if (settings.fpsDisplay) {
            TextPrinter(10, 10, white, 0) << "Fps: " << fps << "\nParticles: " << liveParticleCount;
        }
        if (stopped) {
            // A translucent overlay over everything drawn so far dims the stopped frame.
            tint = Color(0.5f, 0.5f, 0.25f, 0.25f);
            fillRect(0, 0, 640, 480, tint);
        }
    }

    if (timeUpState == 1) {
        if (Bitmap* frame = timeUpImage.currentFrame()) {
            drawSprite(frame, 320 - frame->w / 2, 240 - frame->h / 2, white);
        } else {
            std::string text = "Time up!";
            TextPrinter(320, 240, white, 1).print(text);
        }
    }

    ScreenSeam& seam = screenSeam();
    // The mouse is scaled from the display mode to the 640x480 design: in a mode 1280 wide, mouse
    // x 640 gives 320.
    const int pointerX = seam.mouseX() * 640 / seam.modeWidth();
    const int pointerY = seam.mouseY() * 480 / seam.modeHeight();
    if (lost && !levelComplete) {
        const bool withSkip = nextLevelPlayable();
        dialogFrame.x = 136;
        const int frameY = int(dialogFrame.y);
        dialogFrame.w = 367;
        // The frame grows by 60 to make room for the skip button, which sits 60 below yes and no.
        dialogFrame.h = withSkip ? 177 : 117;
        yesButton.drawRect.y = frameY + 27;
        noButton.drawRect.y = frameY + 27;
        skipButton.drawRect.y = frameY + 87;
        dialogFrame.draw(dialogTitle, true, white);
        yesButton.draw(0, 0, white);
        noButton.draw(0, 0, white);
        if (withSkip)
            skipButton.draw(0, 0, white);
        // The cursor's alpha follows the dialog's height: at y 181 it is opaque, and at y 590.5 it
        // is (590.5 - 181) / 819 = 0.5, reaching 0 at y 1000.
        if (Bitmap* frame = cursor.currentFrame())
            drawSprite(frame, pointerX, pointerY,
                       Color(1.0f, 1.0f, 1.0f, 1.0f - (dialogFrame.y - 181.0f) / 819.0f));
    } else if (quitDialogOpen) {
        dialogFrame.x = 136;
        // Fixed at y 181, the spot where the lost dialog's cursor is fully opaque.
        dialogFrame.y = 181;
        dialogFrame.w = 367;
        dialogFrame.h = 117;
        dialogFrame.draw("Really quit?", true, white);
        yesButton.draw(0, 0, white);
        noButton.draw(0, 0, white);
        if (Bitmap* frame = cursor.currentFrame())
            drawSprite(frame, pointerX, pointerY, white);
    }

    presentFrame();
}

// Drawn only on levels with index below 10, fainter each level: its alpha is 0.75 at index 0 and
// 0.3 at index 9. It runs from 120 to 525 around the cannon at (320, 415) and fades in from fully
// transparent at the inner end.
void Gameplay::drawAimLine() {
    const int index = board->settings.index;
    if (index >= 10)
        return;
    // An aim of 0 gives -3π/4 (up-left), 0.5 gives -π/2 (straight up, since y grows downward) and
    // 1 gives -π/4 (up-right).
    const double a = M_PI / 2 * cannon.aim - 3 * M_PI / 4;
    const float alpha = float(15 - index) / 20.0f;
    const int x1 = int(320 + std::cos(a) * 120);
    const int y1 = int(415 + std::sin(a) * 120);
    const int x2 = int(320 + std::cos(a) * 525);
    const int y2 = int(415 + std::sin(a) * 525);
    // Under OpenGL the line glows (additive); the other renderers blend it as usual.
    const bool glows = currentDriverKind() == DRIVER_OPENGL;
    const Color from(1.0f, 0.5f, 0.5f, 0.0f, glows);
    const Color to(1.0f, 0.5f, 0.5f, alpha, glows);
    drawLine(x1, y1, x2, y2, 3, from, to);
}
