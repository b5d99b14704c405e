#pragma once
// Runs one event: a port error ends it and is shown with the port's text;
// running out of memory ends it too. Either way the exchange it was part of
// ends with it, so nothing stays half started behind the box.
#include <new>

#include "base/exchanges.h"
#include "base/screen.h"
#include "base/texts.h"
#include "link/serial_port.h"

namespace kvt {

template <class F>
void guarded(Exchanges& exchanges, Screen& screen, F&& f)
{
    try {
        f();
    } catch (const SerialError& e) {
        exchanges.end(EndCause::SendFailed);
        screen.message(e.what());
    } catch (const std::bad_alloc&) {
        exchanges.end(EndCause::OutOfMemory);
        screen.message(kOutOfMemory);
    }
}

}  // namespace kvt
