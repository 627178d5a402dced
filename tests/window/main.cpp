// Window tests run in parallel; each process gets an X server of its own, so no test sees
// another's windows or reads back pixels another window covers. A frame begun inside another
// fails whichever test drew it, under any renderer.
#include "core/log_channel.hpp"
#include "support/game_process.hpp"
#include "support/log_capture.hpp"
#include "support/nested_frames.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class NestedFrameWatch : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        nestedFramesExpected = 0;
        errors = std::make_unique<LogCapture>(errorLog);
    }
    void OnTestEnd(const testing::TestInfo& test) override {
        if (!errors)
            return;
        const int told = errors->count(nestedFrameLine);
        if (told != nestedFramesExpected) {
            ++nestings;
            std::cerr << test.test_suite_name() << "." << test.name() << " made the game tell of "
                      << told << " frame(s) begun inside a frame not yet presented, where "
                      << nestedFramesExpected << " were expected\n";
        }
        errors.reset();
    }

    int nestings = 0;

private:
    std::unique_ptr<LogCapture> errors;
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display. The server is never destroyed: Allegro closes its
    // connection only at exit, and the server ends with this process.
    if (!testing::GTEST_FLAG(list_tests)) {
        const XServer* display = new XServer;
        setenv("DISPLAY", display->display().c_str(), 1);
    }
    auto* watch = new NestedFrameWatch;
    testing::UnitTest::GetInstance()->listeners().Append(watch);
    const int result = RUN_ALL_TESTS();
    return result != 0 || watch->nestings != 0 ? 1 : 0;
}
