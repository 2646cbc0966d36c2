// C libraries whose allocator needs no setting here.
#include "app/MemorySetup.h"

void PrepareMemory() {}
