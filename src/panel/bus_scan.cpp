#include "panel/bus_scan.h"

#include <algorithm>

#include "base/buttons.h"
#include "base/clock.h"
#include "base/control_ids.h"
#include "base/line.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"
#include "link/frame.h"
#include "link/link_state.h"
#include "stage/address_records.h"

namespace kvt {

namespace {

constexpr int kScanPeriodMs = 250;
constexpr int kTriesPerAddress = 3;
constexpr int kFirstAddress = 1;
constexpr int kLastAddress = 15;

}  // namespace

void BusScan::start()
{
    scanProbe_ = kFirstAddress;
    scanTriesLeft_ = kTriesPerAddress;
    foundList_.clear();
    active_ = true;
    link_.activeOperation = Operation::Scanning;
    clock_.startTimer(ScanTimerId, kScanPeriodMs);
    buttons_.apply(PanelEvent::ScanStarted);
    view_.showModeless(ScanWaitDialog, true);
}

std::int64_t BusScan::timeLeftMs() const
{
    if (!active_) return 0;
    const int ticks = (kLastAddress - scanProbe_) * kTriesPerAddress + scanTriesLeft_ + 1;
    return static_cast<std::int64_t>(std::max(ticks, 0)) * kScanPeriodMs;
}

void BusScan::onTick()
{
    if (!active_) return;
    // Something else took the link (a controller's restart notice): the scan
    // ends with what it found so far rather than waiting for ever.
    if (link_.activeOperation != Operation::Scanning) {
        finish();
        return;
    }
    if (scanTriesLeft_ <= 0) {
        ++scanProbe_;
        scanTriesLeft_ = kTriesPerAddress;
    }
    if (scanProbe_ < kFirstAddress || scanProbe_ > kLastAddress) {
        finish();
        return;
    }
    const auto probe = static_cast<std::uint8_t>(scanProbe_);
    line_.send(readRegisters(probe, 0x00, 1));
    link_.currentAddress = probe;
    --scanTriesLeft_;
}

void BusScan::finish()
{
    // The timer stops before the box: no tick runs while it is open.
    view_.showModeless(ScanWaitDialog, false);
    active_ = false;
    if (link_.activeOperation == Operation::Scanning) link_.activeOperation = Operation::Idle;
    clock_.stopTimer(ScanTimerId);
    if (foundList_.empty()) {
        screen_.message(text(TxtScanNothing));
        buttons_.apply(PanelEvent::ScanFoundNone);
    } else {
        const std::string found = foundList_;
        foundList_.clear();
        screen_.message(text(TxtScanFound) + found);
        buttons_.apply(PanelEvent::ScanFoundSome);
    }
}

void BusScan::stop()
{
    if (!active_) return;
    active_ = false;
    clock_.stopTimer(ScanTimerId);
    view_.showModeless(ScanWaitDialog, false);
    foundList_.clear();
    if (link_.activeOperation == Operation::Scanning) link_.activeOperation = Operation::Idle;
}

void BusScan::onReply(std::uint8_t address)
{
    // Noise on the line, or a late answer of an address probed before, names
    // no controller found now.
    if (!active_ || address != scanProbe_) return;
    records_.ofAddress(address).learned = true;
    foundList_ += addressName(address);
    foundList_ += ';';
    ++scanProbe_;
    scanTriesLeft_ = kTriesPerAddress;
}

}  // namespace kvt
