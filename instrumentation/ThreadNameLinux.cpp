/*
 * Passes the name to pthreads; one over 15 characters changes nothing.
 */
#include <pthread.h>

#include "instrumentation/ThreadName.h"

void instrumentation::NameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }
