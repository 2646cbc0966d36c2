// Engine-internal: blocks handed to callers, released by their Destroy().
#pragma once

#include "kelvaro/Kelvaro.h"
#include "kelvaro/Trigger.h"

namespace kelvaro {

class BlockFactory {
public:
    // A block of exactly `count` samples (0 when negative) whose storage the
    // caller fills through `*samples` before handing the block out. One
    // allocation for the samples besides the object itself.
    static ResponseBuffer* New(int count, float** samples);
    // Sets a block's TriggerLead(), SampleBefore() and SampleAfter() before
    // it is handed out.
    static void SetPlacement(ResponseBuffer* block, float lead, const BlockEdges& edges);
};

}  // namespace kelvaro
