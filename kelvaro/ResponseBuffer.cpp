#include <algorithm>
#include <cstring>
#include <new>

#include "kelvaro/BlockFactory.h"
#include "kelvaro/Kelvaro.h"
#include "kelvaro/Trigger.h"

// The samples follow the header in the same allocation: a ring of `capacity`
// floats whose oldest value is at `start`.
struct ResponseBuffer::Impl {
    int capacity;
    int start = 0;
    int count = 0;
    // A block made by the engine: Destroy() frees it instead of emptying it.
    bool engineBlock = false;
    // TriggerLead(), SampleBefore(), SampleAfter(): set once by the engine
    // before the block is handed out.
    float lead = 0.0f;
    kelvaro::BlockEdges edges;
    // Written by the GUI thread while the owner's thread cuts a block.
    std::atomic<bool> positive{true};

    explicit Impl(int capacity) : capacity(capacity) {}
    float* Data() { return reinterpret_cast<float*>(this + 1); }

    static Impl* Create(int capacity) {
        static_assert(sizeof(Impl) % alignof(float) == 0, "samples must follow the header aligned");
        void* memory = ::operator new(sizeof(Impl) + sizeof(float) * static_cast<size_t>(capacity));
        return new (memory) Impl(capacity);
    }
    static void Release(Impl* impl) {
        impl->~Impl();
        ::operator delete(impl);
    }

    // Puts the ring in time order from index 0 so that it can be searched as
    // one array. Only the owner's thread touches the samples.
    void Linearize() {
        if (start == 0) return;
        // start only moves once the ring is full, so rotating the whole
        // store puts the held values first.
        float* d = Data();
        std::rotate(d, d + start, d + capacity);
        start = 0;
    }

    // Copies `n` values from logical index `from` (oldest first) to `out`.
    void CopyOut(int from, int n, float* out) {
        const float* d = Data();
        int first = start + from;
        if (first >= capacity) first -= capacity;
        const int head = std::min(n, capacity - first);
        std::memcpy(out, d + first, sizeof(float) * static_cast<size_t>(head));
        if (n > head) std::memcpy(out + head, d, sizeof(float) * static_cast<size_t>(n - head));
    }
};

namespace kelvaro {

ResponseBuffer* BlockFactory::New(int count, float** samples) {
    count = std::max(count, 0);
    auto* block = new ResponseBuffer(count);
    block->impl->count = count;
    block->impl->engineBlock = true;
    *samples = block->impl->Data();
    return block;
}

void BlockFactory::SetPlacement(ResponseBuffer* block, float lead, const BlockEdges& edges) {
    block->impl->lead = lead;
    block->impl->edges = edges;
}

}  // namespace kelvaro

ResponseBuffer::ResponseBuffer(int capacity) : impl(Impl::Create(std::max(capacity, 0))) {}

ResponseBuffer::~ResponseBuffer() { Impl::Release(impl); }

void ResponseBuffer::AddValue(float value) {
    Impl& r = *impl;
    if (r.capacity == 0) return;
    float* d = r.Data();
    if (r.count < r.capacity) {
        int at = r.start + r.count;
        if (at >= r.capacity) at -= r.capacity;
        d[at] = value;
        ++r.count;
    } else {
        d[r.start] = value;
        if (++r.start == r.capacity) r.start = 0;
    }
}

void ResponseBuffer::AddValues(const float* values, int count) {
    if (values == nullptr || count <= 0) return;
    Impl& r = *impl;
    if (r.capacity == 0) return;
    // Only the last `capacity` of them can stay.
    if (count > r.capacity) {
        values += count - r.capacity;
        count = r.capacity;
    }
    float* d = r.Data();
    int at = r.start + r.count;
    if (at >= r.capacity) at -= r.capacity;
    const int first = std::min(count, r.capacity - at);
    std::copy(values, values + first, d + at);
    std::copy(values + first, values + count, d);
    const int total = r.count + count;
    if (total <= r.capacity) {
        r.count = total;
    } else {
        r.start = (r.start + total - r.capacity) % r.capacity;
        r.count = r.capacity;
    }
}

int ResponseBuffer::size() { return impl->count; }

double ResponseBuffer::operator[](int index) {
    const Impl& r = *impl;
    if (index < 0 || index >= r.count) return 0.0;
    int at = r.start + index;
    if (at >= r.capacity) at -= r.capacity;
    return impl->Data()[at];
}

void ResponseBuffer::CopyValues(float* out) const {
    const Impl& r = *impl;
    const float* d = const_cast<Impl&>(r).Data();
    const int first = std::min(r.count, r.capacity - r.start);
    std::copy(d + r.start, d + r.start + first, out);
    std::copy(d, d + (r.count - first), out + first);
}

void ResponseBuffer::CopyRange(int first, int count, double* out) {
    const Impl& r = *impl;
    first = std::clamp(first, 0, r.count);
    count = std::clamp(count, 0, r.count - first);
    const float* d = impl->Data();
    int at = r.start + first;
    if (at >= r.capacity) at -= r.capacity;
    const int head = std::min(count, r.capacity - at);
    std::copy(d + at, d + at + head, out);
    std::copy(d, d + (count - head), out + head);
}

void ResponseBuffer::Clear() {
    impl->start = 0;
    impl->count = 0;
}

void ResponseBuffer::Destroy() {
    if (impl->engineBlock) {
        delete this;
        return;
    }
    Clear();
}

IDataResponse* ResponseBuffer::GetBufferWithLoopSize(int loopSize) {
    const int n = std::clamp(loopSize, 0, impl->count);
    float* out = nullptr;
    ResponseBuffer* block = kelvaro::BlockFactory::New(n, &out);
    if (n > 0) impl->CopyOut(impl->count - n, n, out);
    return block;
}

IDataResponse* ResponseBuffer::GetBufferWithLoopSize(int loopSize, float threshold) {
    const int n = std::clamp(loopSize, 0, impl->count);
    float* out = nullptr;
    ResponseBuffer* block = kelvaro::BlockFactory::New(n, &out);
    if (n == 0) return block;

    impl->Linearize();
    const float* held = impl->Data();
    const int window = kelvaro::TriggerWindow(impl->count, n);
    const float* searched = held + (impl->count - window);
    kelvaro::BlockEdges edges;
    const float lead = kelvaro::CutTriggered(searched, window, n, threshold, GetSlope(), out, &edges);
    kelvaro::BlockFactory::SetPlacement(block, lead, edges);
    return block;
}

float ResponseBuffer::TriggerLead() const { return impl->lead; }

float ResponseBuffer::SampleBefore() const { return impl->edges.before; }

float ResponseBuffer::SampleAfter() const { return impl->edges.after; }

void ResponseBuffer::SetSlope(bool positive) { impl->positive.store(positive, std::memory_order_relaxed); }

bool ResponseBuffer::GetSlope() const { return impl->positive.load(std::memory_order_relaxed); }
