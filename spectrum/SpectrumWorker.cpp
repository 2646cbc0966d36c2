#include "spectrum/SpectrumWorker.h"

#include <utility>

#include "instrumentation/PictureCount.h"
#include "instrumentation/ThreadName.h"
#include "spectrum/StepPace.h"

SpectrumWorker::SpectrumWorker(SpectrumView& view, ISingleChannelDataProvider* initialProvider,
                               std::function<void()> askRepaint)
    : view(view), askRepaint(std::move(askRepaint)), provider(initialProvider) {}

SpectrumWorker::~SpectrumWorker() { Stop(); }

void SpectrumWorker::Start() {
    if (thread.joinable() || stopRequested.load()) return;
    thread = std::thread(&SpectrumWorker::Loop, this);
}

void SpectrumWorker::Stop() {
    stopRequested.store(true);
    Wake();
    if (thread.joinable()) thread.join();
}

void SpectrumWorker::SetRunning(bool run) {
    running.store(run);
    Wake();
}

void SpectrumWorker::SetSeen(bool visible) {
    seen.store(visible);
    Wake();
}

void SpectrumWorker::Wake() {
    // Taking the mutex orders the flag's store before the worker's next test
    // of it; then the worker wakes.
    { std::lock_guard<std::mutex> lock(wakeMutex); }
    wake.notify_all();
}

void SpectrumWorker::PictureTaken() {
    repaintPending.store(false);
    if (waitsForRepaint.load()) Wake();
}

void SpectrumWorker::Loop() {
    instrumentation::NameThisThread("spectrum");
    StepPace pace;
    auto nextTry = std::chrono::steady_clock::now();
    while (WaitForTurn(nextTry)) {
        const bool visible = seen.load();
        const bool fft = view.fftMode.load();
        const bool gotBlock = view.Step(provider.load(), visible);
        if (gotBlock) {
            picturecount::Count(fft ? picturecount::kTransform : picturecount::kHistoryRecord);
            if (visible) picturecount::Count(picturecount::kSpectrumPicture);
            // An unchanged picture (a generator's steady sine) costs the GUI
            // thread nothing.
            if (visible && view.RepaintDue()) AskRepaint();
        }
        nextTry = pace.Next(std::chrono::steady_clock::now(), gotBlock);
    }
}

bool SpectrumWorker::WaitForTurn(std::chrono::steady_clock::time_point nextTry) {
    std::unique_lock<std::mutex> lock(wakeMutex);
    for (;;) {
        if (stopRequested.load()) return false;
        const bool visible = seen.load();
        if (visible != !idleUnseen && running.load()) {
            // For the end-to-end tests: the worker stands idle unseen, or
            // draws again. Counted without the lock, which Wake() takes.
            idleUnseen = !visible;
            lock.unlock();
            if (idleUnseen) {
                picturecount::Enter(picturecount::kSpectrumUnseen);
            } else {
                picturecount::Leave(picturecount::kSpectrumUnseen);
            }
            lock.lock();
            continue;
        }
        // A hidden or frozen window, and an unseen "FFT" one, sleeps until woken.
        if (!running.load() || (!visible && view.fftMode.load())) {
            wake.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < nextTry) {
            wake.wait_until(lock, nextTry);
            continue;
        }
        // The last picture still waits to be painted: drawing another one
        // would only be thrown away. Only a worker waiting here asks the GUI
        // thread to wake it when the picture is taken; one waiting for its
        // next try would only be woken early. Both flags are sequentially
        // consistent: either this test sees the picture taken, or the GUI
        // thread sees waitsForRepaint and notifies under wakeMutex, which
        // this thread holds until it waits. Unseen, nothing is drawn.
        if (visible && repaintPending.load()) {
            waitsForRepaint.store(true);
            if (repaintPending.load()) wake.wait(lock);
            waitsForRepaint.store(false);
            continue;
        }
        return true;
    }
}

void SpectrumWorker::AskRepaint() {
    if (repaintPending.exchange(true)) return;
    askRepaint();
}
