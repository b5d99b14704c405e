#include "stage/pulse_output.h"

#include "panel/stage_ctrl.h"

namespace kvt {

void PulseOutput::onReply(std::uint8_t) {}

}  // namespace kvt
