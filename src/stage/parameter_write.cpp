/*
 * Neither call sends a frame or changes the write step.
 */
#include "stage/parameter_write.h"

#include "panel/stage_ctrl.h"

namespace kvt {

void ParameterWrite::start() {}
void ParameterWrite::onReply() {}

}  // namespace kvt
