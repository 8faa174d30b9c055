// One entry of the UDP receiver's id map: the sender label and its slot.
#pragma once

#include <cstdint>
#include <string>

#include "corvel/lowlevel/Object.h"

namespace cvlink {

class UDPPointer : public Object {
public:
    UDPPointer(unsigned int slot, const std::string& label) : label(label), threadPos(slot) {}
    ~UDPPointer() override = default;

    unsigned int getThreadPos() const { return threadPos; }
    std::string getLabel() const { return label; }

private:
    std::string label;
    uint32_t threadPos;
};

}  // namespace cvlink
