#include "panel/engine.h"

#include "panel/stage_ctrl.h"

namespace kvt {

void Engine::run() {}
void Engine::onDirectionAck() {}
void Engine::onSpeedAck() {}
void Engine::onPulsesAck() {}
void Engine::onStartAck() {}
void Engine::onEndOfMove() {}
void Engine::onRestart() { running_ = false; }
void Engine::onRunTimer() {}
void Engine::onLinkClosed() { running_ = false; }

}  // namespace kvt
