#include "acquisition/AcquisitionController.h"

#include <chrono>
#include <utility>

#include "acquisition/ChannelPlot.h"
#include "contracts/BlockPtr.h"
#include "instrumentation/PictureCount.h"
#include "instrumentation/ThreadName.h"

namespace {
constexpr auto kFramePause = std::chrono::milliseconds(50);

// Copies a block's samples and where the screen draws them: the engine's
// blocks carry their trigger lead and the samples around them; blocks of
// other kinds sit at the left edge with nothing around them.
void CopyBlock(IDataResponse* block, std::vector<float>& into, TracePlacement& at) {
    if (block == nullptr) return;  // no block: keep the previous samples
    into.clear();
    auto* buffer = dynamic_cast<ResponseBuffer*>(block);
    at = buffer != nullptr ? TracePlacement{buffer->TriggerLead(), buffer->SampleBefore(), buffer->SampleAfter()}
                           : TracePlacement{};
    const int n = block->size();
    if (n <= 0) return;
    // The engine's blocks hold floats: copy them in one go.
    if (buffer != nullptr) {
        into.resize(static_cast<std::size_t>(n));
        buffer->CopyValues(into.data());
        return;
    }
    into.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) into.push_back(static_cast<float>((*block)[i]));
}
}  // namespace

AcquisitionController::AcquisitionController(ChannelPlot* left, ChannelPlot* right)
    : leftPlot(left),
      rightPlot(right),
      audioProvider(std::make_unique<AudioDualChannelDataProvider>()),
      leftSine(std::make_unique<SinusoidalSignalGenerator>()),
      rightSine(std::make_unique<SinusoidalSignalGenerator>()),
      leftNoise(std::make_unique<GaussianNoiseGenerator>()),
      rightNoise(std::make_unique<GaussianNoiseGenerator>()),
      customProvider(std::make_unique<CustomDualChannelDataProvider>(leftSine.get(), rightSine.get())),
      currentProvider(audioProvider.get()),
      renderer(std::make_unique<TraceRenderer>(left, right)),
      running(false),
      leftSlope(true),
      rightSlope(true) {}

// The worker reads everything owned here: it stops before anything goes.
AcquisitionController::~AcquisitionController() { Stop(); }

void AcquisitionController::Start() {
    if (worker.joinable()) return;
    running = true;
    worker = std::thread(&AcquisitionController::Run, this);
}

void AcquisitionController::Stop() {
    {
        std::lock_guard<std::mutex> lock(pauseMutex);
        running = false;
    }
    pauseWake.notify_all();
    if (worker.joinable()) worker.join();
}

void AcquisitionController::SetSeen(bool visible) {
    {
        std::lock_guard<std::mutex> lock(pauseMutex);
        seen = visible;
    }
    pauseWake.notify_all();
}

void AcquisitionController::Run() {
    instrumentation::NameThisThread("acquisition");
    std::unique_lock<std::mutex> lock(pauseMutex);
    while (running.load()) {
        // Nobody sees the screen: no frame until it is seen again.
        if (!seen.load()) {
            lock.unlock();
            picturecount::Enter(picturecount::kScopeUnseen);
            lock.lock();
            pauseWake.wait(lock, [this] { return !running.load() || seen.load(); });
            lock.unlock();
            picturecount::Leave(picturecount::kScopeUnseen);
            lock.lock();
            continue;
        }
        lock.unlock();
        Step();
        picturecount::Count(picturecount::kScopeFrame);
        lock.lock();
        // The pause follows each frame; Stop() cuts it short, and so does a
        // hide, after which the worker sleeps until the screen is seen.
        pauseWake.wait_for(lock, kFramePause, [this] { return !running.load() || !seen.load(); });
    }
}

void AcquisitionController::Step() {
    DataRequest leftRequest(leftPlot->timeBase.load(), leftPlot->threshold.load());
    DataRequest rightRequest(rightPlot->timeBase.load(), rightPlot->threshold.load());
    ResponsePair* pair = currentProvider.load()->GetSamples(&leftRequest, &rightRequest);
    // The blocks are this frame's, released when it ends. The pair stays with
    // the provider: one that delivers nothing next time must not hand back
    // blocks that are already released.
    BlockPtr leftBlock(std::exchange(pair->left, nullptr));
    BlockPtr rightBlock(std::exchange(pair->right, nullptr));

    CopyBlock(leftBlock.get(), leftSamples, leftPlacement);
    CopyBlock(rightBlock.get(), rightSamples, rightPlacement);
    renderer->Render(leftSamples, rightSamples, leftPlacement, rightPlacement);
    // Left first, then right, as they were fetched.
    leftBlock.reset();
    rightBlock.reset();
}

void AcquisitionController::UseProvider(IDualChannelDataProvider* provider) {
    currentProvider = provider;
    provider->SetLeftSlope(leftSlope.load());
    provider->SetRightSlope(rightSlope.load());
}

void AcquisitionController::UseAudioSource() { UseProvider(audioProvider.get()); }

void AcquisitionController::UseSineSource(float leftAmplitude, float leftFrequency, float rightAmplitude,
                                          float rightFrequency) {
    leftSine->amplitude = leftAmplitude;
    leftSine->frequency = leftFrequency;
    rightSine->amplitude = rightAmplitude;
    rightSine->frequency = rightFrequency;
    customProvider->SetGenerators(leftSine.get(), rightSine.get());
    UseProvider(customProvider.get());
}

void AcquisitionController::UseNoiseSource(double leftVariance, double leftMean, double rightVariance,
                                           double rightMean) {
    leftNoise->variance = static_cast<float>(leftVariance);
    leftNoise->mean = static_cast<float>(leftMean);
    rightNoise->variance = static_cast<float>(rightVariance);
    rightNoise->mean = static_cast<float>(rightMean);
    customProvider->SetGenerators(leftNoise.get(), rightNoise.get());
    UseProvider(customProvider.get());
}

void AcquisitionController::SetLeftSlope(bool positive) {
    leftSlope = positive;
    currentProvider.load()->SetLeftSlope(positive);
}

void AcquisitionController::SetRightSlope(bool positive) {
    rightSlope = positive;
    currentProvider.load()->SetRightSlope(positive);
}
