#pragma once

// Names the calling thread for /proc/PID/task/*/comm, top -H and debuggers
// (scripts/measure-app --threads splits the program's CPU by these names).
// Linux keeps at most 15 characters; elsewhere this does nothing.

#if defined(__linux__)
#include <pthread.h>
#endif

namespace contracts {

inline void NameThisThread(const char* name) {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), name);
#else
    (void)name;
#endif
}

}  // namespace contracts
