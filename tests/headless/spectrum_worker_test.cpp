// A spectrum window's worker and GUI thread working on one SpectrumView at
// the same time, without any window: the worker steps while the other thread
// switches the provider (an atomic pointer, as the window holds it), changes
// the mode and the max frequency and reads the readout. Meant to be run
// under ThreadSanitizer as well; here it checks that nothing is lost or
// corrupted and that every block is released.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "acquisition/Providers.h"
#include "generators/SignalGenerator.h"
#include "spectrum/SpectrumView.h"
#include "spectrum/SpectrumWorker.h"
#include "support/Fakes.h"

namespace {

using testsupport::CountingProvider;

TEST(SpectrumWorker, StepsWhileTheGuiThreadSwitchesProvidersAndSettings) {
    SinusoidalSignalGenerator sine;
    sine.amplitude = 0.5f;
    sine.frequency = 1000.0f;
    GaussianNoiseGenerator noise;
    noise.variance = 0.1f;
    noise.mean = 0.0f;
    CustomSingleChannelDataProvider sineSource(&sine);
    CustomSingleChannelDataProvider noiseSource(&noise);
    CountingProvider first(&sineSource);
    CountingProvider second(&noiseSource);

    SpectrumView view;
    view.SetSampleRate(96000.0);
    ASSERT_TRUE(view.BuildCanvases(640, 300));

    std::atomic<ISingleChannelDataProvider*> provider{&first};
    std::atomic<bool> stop{false};
    std::atomic<int> pictures{0};
    std::thread worker([&] {
        while (!stop.load()) {
            if (view.Step(provider.load())) ++pictures;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    const int maxFrequencies[] = {5000, 10000, 15000, 20000, 30000, 40000};
    int round = 0;
    std::string text;
    int readouts = 0;
    while (std::chrono::steady_clock::now() < end) {
        provider.store(round % 2 == 0 ? &second : &first);
        view.SelectMode(round % 3 == 0 ? 1 : 0);
        view.SelectMaxFrequency(maxFrequencies[round % 6]);
        view.scale.store(round % 2 == 0 ? 0.1 : 1.0);
        if (view.ReadoutAt((round * 37) % 700 - 30, text)) ++readouts;  // also off the columns
        {
            // What a paint does: copy the finished picture out.
            std::lock_guard<std::mutex> lock(view.canvasLock);
            view.TakeBoxToRepaint();
            view.TakeBoxToCopy();
            if (view.ShowsBars()) {
                BarPicture bars = view.bars;
            } else {
                std::vector<unsigned char> rgb(static_cast<std::size_t>(view.canvasWidth) * view.canvasHeight * 3);
                view.displayCanvas.CopyRgb(view.canvasWidth, view.canvasHeight, rgb.data());
            }
        }
        ++round;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    stop.store(true);
    worker.join();

    EXPECT_GT(first.calls.load(), 0);
    EXPECT_GT(second.calls.load(), 0);
    EXPECT_EQ(first.released.load(), first.calls.load());
    EXPECT_EQ(second.released.load(), second.calls.load());
    EXPECT_GT(pictures.load(), 0);
    EXPECT_GT(readouts, 0);

    // The view is consistent afterwards: columns intact, readouts as before.
    view.SelectMode(0);
    EXPECT_EQ(view.history.size(), 640u);
    EXPECT_EQ(view.binFrequency.size(), 640u);
    ASSERT_TRUE(view.ReadoutAt(100, text));
    EXPECT_EQ(text, "585.938");
    EXPECT_FALSE(view.ReadoutAt(640, text));
    EXPECT_FALSE(view.ReadoutAt(-1, text));
}

// The worker's repaint handshake with the controlling thread (this test in
// the GUI thread's place): each picture is asked for once, no picture is
// asked for while the last one waits to be taken, and taking it always wakes
// the worker for the next.
struct Handshake {
    std::mutex mutex;
    std::condition_variable changed;
    int asked = 0;
    int taken = 0;
    bool twoPending = false;  // asked again before the last was taken
    void Ask() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (asked > taken) twoPending = true;
            ++asked;
        }
        changed.notify_all();
    }
    bool UntilAsked(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return asked >= count; });
    }
};

TEST(SpectrumWorker, AsksForEachPictureOnceAndDrawsTheNextWhenTheLastIsTaken) {
    SinusoidalSignalGenerator sine;
    sine.amplitude = 0.5f;
    sine.frequency = 1000.0f;
    CustomSingleChannelDataProvider sineSource(&sine);
    SpectrumView view;
    view.SetSampleRate(96000.0);
    ASSERT_TRUE(view.BuildCanvases(640, 300));
    Handshake handshake;
    {
        SpectrumWorker worker(view, &sineSource, [&handshake] { handshake.Ask(); });
        worker.Start();
        worker.SetRunning(true);
        for (int picture = 1; picture <= 10; ++picture) {
            ASSERT_TRUE(handshake.UntilAsked(picture)) << "picture " << picture << " never asked for";
            {
                std::lock_guard<std::mutex> lock(handshake.mutex);
                ++handshake.taken;
            }
            // The next picture differs from this one: its peak moves.
            sine.frequency = 1000.0f + 500.0f * static_cast<float>(picture);
            worker.PictureTaken();
            std::lock_guard<std::mutex> lock(view.canvasLock);
            view.TakeBoxToRepaint();
        }
        worker.Stop();
    }
    EXPECT_FALSE(handshake.twoPending) << "a picture was asked for while the last one waited";
}

// Unseen, a "time/Freq" worker goes on recording and asks for no picture; an
// "FFT" one takes no block. Seen again, pictures come.
TEST(SpectrumWorker, UnseenRecordsTheHistoryWithoutPicturesAndSeenAgainDraws) {
    GaussianNoiseGenerator noise;
    noise.variance = 0.1f;
    noise.mean = 0.0f;
    CustomSingleChannelDataProvider noiseSource(&noise);
    CountingProvider counting(&noiseSource);
    SpectrumView view;
    view.SetSampleRate(96000.0);
    ASSERT_TRUE(view.BuildCanvases(640, 300));
    view.SelectMode(1);  // "time/Freq"
    Handshake handshake;
    SpectrumWorker worker(view, &counting, [&handshake] { handshake.Ask(); });
    worker.SetSeen(false);
    worker.Start();
    worker.SetRunning(true);
    const auto until = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    EXPECT_TRUE(until([&] { return counting.calls.load() >= 5; })) << "the unseen history stopped";
    {
        std::lock_guard<std::mutex> lock(handshake.mutex);
        EXPECT_EQ(handshake.asked, 0) << "an unseen window asked for a picture";
    }
    worker.SetSeen(true);
    EXPECT_TRUE(handshake.UntilAsked(1)) << "seen again, no picture";
    worker.Stop();
    EXPECT_EQ(counting.released.load(), counting.calls.load());
}

}  // namespace
