// Process-wide settings that must be in place before the toolkit starts:
// call from the application object's constructor (wxEntry constructs it
// before it initialises the toolkit). Main thread, once.
#pragma once

void PrepareProcess();
