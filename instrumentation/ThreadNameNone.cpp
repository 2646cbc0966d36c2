// Platforms whose threads this program does not name.
#include "instrumentation/ThreadName.h"

void instrumentation::NameThisThread(const char*) {}
