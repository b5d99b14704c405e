#pragma once
// Which controllers sit on a simulated bus, from a text such as
// "1:7310,2:7310,5:8820" (address:model, optionally :diameter in mm for the
// motorized aperture).
#include <optional>
#include <string>
#include <vector>

#include "sim/controller.h"

namespace kvt::sim {

// @1..@4 stage controllers, @5 the motorized aperture at 25 mm.
std::vector<ControllerSpec> defaultBus();

// The controllers of the text, or nothing with the reason in `error`.
std::optional<std::vector<ControllerSpec>> parseControllers(const std::string& text,
                                                            std::string* error);

}  // namespace kvt::sim
