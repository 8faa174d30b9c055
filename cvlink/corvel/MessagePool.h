// Spare message buffers of one engine: a message the caller has been handed
// comes back here, and the frame parser fills it with the next one, so that
// a stream of messages does not allocate and free a buffer for each.
#pragma once

#include <vector>

#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/Object.h"

namespace cvlink {

class MessagePool : public Object {
public:
    MessagePool() = default;
    ~MessagePool() override;
    MessagePool(const MessagePool&) = delete;
    MessagePool& operator=(const MessagePool&) = delete;

    // An empty message, a spare one when there is one; the caller owns it.
    CvBytes* take();
    // Takes the message back for a later take, or deletes it when enough
    // are kept or its block is larger than a spare may keep.
    void giveBack(CvBytes* message);

private:
    std::vector<CvBytes*> spare;
};

}  // namespace cvlink
