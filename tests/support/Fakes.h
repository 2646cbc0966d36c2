// Stand-ins for sample sources that the tests share: a block over given
// values that records how it is read and released, and a single-channel
// provider that counts its requests and the releases of what it handed out.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "contracts/DataContracts.h"

namespace testsupport {

// A block over `values`. Its maker owns it (Destroy() frees nothing), so a
// test can look at it after the release: `destroyed` counts the releases
// (exactly one is right) and `onDestroy`, when set, runs at each.
class ValuesBlock final : public IDataResponse {
public:
    explicit ValuesBlock(std::vector<double> values = {}, std::function<void()> onDestroy = {})
        : values(std::move(values)), onDestroy(std::move(onDestroy)) {}
    int size() override { return static_cast<int>(values.size()); }
    // Out of range reads 0 and is counted.
    double operator[](int index) override {
        highestIndex = std::max(highestIndex, index);
        if (index < 0 || index >= size()) {
            ++outOfRange;
            return 0.0;
        }
        return values[static_cast<std::size_t>(index)];
    }
    void Destroy() override {
        ++destroyed;
        if (onDestroy) onDestroy();
    }

    std::vector<double> values;
    std::function<void()> onDestroy;
    int highestIndex = -1;
    int outOfRange = 0;
    int destroyed = 0;
};

// Counts requests (from any thread). Hands out the blocks of `inner`, each
// wrapped so that its release is counted too, or nothing when `inner` is null.
class CountingProvider final : public ISingleChannelDataProvider {
public:
    explicit CountingProvider(ISingleChannelDataProvider* inner = nullptr) : inner(inner) {}
    IDataResponse* GetSamples(int count) override {
        ++calls;
        IDataResponse* block = inner != nullptr ? inner->GetSamples(count) : nullptr;
        return block != nullptr ? new CountedBlock(block, this) : nullptr;
    }

    ISingleChannelDataProvider* inner;
    std::atomic<int> calls{0};
    std::atomic<int> released{0};

private:
    // Passes everything to the inner block; its release also frees the wrapper.
    class CountedBlock final : public IDataResponse {
    public:
        CountedBlock(IDataResponse* block, CountingProvider* owner) : block(block), owner(owner) {}
        int size() override { return block->size(); }
        double operator[](int index) override { return (*block)[index]; }
        void Destroy() override {
            block->Destroy();
            ++owner->released;
            delete this;
        }

    private:
        IDataResponse* block;
        CountingProvider* owner;
    };
};

}  // namespace testsupport
