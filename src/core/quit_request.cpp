/*
 * The close flag, once set, answers every poll; otherwise quitRequested asks the registered quit
 * source, when there is one.
 */
#include "core/quit_request.hpp"

std::atomic<bool> closeButtonPressed{false};

namespace {

QuitSource* quitSource = nullptr;

} // namespace

void setQuitSource(QuitSource* source) {
    quitSource = source;
}

bool quitRequested() {
    if (closeButtonPressed)
        return true;
    return quitSource && quitSource->clicked();
}

bool closeRequested() {
    return closeButtonPressed;
}
