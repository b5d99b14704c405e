#pragma once
// One virtual stepper-motor controller: its registers, the move it has been
// given and the replies it makes. Timing and the shared line belong to the bus.
#include <array>
#include <cstdint>
#include <optional>

namespace kvt::sim {

// Nanoseconds on the bus's own time line.
using Nanos = std::int64_t;
// A request as the controller sees it after the '@' lead: addr, letter, sub, a1..a4.
using Request = std::array<std::uint8_t, 7>;
// A reply as it goes on the line after the marker and filler: '#', addr, letter, d3..d7.
using Reply = std::array<std::uint8_t, 8>;

constexpr int kModelStage = 7310;
constexpr int kModelAperture = 8820;
constexpr double kApertureStepMm = 0.003125;  // one unit of the aperture count
constexpr double kDefaultApertureMm = 25.0;

// The largest aperture diameter a controller is given, in mm.
constexpr double kMaxApertureMm = 10000.0;

// The panel's speed table; indices outside 1..19 run at the nearest end.
int pulseRate(int speedIndex);

// Model number as four decimal digits 0..9999 (7310, 8820, ...).
struct ControllerSpec {
    int address = 1;
    int model = kModelStage;
    double apertureMm = kDefaultApertureMm;  // diameter at power-up, aperture model only
};

// Registers 4..7: 'T', the model's digits as two BCD bytes, version 1.
std::array<std::uint8_t, 4> identification(int model);

class Controller {
public:
    explicit Controller(const ControllerSpec& spec);

    // What one request does here.
    struct Outcome {
        std::optional<Reply> reply;  // none for a letter the controller does not know
        bool startMove = false;      // the prepared move begins now
        int newAddress = 0;          // 1..15: register 0 was written, effective after the reply
    };
    // addr 0 in the request is a broadcast: 'G' with a1 = 0 then starts only an armed move.
    Outcome handle(const Request& r);

    // Starts the prepared move at `now`; returns when it ends. timeScale 0 makes it instant.
    Nanos startMove(Nanos now, double timeScale);
    // The move has run its course: position updated, the end-of-move reply.
    Reply finishMove();
    // Power lost: a running move stops where it is; the volatile settings are gone.
    void powerOff(Nanos now);
    // Power back: the restart notice.
    Reply powerOn();
    void setAddress(int address) { regs_[0] = static_cast<std::uint8_t>(address); }

    int address() const { return regs_[0]; }
    int model() const { return model_; }
    bool isAperture() const { return model_ == kModelAperture; }
    std::uint8_t reg(int n) const { return regs_[static_cast<std::size_t>(n & 0xFF)]; }
    std::uint8_t direction() const { return direction_; }
    std::uint8_t speedIndex() const { return speed_; }
    std::uint32_t pulses() const { return pulses_; }
    bool armed() const { return armed_; }
    bool moving() const { return moving_; }
    // Pulses moved since power-up of the simulation: + for direction 0, - otherwise.
    std::int64_t position() const { return position_; }
    // What 'M' reports: the diameter in units of 0.003125 mm (0 for a stage controller).
    std::uint32_t apertureCount() const;
    std::int32_t pulseHighMs() const { return highMs_; }
    std::int32_t pulseLowMs() const { return lowMs_; }
    std::int32_t pulseOutputCount() const { return outputCount_; }

private:
    Reply reply(std::uint8_t letter, std::uint8_t d3, std::uint8_t d4, std::uint8_t d5,
                std::uint8_t d6, std::uint8_t d7) const;
    Reply echo(const Request& r) const;
    std::int64_t signedPulses(std::uint32_t n) const;

    int model_;
    std::int64_t apertureBase_ = 0;
    std::array<std::uint8_t, 256> regs_{};
    std::uint8_t direction_ = 0;
    std::uint8_t speed_ = 10;
    std::uint32_t pulses_ = 0;
    bool armed_ = false;
    bool moving_ = false;
    Nanos moveStart_ = 0;
    Nanos moveEnd_ = 0;
    std::uint32_t movePulses_ = 0;
    std::uint8_t moveDirection_ = 0;
    std::int64_t position_ = 0;
    std::int32_t highMs_ = 0, lowMs_ = 0, outputCount_ = 0;
};

}  // namespace kvt::sim
