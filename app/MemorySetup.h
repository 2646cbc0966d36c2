// How the C library hands out memory, set before anything allocates much:
// MemorySetupGlibc.cpp with glibc, MemorySetupNone.cpp elsewhere
// (app/CMakeLists.txt chooses). Main thread, once, from PrepareProcess().
#pragma once

void PrepareMemory();
