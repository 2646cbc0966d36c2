// Names the calling thread for /proc/PID/task/*/comm, top -H and debuggers
// (scripts/measure-app --threads splits the program's CPU by these names).
// At most 15 characters (Linux keeps no more). One definition per platform,
// chosen by CMake: ThreadNameLinux.cpp, ThreadNameNone.cpp.
#pragma once

namespace instrumentation {

void NameThisThread(const char* name);

}  // namespace instrumentation
