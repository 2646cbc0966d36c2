// Engine-internal: blocks handed to callers, released by their Destroy().
#pragma once

#include "kelvaro/Kelvaro.h"

namespace kelvaro {

class BlockFactory {
public:
    // A block of exactly `count` samples (0 when negative) whose storage the
    // caller fills through `*samples` before handing the block out. One
    // allocation for the samples besides the object itself.
    static ResponseBuffer* New(int count, float** samples);
    // Sets a block's TriggerLead() before it is handed out.
    static void SetLead(ResponseBuffer* block, float lead);
};

}  // namespace kelvaro
