#pragma once
// What a feature may do with the main window beyond its own controls: tell
// the operator something, and have the panel's fields brought up to date.
#include <string>

namespace kvt {

class Screen {
public:
    virtual ~Screen() = default;
    // An OK box; the window behind it is up to date first.
    virtual void message(const std::string& text) = 0;
    // The panel's fields into their controls (only what changed).
    virtual void refresh() = 0;

protected:
    Screen() = default;
    Screen(const Screen&) = default;
    Screen& operator=(const Screen&) = default;
};

}  // namespace kvt
