/*
 * Answers one request at a time from registers and prepared settings, and works out when a move
 * ends and where it leaves the controller. handle() has no clock, so a start is passed back as
 * startMove in the Outcome; the caller then calls startMove(), and finishMove() at the time it
 * returned. A running move works from its own copies of pulse count and direction, so requests
 * that arrive meanwhile shape the next move. Position changes just when a move finishes or the
 * power fails.
 */
#include "sim/controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "stage/stage_types.h"

namespace kvt::sim {

namespace {

// Needs 0..99 so that each digit fits its half byte: 73 gives 7 << 4 | 3 = 0x73.
std::uint8_t bcd(int twoDigits)
{
    return static_cast<std::uint8_t>((twoDigits / 10) << 4 | twoDigits % 10);
}

std::uint32_t le32(std::uint8_t a1, std::uint8_t a2, std::uint8_t a3, std::uint8_t a4)
{
    // Low byte first: 10 27 00 00 is 0x2710 = 10000. Each byte is widened to unsigned before the
    // shift, because as a promoted int a high a4 would run into the sign bit.
    return static_cast<std::uint32_t>(a1) | static_cast<std::uint32_t>(a2) << 8 |
           static_cast<std::uint32_t>(a3) << 16 | static_cast<std::uint32_t>(a4) << 24;
}

}  // namespace

int pulseRate(int speedIndex)
{
    // 'S' stores its byte unchecked, so the range is enforced here: index 0 runs as 1.
    return SpeedTable::rate(std::clamp(speedIndex, 1, SpeedTable::kMaxIndex));
}

std::array<std::uint8_t, 4> identification(int model)
{
    // The second modulo brings negatives into range, so bcd() gets two digits at a time: -1
    // becomes 9999, and 17310 becomes 7310.
    const int m = ((model % 10000) + 10000) % 10000;
    return {0x54, bcd(m / 100), bcd(m % 100), 0x01};
}

Controller::Controller(const ControllerSpec& spec) : model_(spec.model)
{
    regs_[0] = static_cast<std::uint8_t>(spec.address);
    regs_[3] = 20;
    const auto id = identification(spec.model);
    std::copy(id.begin(), id.end(), regs_.begin() + 4);
    regs_[10] = 150;
    regs_[11] = 10;
    regs_[13] = 17;
    // The comparisons also turn away NaN and infinity, leaving the base at 0. The default 25 mm
    // gives 25 / 0.003125 = 8000 counts.
    if (isAperture() && spec.apertureMm > 0 && spec.apertureMm <= kMaxApertureMm)
        apertureBase_ = std::llround(spec.apertureMm / kApertureStepMm);
}

Reply Controller::reply(std::uint8_t letter, std::uint8_t d3, std::uint8_t d4, std::uint8_t d5,
                        std::uint8_t d6, std::uint8_t d7) const
{
    // The address comes from register 0, not from the request, so even the answer to a broadcast
    // names its sender.
    return {'#', regs_[0], letter, d3, d4, d5, d6, d7};
}

Reply Controller::echo(const Request& r) const
{
    return reply(r[1], r[2], r[3], r[4], r[5], r[6]);
}

Controller::Outcome Controller::handle(const Request& r)
{
    const bool broadcast = r[0] == 0;
    const std::uint8_t letter = r[1], sub = r[2];
    const std::uint8_t a1 = r[3], a2 = r[4], a3 = r[5], a4 = r[6];
    Outcome out;
    switch (letter) {
        case 'D':
            direction_ = a1;
            out.reply = echo(r);
            break;
        case 'S':
            speed_ = a1;
            out.reply = echo(r);
            break;
        case 'P':
            pulses_ = le32(a1, a2, a3, a4);
            out.reply = echo(r);
            break;
        case 'G':
            out.reply = echo(r);
            // A non-zero a1 arms and zero starts. Starting uses up the arming, while a start
            // refused because a move is running leaves it in place.
            if (a1 != 0) {
                armed_ = true;
            } else if (!moving_ && (armed_ || !broadcast)) {
                // A start while a move runs is acknowledged and changes nothing.
                armed_ = false;
                out.startMove = true;
            }
            break;
        case 'R': {
            // Zeroed first, so places past the count or past register 255 go out as 0: five bytes
            // from 254 give two registers and three zeros.
            std::array<std::uint8_t, 5> d{};
            const int count = std::min<int>(a1, 5);
            for (int i = 0; i < count && sub + i <= 0xFF; ++i)
                d[static_cast<std::size_t>(i)] = regs_[static_cast<std::size_t>(sub + i)];
            out.reply = reply('R', d[0], d[1], d[2], d[3], d[4]);
            break;
        }
        case 'W': {
            out.reply = echo(r);
            const std::uint8_t values[3] = {a2, a3, a4};
            const int count = std::min<int>(a1, 3);
            for (int i = 0; i < count && sub + i <= 0xFF; ++i) {
                // Each register is judged by itself, so three values written from 3 change
                // register 3 and skip 4 and 5, though the echo acknowledges them all.
                const int n = sub + i;
                const std::uint8_t v = values[i];
                // regs_[0] stays as it is here, because the caller still has to send the reply
                // under the old address and call setAddress() afterwards.
                if (n == 0) {
                    // Only a real bus address is taken; it changes after the reply has gone.
                    if (v >= 1 && v <= 15) out.newAddress = v;
                } else if (n < 4 || n > 7) {  // the identification bytes are read-only
                    regs_[static_cast<std::size_t>(n)] = v;
                }
            }
            break;
        }
        case 'M':
            if (sub == 8) {
                // Sent low byte first, the order le32() reads: 8000 = 0x1F40 goes out as 40 1F 00
                // 00.
                const std::uint32_t n = apertureCount();
                out.reply =
                    reply('M', sub, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                          static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24));
            } else {
                out.reply = echo(r);
            }
            break;
        case 'H':
            highMs_ = static_cast<std::int32_t>(le32(a1, a2, a3, a4));
            out.reply = echo(r);
            break;
        case 'L':
            lowMs_ = static_cast<std::int32_t>(le32(a1, a2, a3, a4));
            out.reply = echo(r);
            break;
        case 'O':
            outputCount_ = static_cast<std::int32_t>(le32(a1, a2, a3, a4));
            out.reply = echo(r);
            break;
        default:
            break;  // not a command of this controller: no answer
    }
    return out;
}

std::int64_t Controller::signedPulses(std::uint32_t n) const
{
    // Direction 0 counts up; any other value counts down.
    return moveDirection_ == 0 ? static_cast<std::int64_t>(n) : -static_cast<std::int64_t>(n);
}

Nanos Controller::startMove(Nanos now, double timeScale)
{
    moving_ = true;
    moveStart_ = now;
    // Copied because 'P' and 'D' may prepare the next move while this one runs.
    movePulses_ = pulses_;
    moveDirection_ = direction_;
    // At 500 pulses a second, 1000 pulses with scale 0.1 take 0.2 s, so the move ends 200000000 ns
    // after now. No pulses, or a scale that is negative or not finite, make it end at once.
    const double seconds = static_cast<double>(movePulses_) / pulseRate(speed_);
    const double scale = std::isfinite(timeScale) && timeScale > 0 ? timeScale : 0.0;
    // A huge scale must not overflow the clock: no move lasts past 30 years.
    moveEnd_ = now + static_cast<Nanos>(std::llround(std::min(seconds * scale * 1e9, 1e18)));
    return moveEnd_;
}

// Call it once per move, and not after powerOff() has ended that move: moving_ is not tested here,
// so the pulses would be counted twice.
Reply Controller::finishMove()
{
    moving_ = false;
    position_ += signedPulses(movePulses_);
    return reply(isAperture() ? 'm' : 'k', 'o', 0x00, 0, 0, 0);
}

void Controller::powerOff(Nanos now)
{
    if (moving_) {
        const Nanos total = moveEnd_ - moveStart_;
        // The share of time elapsed stands for the share of pulses made: 300 ms into a 1 s move of
        // 1000 pulses counts 300. An instant move counts as complete, which avoids dividing by
        // zero.
        const double done =
            total > 0
                ? std::clamp(static_cast<double>(now - moveStart_) / static_cast<double>(total),
                             0.0, 1.0)
                : 1.0;
        position_ += signedPulses(static_cast<std::uint32_t>(std::llround(done * movePulses_)));
        moving_ = false;
    }
    // Registers, position and the 'H', 'L' and 'O' values survive; these four return to their
    // initial values.
    direction_ = 0;
    speed_ = 10;
    pulses_ = 0;
    armed_ = false;
}

Reply Controller::powerOn()
{
    // Changes no state, as powerOff() has already reset it. The letter is 'k' for the aperture
    // model too, unlike in finishMove().
    return reply('k', 'o', 0xEF, 0, 0, 0);
}

std::uint32_t Controller::apertureCount() const
{
    if (!isAperture()) return 0;
    // 8000 at power-up and 500 pulses down report 7500. The clamp affects the report alone:
    // position_ goes on counting below zero.
    const std::int64_t n = apertureBase_ + position_;
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace kvt::sim
