#include "acquisition/Providers.h"

#include "acquisition/EngineReady.h"
#include "generators/SignalGenerator.h"
#include "kelvaro/Kelvaro.h"

AudioDualChannelDataProvider::AudioDualChannelDataProvider()
    : AudioDualChannelDataProvider(&GetSignalLeftSamples, &GetSignalRightSamples, &SetLeftSignalSlope,
                                   &SetRightSignalSlope) {}

AudioDualChannelDataProvider::AudioDualChannelDataProvider(SignalFunction left, SignalFunction right,
                                                           SlopeFunction leftSlope, SlopeFunction rightSlope)
    : leftSignal(left), rightSignal(right), leftSlopeFunction(leftSlope), rightSlopeFunction(rightSlope) {}

// Before the engine is ready there is nothing to ask: the pair keeps whatever
// it holds (null entries on a fresh provider).
ResponsePair* AudioDualChannelDataProvider::GetSamples(IDataRequest* left, IDataRequest* right) {
    if (engineReady.load()) {
        responses->left = leftSignal(left);
        responses->right = rightSignal(right);
    }
    return responses;
}

// Slopes are forwarded even before the engine is ready, so that capture picks
// up the user's choice once it starts.
void AudioDualChannelDataProvider::SetLeftSlope(bool positive) { leftSlopeFunction(positive); }

void AudioDualChannelDataProvider::SetRightSlope(bool positive) { rightSlopeFunction(positive); }

CustomDualChannelDataProvider::CustomDualChannelDataProvider(SignalGenerator* left, SignalGenerator* right)
    : leftGenerator(left), rightGenerator(right) {}

void CustomDualChannelDataProvider::SetGenerators(SignalGenerator* left, SignalGenerator* right) {
    leftGenerator.store(left);
    rightGenerator.store(right);
}

ResponsePair* CustomDualChannelDataProvider::GetSamples(IDataRequest* left, IDataRequest* right) {
    responses->left = leftGenerator.load()->GetSamples(left);
    responses->right = rightGenerator.load()->GetSamples(right);
    return responses;
}

// The slope lives in the generator's buffer, so it stays with the generator
// when the generator is detached and attached again.
void CustomDualChannelDataProvider::SetLeftSlope(bool positive) { leftGenerator.load()->buffer->SetSlope(positive); }

void CustomDualChannelDataProvider::SetRightSlope(bool positive) { rightGenerator.load()->buffer->SetSlope(positive); }

AudioSingleChannelDataProvider::AudioSingleChannelDataProvider(Channel channel)
    : AudioSingleChannelDataProvider(channel == Channel::Left ? &GetSpectrumLeftSamples : &GetSpectrumRightSamples) {}

AudioSingleChannelDataProvider::AudioSingleChannelDataProvider(SpectrumFunction spectrumFunction)
    : spectrumFunction(spectrumFunction) {}

// The spectrum windows ask the engine whatever engineReady says; the engine
// answers null while capture does not run.
IDataResponse* AudioSingleChannelDataProvider::GetSamples(int count) { return spectrumFunction(count); }

CustomSingleChannelDataProvider::CustomSingleChannelDataProvider(SignalGenerator* generator) : generator(generator) {}

void CustomSingleChannelDataProvider::SetGenerator(SignalGenerator* newGenerator) { generator.store(newGenerator); }

IDataResponse* CustomSingleChannelDataProvider::GetSamples(int count) { return generator.load()->GetSamples(count); }
