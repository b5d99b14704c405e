#include "panel/bus_scan.h"

#include <algorithm>

#include "panel/enabling.h"
#include "panel/stage_ctrl.h"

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
    c_.link.activeOperation = Operation::Scanning;
    c_.clock.startTimer(ScanTimerId, kScanPeriodMs);
    applyEnabling(c_, PanelEvent::ScanStarted);
    c_.view.showModeless(ScanWaitDialog, true);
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
    if (c_.link.activeOperation != Operation::Scanning) {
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
    c_.send(readRegisters(probe, 0x00, 1));
    c_.link.currentAddress = probe;
    --scanTriesLeft_;
}

void BusScan::finish()
{
    // The timer stops before the box: no tick runs while it is open.
    c_.view.showModeless(ScanWaitDialog, false);
    active_ = false;
    if (c_.link.activeOperation == Operation::Scanning) c_.link.activeOperation = Operation::Idle;
    c_.clock.stopTimer(ScanTimerId);
    if (foundList_.empty()) {
        c_.message(text(TxtScanNothing));
        applyEnabling(c_, PanelEvent::ScanFoundNone);
    } else {
        const std::string found = foundList_;
        foundList_.clear();
        c_.message(text(TxtScanFound) + found);
        applyEnabling(c_, PanelEvent::ScanFoundSome);
    }
}

void BusScan::stop()
{
    if (!active_) return;
    active_ = false;
    c_.clock.stopTimer(ScanTimerId);
    c_.view.showModeless(ScanWaitDialog, false);
    foundList_.clear();
    if (c_.link.activeOperation == Operation::Scanning) c_.link.activeOperation = Operation::Idle;
}

void BusScan::onReply(std::uint8_t address)
{
    // Noise on the line, or a late answer of an address probed before, names
    // no controller found now.
    if (!active_ || address != scanProbe_) return;
    c_.records.ofAddress(address).learned = true;
    foundList_ += addressName(address);
    foundList_ += ';';
    ++scanProbe_;
    scanTriesLeft_ = kTriesPerAddress;
}

}  // namespace kvt
