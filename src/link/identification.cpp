#include "link/identification.h"

#include "panel/stage_ctrl.h"

namespace kvt {

void ParameterRead::start() {}
void ParameterRead::onReply() {}
void ParameterRead::onSettingsTimeout() {}

}  // namespace kvt
