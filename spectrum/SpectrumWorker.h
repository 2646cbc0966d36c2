// A spectrum window's worker: a thread that steps the window's SpectrumView
// at the pace of the blocks (StepPace) while the window runs, and hands each
// picture to the GUI thread through `askRepaint`, at most one at a time.
//
// The handshake: after a picture the worker asks for a repaint once
// (repaintPending); while that request is pending it draws no other picture
// a seen window would show, and waits. The GUI thread calls PictureTaken()
// when it handles the request, which wakes the worker if it waits for it.
// Unseen, an "FFT" window's worker sleeps and a "time/Freq" one keeps
// recording without pictures.
//
// Threads: every public call runs on one controlling thread (the GUI
// thread); the loop on the worker's own. `provider`, `running`, `seen` and
// the stop are atomics read once per step; each flag the worker waits on is
// stored before its writer takes wakeMutex to notify, so no wake is lost.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "contracts/DataContracts.h"
#include "spectrum/SpectrumView.h"

class SpectrumWorker {
public:
    // Idle (not running, seen) until SetRunning(true). `view` outlives the
    // worker; `initialProvider` is not owned; `askRepaint` runs on the worker
    // and must only post to the controlling thread.
    SpectrumWorker(SpectrumView& view, ISingleChannelDataProvider* initialProvider,
                   std::function<void()> askRepaint);
    // Stops and joins the thread.
    ~SpectrumWorker();
    SpectrumWorker(const SpectrumWorker&) = delete;
    SpectrumWorker& operator=(const SpectrumWorker&) = delete;

    void Start();
    // Ends the loop and joins the thread; later calls do nothing.
    void Stop();

    // The next step reads from `newProvider` (not owned; providers live as
    // long as whoever switches them, so a step under way may finish with the
    // old one).
    void SetProvider(ISingleChannelDataProvider* newProvider) { provider.store(newProvider); }
    ISingleChannelDataProvider* Provider() const { return provider.load(); }
    void SetRunning(bool run);
    bool IsRunning() const { return running.load(); }
    // Whether the window can be seen; see the class comment.
    void SetSeen(bool visible);
    bool Seen() const { return seen.load(); }
    // After a change the worker's waits depend on (the view's mode).
    void Wake();
    // The controlling thread handles the repaint asked for: the worker may
    // draw its next picture. Call before taking the picture from the view.
    void PictureTaken();

private:
    // Worker thread: try for a block, hand the picture over, wait for the next try.
    void Loop();
    // Worker thread: waits until the next try is due (`nextTry`, running,
    // the last picture taken); false once the worker is to end.
    bool WaitForTurn(std::chrono::steady_clock::time_point nextTry);
    // Worker thread: asks for one repaint unless one is pending.
    void AskRepaint();

    SpectrumView& view;
    const std::function<void()> askRepaint;
    std::atomic<ISingleChannelDataProvider*> provider;
    std::atomic<bool> running{false};
    std::atomic<bool> seen{true};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> repaintPending{false};
    std::atomic<bool> waitsForRepaint{false};  // the worker waits for repaintPending to clear
    bool idleUnseen = false;  // counted as idle unseen (picturecount); worker only
    std::mutex wakeMutex;
    std::condition_variable wake;  // running, seen, stopRequested or repaintPending changed
    std::thread thread;
};
