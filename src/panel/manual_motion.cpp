#include "panel/manual_motion.h"

#include "panel/stage_ctrl.h"

namespace kvt {

void ManualMotion::jog() {}
void ManualMotion::stageReset() {}
void ManualMotion::displayZero() {}
void ManualMotion::aperturePosition() {}
void ManualMotion::onApertureReply(const std::string&) {}

}  // namespace kvt
