#pragma once
// The one owner of the line: knows which exchange holds it and ends that
// exchange the same way whatever the cause.
#include <cstdint>

#include "base/exchanges.h"

namespace kvt {

class Buttons;
class BusScan;
class Engine;
class ParameterRead;
class PulseOutput;
class Screen;
struct LinkState;

class LineOwner : public Exchanges {
public:
    LineOwner(LinkState& link, Engine& engine, BusScan& scan, ParameterRead& read,
              PulseOutput& pulse, Buttons& buttons, Screen& screen)
        : link_(link),
          engine_(engine),
          scan_(scan),
          read_(read),
          pulse_(pulse),
          buttons_(buttons),
          screen_(screen)
    {
    }

    enum class Holder { None, Run, Scan, Read, Write };
    Holder holder() const;
    bool busy() const override;
    void end(EndCause cause, std::uint8_t controller = 0) override;
    std::vector<std::string> atRisk() const override;
    // A restart notice that the assembler did not take as the awaited reply
    // still ends what `controller` is part of.
    bool involves(std::uint8_t controller) const;

private:
    void endForRestart(std::uint8_t controller);

    LinkState& link_;
    Engine& engine_;
    BusScan& scan_;
    ParameterRead& read_;
    PulseOutput& pulse_;
    Buttons& buttons_;
    Screen& screen_;
};

}  // namespace kvt
