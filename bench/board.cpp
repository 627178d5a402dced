// The board's rules against a plain flood fill over the same 1261 cells, measured in one run:
// a full board's attach-pop-drop pass, and the opponent's candidate scan.
#include "game/board.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// A full board: every cell a colour, one free place in ring 10 where a red ball lands next to
// two reds and a bonus, and a few holes the opponent may throw into. The rest of ring 10 is
// empty, so the popped group is the outer rings' only hold and they all drop.
struct FullBoard {
    FullBoard() {
        std::srand(1);
        for (int i = 1; i < CirclesBase::cellCount; ++i)
            board.cells()[i].setType(i % 41 == 0 ? NO_BALL : 1 + std::rand() % 6);
        for (int i = CirclesBase::firstCellOfRing(10); i < CirclesBase::firstCellOfRing(11); ++i)
            board.cells()[i].setType(NO_BALL);
        landing = 300;
        board.cells()[landing].setType(NO_BALL);
        const GridPoint at = board.cells()[landing].gridPoint();
        board.neighbourOf(at, 0)->setType(RED);
        board.neighbourOf(at, 1)->setType(RED);
        board.neighbourOf(at, 3)->setType(GRAPES);
        for (int i = 0; i < CirclesBase::cellCount; ++i)
            snapshot.push_back(board.cells()[i].type);

        // Learn once which cells a pass changes, so each run puts back only those.
        pass();
        for (int i = 0; i < CirclesBase::cellCount; ++i) {
            const Circle& cell = board.cells()[i];
            if (cell.type != snapshot[std::size_t(i)] || cell.isAnimating())
                touched.push_back(i);
        }
        restore();
    }

    void pass() {
        ball.reset();
        ball.type = RED;
        ball.gridX = board.cells()[landing].gridX + 3;
        ball.gridY = board.cells()[landing].gridY - 2;
        const int group = board.attachBall(ball);
        while (board.collectBonuses(ball) != 0) {
        }
        if (group >= 3)
            board.popGroup(ball);
        dropped = board.dropUnconnected();
        benchmark::DoNotOptimize(dropped);
        board.effects()->clearEmitters();
    }

    void restore() {
        for (int i : touched) {
            board.cells()[i].setType(snapshot[std::size_t(i)]);
            board.cells()[i].reset();
        }
    }

    Circles board;
    Circle ball;
    int landing = 0;
    int dropped = 0;
    std::vector<int> snapshot;
    std::vector<int> touched;
};

FullBoard& fullBoard() {
    static FullBoard instance;
    return instance;
}

// The yardstick: every cell reached from the centre through a neighbour table, nothing else.
void BM_PlainFloodFill(benchmark::State& state) {
    CirclesBase& board = fullBoard().board;
    std::vector<std::array<int, 6>> next(CirclesBase::cellCount);
    for (int i = 0; i < CirclesBase::cellCount; ++i) {
        for (int d = 0; d < 6; ++d) {
            const Circle* cell = board.neighbourOf(board.cells()[i].gridPoint(), d);
            next[std::size_t(i)][std::size_t(d)] = cell ? board.indexOf(*cell) : -1;
        }
    }
    std::vector<std::uint8_t> seen(CirclesBase::cellCount);
    std::vector<int> stack;
    stack.reserve(CirclesBase::cellCount);
    for (auto _ : state) {
        std::fill(seen.begin(), seen.end(), 0);
        int reached = 0;
        stack.push_back(0);
        seen[0] = 1;
        while (!stack.empty()) {
            const int cell = stack.back();
            stack.pop_back();
            ++reached;
            for (int n : next[std::size_t(cell)]) {
                if (n >= 0 && !seen[std::size_t(n)]) {
                    seen[std::size_t(n)] = 1;
                    stack.push_back(n);
                }
            }
        }
        benchmark::DoNotOptimize(reached);
    }
}
BENCHMARK(BM_PlainFloodFill);

void BM_AttachPopDropPass(benchmark::State& state) {
    FullBoard& full = fullBoard();
    for (auto _ : state) {
        full.pass();
        full.restore();
    }
    state.counters["dropped"] = double(full.dropped);
}
BENCHMARK(BM_AttachPopDropPass);

void BM_OpponentCandidateScan(benchmark::State& state) {
    Circles& board = fullBoard().board;
    for (auto _ : state) {
        board.collectSpawnCandidates(board.spawnCandidates);
        benchmark::DoNotOptimize(board.spawnCandidates.data());
    }
    state.counters["candidates"] = double(board.spawnCandidates.size());
}
BENCHMARK(BM_OpponentCandidateScan);

// Keeps each benchmark's time per run (the median when repeated), so the ratios can be
// printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                nanoseconds[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name) const {
        for (const auto* table : {&medians, &nanoseconds}) {
            const auto found = table->find(name);
            if (found != table->end())
                return found->second;
        }
        return 0;
    }

private:
    std::map<std::string, double> medians;
    std::map<std::string, double> nanoseconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double flood = reporter.time("BM_PlainFloodFill");
    if (flood <= 0)
        return 0;
    for (const char* name : {"BM_AttachPopDropPass", "BM_OpponentCandidateScan"}) {
        if (const double time = reporter.time(name); time > 0)
            std::printf("%-26s %6.2fx the plain flood fill (aim: at most 3x)\n", name,
                        time / flood);
    }
    return 0;
}
