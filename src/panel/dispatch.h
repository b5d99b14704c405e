#pragma once
// The receive side of the link: every received byte goes through the reply
// assembler, and each complete reply is logged and handed to the feature that
// waits for it. Every serial event ends with a panel refresh and the log
// scroll.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "link/reply_assembler.h"

namespace kvt {

class ActivityLog;
class BusScan;
class Engine;
class LineOwner;
class ManualMotion;
class MotionProgram;
class Pacer;
class Panel;
class ParameterRead;
class ParameterWrite;
class PulseOutput;
class Screen;
struct LinkState;

class Dispatch {
public:
    // clang-format off
    Dispatch(LinkState& link, Pacer& pacer, Screen& screen, Panel& panel, ActivityLog& log,
             LineOwner& owner, Engine& engine, BusScan& scan, PulseOutput& pulse,
             ParameterRead& read, ParameterWrite& write, ManualMotion& manual,
             const MotionProgram& program)
        : link_(link), pacer_(pacer), screen_(screen), panel_(panel), log_(log), owner_(owner),
          engine_(engine), scan_(scan), pulse_(pulse), read_(read), write_(write),
          manual_(manual), program_(program)
    {
    }
    // clang-format on

    // The bytes of one receive event, in arrival order.
    void receive(const std::uint8_t* data, std::size_t n);
    // A communication event that brought no bytes.
    void commEvent();
    // Bytes that arrive while a pause holds events back: assembled at once,
    // and only the whole replies wait for the pause to end, at most
    // kMaxHeldReplies of them; further ones are dropped and counted.
    void hold(const std::uint8_t* data, std::size_t n);
    static constexpr std::size_t kMaxHeldReplies = 1000;


    // Where a reply was handed. Reported to `routeObserver` just before the
    // feature is called, so tests and automation can follow the dispatch
    // without depending on what each feature does.
    enum class Route {
        ScanCredit,     // any reply while scanning
        PulseReply,     // 'H', 'L', 'O'
        IdentStep,      // 'R' while reading parameters
        WriteReply,     // 'W' while writing parameters
        DirectionAck,   // 'D'
        SpeedAck,       // 'S'
        PulsesAck,      // 'P'
        StartAck,       // 'G', synchronized modes only
        ApertureReply,  // 'M'
        ApertureQuery,  // 'm'
        EndOfMove,      // 'k' or 'm' while the program holds steps
        Restart,        // 'k' 'o' EF/EE/6D: the controller restarted
    };
    std::function<void(Route, const Reply&)> routeObserver;

private:
    void drain();
    void handleHeld(std::vector<Reply> replies, std::size_t from);
    void handle(const Reply& r);
    void endOfMove(const Reply& r);
    void restartNotice(const Reply& r);
    void route(Route where, const Reply& r);
    // The address whose replies are taken in sequential mode.
    std::uint8_t expectedFrom() const;

    LinkState& link_;
    Pacer& pacer_;
    Screen& screen_;
    Panel& panel_;
    ActivityLog& log_;
    LineOwner& owner_;
    Engine& engine_;
    BusScan& scan_;
    PulseOutput& pulse_;
    ParameterRead& read_;
    ParameterWrite& write_;
    ManualMotion& manual_;
    const MotionProgram& program_;
    ReplyAssembler assembler_;
    // Received bytes not yet assembled. A box opened by a dispatch lets later
    // receive events in; they append here and assemble the older bytes first,
    // so the stream stays in arrival order. A pause started by a dispatch holds
    // the rest back until it has run out.
    std::vector<std::uint8_t> pending_;
    std::size_t next_ = 0;
    std::size_t held_ = 0;     // whole replies waiting behind a pause
    std::size_t dropped_ = 0;  // past the bound, since the last note
};

}  // namespace kvt
