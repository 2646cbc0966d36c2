// Ownership of a received sample block: a BlockPtr releases its block with
// the block's one Destroy() call when it goes out of scope (nothing for null).
#pragma once

#include <memory>

#include "contracts/DataContracts.h"

struct BlockRelease {
    void operator()(IDataResponse* block) const { block->Destroy(); }
};

using BlockPtr = std::unique_ptr<IDataResponse, BlockRelease>;
