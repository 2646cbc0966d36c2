#include "window/WindowSight.h"

#include <wx/timer.h>
#include <wx/toplevel.h>

#include <chrono>
#include <utility>

#include "window/SightRule.h"

// Shared by the window's handlers, the probe timer and the owner's Follower.
struct windowsight::Follower::State {
    State(wxWindow& panel, bool shown, std::function<void(bool)> changed)
        : panel(panel), shown(shown), rule(shown), seen(rule.Seen()), changed(std::move(changed)), probe(*this) {}

    // Calls `changed` when the rule's answer differs from the last one given.
    void Update() {
        const bool now = rule.Seen();
        if (now == seen) return;
        seen = now;
        changed(seen);
    }

    void FollowShown(bool nowShown) {
        shown = nowShown;
        rule.Shown(shown);
        StartOrStopProbe();
        Update();
    }

    void FollowMinimised(bool nowMinimised) {
        minimised = nowMinimised;
        rule.Minimised(minimised);
        StartOrStopProbe();
        Update();
    }

    // Probes while the window is shown; a window its events call minimised
    // comes back with an event and a whole paint, so it is spared the wake-ups.
    void StartOrStopProbe() {
        if (shown && !minimised) {
            if (!probe.IsRunning()) {
                probe.Start(std::chrono::duration_cast<std::chrono::milliseconds>(SightRule::kProbePeriod).count());
            }
        } else {
            probe.Stop();
        }
    }

    void Tick() {
        if (rule.Tick(SightRule::Clock::now())) panel.RefreshRect(wxRect(0, 0, 1, 1), false);
        Update();
    }

    // Fires on the GUI thread while the window is shown and not minimised;
    // dies with the state.
    class Probe : public wxTimer {
    public:
        explicit Probe(State& state) : state(state) {}
        void Notify() override { state.Tick(); }

    private:
        State& state;
    };

    wxWindow& panel;  // a child of the window, which outlives the state's use
    bool shown = false;
    bool minimised = false;
    SightRule rule;
    bool seen;
    std::function<void(bool)> changed;
    Probe probe;
};

void windowsight::Follower::Asked() {
    if (!state) return;
    state->rule.Asked(SightRule::Clock::now());
    state->Update();
}

void windowsight::Follower::Painted() {
    if (!state) return;
    state->rule.Painted();
    state->Update();
}

windowsight::Follower windowsight::Follow(wxTopLevelWindow& window, wxWindow& panel,
                                          std::function<void(bool seen)> changed) {
    auto state = std::make_shared<Follower::State>(panel, window.IsShown(), std::move(changed));
    if (window.IsShown()) state->FollowShown(true);
    window.Bind(wxEVT_SHOW, [state](wxShowEvent& event) {
        state->FollowShown(event.IsShown());
        event.Skip();
    });
    window.Bind(wxEVT_ICONIZE, [state](wxIconizeEvent& event) {
        state->FollowMinimised(event.IsIconized());
        event.Skip();
    });
    FollowCover(window, [state](bool covered) {
        state->rule.Covered(covered);
        state->Update();
    });
    Follower follower;
    follower.state = std::move(state);
    return follower;
}
