/*
 * Checks how the data providers pass requests on to their sources and which blocks they hand back.
 * The audio providers are given plain functions, here fakes that log into one shared object and
 * return whatever blocks the test put there. The custom providers are given generators, either
 * logging ones or real sines. The audio tests go through a fixture because they change
 * process-wide state: the engineReady flag and the shared log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/EngineReady.h"
#include "acquisition/Providers.h"
#include "generators/SignalGenerator.h"
#include "support/Fakes.h"

namespace {

// Blocks here are empty and only record their release.
using testsupport::ValuesBlock;

// What the fake engine functions saw, in call order.
struct EngineLog {
    std::vector<std::string> calls;
    std::vector<IDataRequest*> requests;
    std::vector<int> counts;
    // Borrowed pointers to locals of the running test. The fresh log made in SetUp sets them back
    // to null, so no audio test is handed a block of an earlier one.
    IDataResponse* leftBlock = nullptr;
    IDataResponse* rightBlock = nullptr;
    IDataResponse* spectrumBlock = nullptr;
};
// Global because the fakes are passed as plain function pointers and have no object of their own
// to keep state in.
EngineLog engine;

IDataResponse* FakeLeftSignal(IDataRequest* request) {
    // Logged whether or not a block is set, so a test can tell a null answer from a function that
    // was never asked.
    engine.calls.push_back("left");
    engine.requests.push_back(request);
    return engine.leftBlock;
}
IDataResponse* FakeRightSignal(IDataRequest* request) {
    engine.calls.push_back("right");
    engine.requests.push_back(request);
    return engine.rightBlock;
}
// The sign in the text records the direction, so one list shows channel, value and order together.
void FakeLeftSlope(bool positive) { engine.calls.push_back(positive ? "leftSlope+" : "leftSlope-"); }
void FakeRightSlope(bool positive) { engine.calls.push_back(positive ? "rightSlope+" : "rightSlope-"); }
IDataResponse* FakeSpectrum(int count) {
    engine.calls.push_back("spectrum");
    engine.counts.push_back(count);
    return engine.spectrumBlock;
}

// Restores the process-wide flag, which other tests rely on.
class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before a test changes the flag; TearDown puts it back even when an ASSERT ends the
        // test early.
        savedReady = engineReady.load();
        engine = EngineLog();
    }
    void TearDown() override { engineReady.store(savedReady); }

    AudioDualChannelDataProvider MakeAudio() {
        return AudioDualChannelDataProvider(&FakeLeftSignal, &FakeRightSignal, &FakeLeftSlope, &FakeRightSlope);
    }

    bool savedReady = false;
};

TEST_F(ProviderTest, AudioDualAsksNothingBeforeTheEngineIsReady) {
    engineReady.store(false);
    ValuesBlock left, right;
    // Both blocks are set, so the null entries below can only mean that the fakes were not asked.
    engine.leftBlock = &left;
    engine.rightBlock = &right;
    auto provider = MakeAudio();
    DataRequest a(0.001, 0.0), b(0.002, 0.0);

    ResponsePair* pair = provider.GetSamples(&a, &b);
    EXPECT_EQ(pair, provider.responses);
    EXPECT_EQ(pair->left, nullptr);
    EXPECT_EQ(pair->right, nullptr);
    EXPECT_TRUE(engine.calls.empty());

    // Slopes are forwarded all the same.
    provider.SetLeftSlope(false);
    provider.SetRightSlope(true);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"leftSlope-", "rightSlope+"}));
}

TEST_F(ProviderTest, AudioDualAsksLeftThenRightAndKeepsItsPair) {
    engineReady.store(true);
    ValuesBlock left, right;
    engine.leftBlock = &left;
    engine.rightBlock = &right;
    auto provider = MakeAudio();
    DataRequest a(0.001, 0.1), b(0.002, 0.2);

    ResponsePair* first = provider.GetSamples(&a, &b);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"left", "right"}));
    // Compares addresses: the provider has to hand on the caller's own request objects, the first
    // to the left function and the second to the right.
    EXPECT_EQ(engine.requests, (std::vector<IDataRequest*>{&a, &b}));
    EXPECT_EQ(first->left, &left);
    EXPECT_EQ(first->right, &right);

    // A null answer replaces the entry; the pair object stays the same, and
    // the provider never releases a block itself.
    engine.leftBlock = nullptr;
    ResponsePair* second = provider.GetSamples(&a, &b);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->left, nullptr);
    EXPECT_EQ(second->right, &right);
    // Counts releases over both rounds, including the one in which the left block was dropped from
    // the pair.
    EXPECT_EQ(left.destroyed + right.destroyed, 0);

    // Not ready again: the pair keeps what it holds.
    engineReady.store(false);
    // A non-null block again, so a call made in spite of the flag would turn the left entry from
    // null into this block.
    engine.leftBlock = &left;
    provider.GetSamples(&a, &b);
    EXPECT_EQ(first->left, nullptr);
    EXPECT_EQ(first->right, &right);
    // Two rounds with the engine ready made two calls each; the third round added none.
    EXPECT_EQ(engine.calls.size(), 4u);
}

TEST_F(ProviderTest, AudioSingleCallsItsFunctionWhateverTheEngineState) {
    ValuesBlock block;
    engine.spectrumBlock = &block;
    AudioSingleChannelDataProvider provider(&FakeSpectrum);
    for (bool ready : {false, true}) {
        engineReady.store(ready);
        EXPECT_EQ(provider.GetSamples(16384), &block);
    }
    // The same count twice, once for each state of the flag. It is checked before the third call
    // below, which would add another entry.
    EXPECT_EQ(engine.counts, (std::vector<int>{16384, 16384}));
    engine.spectrumBlock = nullptr;
    EXPECT_EQ(provider.GetSamples(16384), nullptr);
}

// A generator that logs its calls and hands out marker blocks.
class LoggingGenerator : public SignalGenerator {
public:
    LoggingGenerator(const char* name, std::vector<std::string>* log) : name(name), log(log) {}
    IDataResponse* GetSamples(int loopSize) override {
        log->push_back(std::string(name) + " count " + std::to_string(loopSize));
        return &block;
    }
    IDataResponse* GetSamples(IDataRequest* request) override {
        // std::to_string writes six decimals, so a time base of 0.5 is logged as 0.500000.
        log->push_back(std::string(name) + " request " + std::to_string(request->GetTimeBase()));
        return &block;
    }
    const char* name;
    std::vector<std::string>* log;
    // Its address tells which generator answered; the tests compare pointers and never read values
    // from it.
    ValuesBlock block;
};

TEST(CustomProviders, DualAsksLeftGeneratorFirstAndKeepsItsPair) {
    std::vector<std::string> log;
    LoggingGenerator left("L", &log), right("R", &log), other("O", &log);
    CustomDualChannelDataProvider provider(&left, &right);
    DataRequest a(0.5, 0.0), b(0.25, 0.0);

    ResponsePair* first = provider.GetSamples(&a, &b);
    EXPECT_EQ(log, (std::vector<std::string>{"L request 0.500000", "R request 0.250000"}));
    EXPECT_EQ(first->left, &left.block);
    EXPECT_EQ(first->right, &right.block);

    // The former left generator moves to the right place. The log then shows O before L, so the
    // order follows the place and not the generator, and the same pair object is filled with the
    // new blocks.
    provider.SetGenerators(&other, &left);
    log.clear();
    ResponsePair* second = provider.GetSamples(&a, &b);
    EXPECT_EQ(second, first);
    EXPECT_EQ(log, (std::vector<std::string>{"O request 0.500000", "L request 0.250000"}));
    EXPECT_EQ(second->left, &other.block);
    EXPECT_EQ(second->right, &left.block);
}

TEST(CustomProviders, SlopesLiveInTheGeneratorsBuffers) {
    SinusoidalSignalGenerator left, right, spare;
    CustomDualChannelDataProvider provider(&left, &right);
    // Both slopes have to start out true, otherwise the changes to false below would prove
    // nothing.
    ASSERT_TRUE(left.buffer->GetSlope());
    ASSERT_TRUE(right.buffer->GetSlope());

    provider.SetLeftSlope(false);
    EXPECT_FALSE(left.buffer->GetSlope());
    EXPECT_TRUE(right.buffer->GetSlope());

    provider.SetRightSlope(false);
    provider.SetLeftSlope(true);
    EXPECT_TRUE(left.buffer->GetSlope());
    EXPECT_FALSE(right.buffer->GetSlope());

    // Detaching and re-attaching keeps each generator's slope.
    provider.SetGenerators(&spare, &spare);
    provider.SetLeftSlope(true);
    provider.SetRightSlope(true);
    provider.SetGenerators(&left, &right);
    EXPECT_TRUE(left.buffer->GetSlope());
    EXPECT_FALSE(right.buffer->GetSlope());
}

TEST(CustomProviders, SingleAsksItsCurrentGeneratorByCount) {
    std::vector<std::string> log;
    LoggingGenerator first("A", &log), second("B", &log);
    CustomSingleChannelDataProvider provider(&first);
    EXPECT_EQ(provider.GetSamples(16384), &first.block);
    // The next call has to reach the second generator with its own count; the block of the first
    // one would show a stale pointer.
    provider.SetGenerator(&second);
    EXPECT_EQ(provider.GetSamples(100), &second.block);
    EXPECT_EQ(log, (std::vector<std::string>{"A count 16384", "B count 100"}));
}

TEST(CustomProviders, SingleOverARealSineDeliversTheCount) {
    SinusoidalSignalGenerator sine;
    sine.amplitude = 1.0f;
    sine.frequency = 1000.0f;
    CustomSingleChannelDataProvider provider(&sine);
    IDataResponse* block = provider.GetSamples(16384);
    // ASSERT and not EXPECT, because the lines below call methods on the block and a null one has
    // to end the test here.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size(), 16384);
    // The provider hands the block over, so the test releases it itself, through Destroy and not
    // delete.
    block->Destroy();
}

}  // namespace
