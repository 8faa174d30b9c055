// A yes-or-no question drawn over a screen, asked before something is
// destroyed. While it is open its owner lets nothing else react.
#pragma once

#include <string>

#include "present/button.h"

struct confirm_box {
    _button yes, no;
    void build(const std::string& yes_caption, const std::string& no_caption);
    // Queues the box with `question`: 1 yes, 0 no, -1 no answer yet.
    int ask(const std::string& question);
};
