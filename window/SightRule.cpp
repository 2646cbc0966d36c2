#include "window/SightRule.h"

SightRule::SightRule(bool shown) : shown(shown) {}

void SightRule::Shown(bool nowShown) {
    shown = nowShown;
    if (!shown) return;
    covered = false;
    paintsStopped = false;
    waiting = false;
    askedOnce = false;
}

void SightRule::Minimised(bool nowMinimised) { minimised = nowMinimised; }

void SightRule::Covered(bool nowCovered) { covered = nowCovered; }

void SightRule::Asked(Clock::time_point now) {
    lastAsked = now;
    askedOnce = true;
    if (!waiting) {
        waiting = true;
        waitingSince = now;
    }
    Check(now);
}

void SightRule::Painted() {
    waiting = false;
    paintsStopped = false;
}

bool SightRule::Tick(Clock::time_point now) {
    Check(now);
    if (!shown) return false;
    // Unseen: one more request in case the toolkit dropped the last one (X11
    // drops those to an unmapped window, which gets a whole paint when mapped).
    const bool idle = !waiting && (!askedOnce || now - lastAsked >= kProbePeriod);
    if (!paintsStopped && !idle) return false;
    Asked(now);
    return true;
}

bool SightRule::Seen() const { return shown && !minimised && !covered && !paintsStopped; }

void SightRule::Check(Clock::time_point now) {
    if (waiting && now - waitingSince >= kPatience) paintsStopped = true;
}
