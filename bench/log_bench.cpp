// Cost of one reply event (assemble, log, trace, refresh, scroll) with an
// empty log against the same event with a million lines already in the log.
// The log is never trimmed, so this must not grow with its length.
//
// Prints both times and their ratio; exits with 1 when the ratio is above 1.5.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "rig/rig.h"

namespace kvt::test {
namespace {

// The view of a real window appends to its log widget; this one only counts,
// so that what is timed is the core's work.
class CountingView : public FakeView {
public:
    std::size_t logBytes = 0;
    void setText(int ctl, const std::string& t) override
    {
        if (ctl == LogEdit) {
            logBytes = t.size();
            return;
        }
        FakeView::setText(ctl, t);
    }
    void appendText(int ctl, const std::string& t) override
    {
        if (ctl == LogEdit) {
            logBytes += t.size();
            return;
        }
        FakeView::appendText(ctl, t);
    }
};

struct Panel {
    CountingView view;
    VirtualClock clock;
    RecordingPort port;
    FakeProfile profile;
    StageCtrl ctrl{port, clock, view, profile};

    explicit Panel(int lines)
    {
        ctrl.onInit();
        ctrl.link.currentAddress = 1;
        std::string big;
        const std::string line = "#01 ok 00 00 00 00 \r\n";
        big.reserve(line.size() * static_cast<std::size_t>(lines));
        for (int i = 0; i < lines; ++i) big += line;
        ctrl.log.replace(big, lines);
        ctrl.onCommEvent();
    }
};

// An ordinary end of move from @1 (no program: nothing but the log).
const Bytes kReply{0xA4, 0x00, 0x23, 0x01, 'k', 'o', 0x00, 0x00, 0x00, 0x00};

double nsPerEvent(Panel& p, int events)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < events; ++i) p.ctrl.onReceive(kReply.data(), kReply.size());
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / events;
}

}  // namespace
}  // namespace kvt::test

int main()
{
    using namespace kvt::test;
    constexpr int kLines = 1000000;
    constexpr int kEvents = 500;
    constexpr int kRounds = 61;

    Panel empty(0);
    Panel full(kLines);
    std::vector<double> tEmpty, tFull;
    nsPerEvent(empty, kEvents * 4);  // warm-up
    nsPerEvent(full, kEvents * 4);
    // Short alternating batches, so that load from elsewhere on the machine
    // falls on both sides alike; the fastest batch of each side is its cost.
    for (int r = 0; r < kRounds; ++r) {
        if (empty.ctrl.log.lines() > 100000) {
            empty.ctrl.log.replace("", 0);
            empty.ctrl.onCommEvent();
        }
        tEmpty.push_back(nsPerEvent(empty, kEvents));
        tFull.push_back(nsPerEvent(full, kEvents));
    }
    std::sort(tEmpty.begin(), tEmpty.end());
    std::sort(tFull.begin(), tFull.end());
    const double ratio = tFull.front() / tEmpty.front();
    std::printf("one reply event (%d batches of %d), fastest / median:\n", kRounds, kEvents);
    std::printf("  log empty:            %7.0f ns / %7.0f ns\n", tEmpty.front(), tEmpty[kRounds / 2]);
    std::printf("  %d lines in log: %7.0f ns / %7.0f ns\n", kLines, tFull.front(), tFull[kRounds / 2]);
    std::printf("ratio full/empty: %.2f (median %.2f; limit 1.50) %s\n", ratio,
                tFull[kRounds / 2] / tEmpty[kRounds / 2], ratio <= 1.5 ? "ok" : "OVER");
    return ratio <= 1.5 ? 0 : 1;
}
