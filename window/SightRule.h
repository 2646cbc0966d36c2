// Whether a window can be seen, from two kinds of evidence: what its own
// events say (shown, minimised, wholly covered, where the platform reports
// them) and whether the desktop still paints it.
//
// A compositor stops asking a surface nobody can see for frames (Wayland's
// frame callbacks; a compositing X11 window manager's frame sync), and the
// toolkit then leaves the window's repaint requests waiting; no event says
// so. A request still unanswered kPatience after it was made makes the
// window unseen; its next paint makes it seen again.
//
// While the window's workers draw they ask for repaints many times a second;
// while it is unseen, or its picture stands still, nobody asks. So the rule
// asks for a probe paint itself (Tick, every kProbePeriod while shown) when
// nothing was asked for a period, and at every Tick while unseen: a hidden
// window then always has a request waiting, which the desktop answers as soon
// as the window shows again.
//
// Plain value type, no clock of its own: the caller passes the time. GUI
// thread.
#pragma once

#include <chrono>

class SightRule {
public:
    using Clock = std::chrono::steady_clock;

    // A desktop that shows the window answers within a frame or two (16 ms
    // each at 60 Hz); a busy machine may take several times that.
    static constexpr Clock::duration kPatience = std::chrono::milliseconds(300);
    // How often the owner calls Tick while the window is shown.
    static constexpr Clock::duration kProbePeriod = std::chrono::seconds(1);

    explicit SightRule(bool shown);

    // The window's events. Shown again, a window counts as painted and not
    // covered until it is told otherwise (a hidden one is told nothing).
    void Shown(bool shown);
    void Minimised(bool minimised);
    void Covered(bool covered);

    // The owner asked the window for a repaint at `now`.
    void Asked(Clock::time_point now);
    // The window painted what was asked (or anything else).
    void Painted();
    // Every kProbePeriod while shown: true when the owner is to ask the
    // window for a paint now, which this call already counts as asked.
    bool Tick(Clock::time_point now);

    bool Seen() const;

private:
    // A request waiting for kPatience makes the paints count as stopped.
    void Check(Clock::time_point now);

    bool shown;
    bool minimised = false;
    bool covered = false;
    bool paintsStopped = false;
    bool waiting = false;             // a request is unanswered since `waitingSince`
    Clock::time_point waitingSince{};
    bool askedOnce = false;           // `lastAsked` holds the last request
    Clock::time_point lastAsked{};
};
