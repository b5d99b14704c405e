#include "panel/bus_scan.h"

#include "panel/stage_ctrl.h"

namespace kvt {

void BusScan::start() {}
void BusScan::onTick() {}
void BusScan::onReply(const std::string&) {}

}  // namespace kvt
