// Contracts between sample sources and their consumers. This header is shared
// with the engine library (kelvaro/), which implements IDataResponse in
// ResponseBuffer and receives the IDataRequest objects built here.
#pragma once

// One channel's wanted block. Requests are short-lived locals: nobody keeps a
// request pointer beyond the call that received it.
class IDataRequest {
public:
    virtual double GetTimeBase() = 0;   // seconds across the screen width
    virtual double GetThreshold() = 0;  // trigger level in sample units (volts)
protected:
    ~IDataRequest() = default;
};

class DataRequest : public IDataRequest {
public:
    DataRequest(double timeBase, double threshold) : timeBase(timeBase), threshold(threshold) {}
    double GetTimeBase() override { return timeBase; }
    double GetThreshold() override { return threshold; }

private:
    double timeBase;
    double threshold;
};

// A block of samples, oldest first. The receiver reads it on its own thread
// and releases it with exactly one Destroy() call.
class IDataResponse {
public:
    virtual int size() = 0;
    virtual double operator[](int index) = 0;
    virtual void Destroy() = 0;
    // Values [first, first + count) into `out`, as operator[] gives them; the
    // caller asks only for values within [0, size()). The default reads them
    // through operator[], a virtual call per value, so every block serves it;
    // a block that holds its values in memory overrides it with one copy.
    // Declared after the three above, whose order the engine library shares.
    virtual void CopyRange(int first, int count, double* out) {
        for (int k = 0; k < count; ++k) out[k] = (*this)[first + k];
    }

protected:
    ~IDataResponse() = default;
};

// Result of a two-channel request; either entry may be null.
struct ResponsePair {
    IDataResponse* left = nullptr;
    IDataResponse* right = nullptr;
};

// One-channel source, asked by sample count (the spectrum windows).
class ISingleChannelDataProvider {
public:
    virtual ~ISingleChannelDataProvider() = default;
    // `count` consecutive samples, or null when there are none.
    virtual IDataResponse* GetSamples(int count) = 0;
};

// Two-channel source, asked per frame by the acquisition worker. The provider
// owns `responses` and returns that same pair from every GetSamples call.
class IDualChannelDataProvider {
public:
    IDualChannelDataProvider() : responses(new ResponsePair()) {}
    IDualChannelDataProvider(const IDualChannelDataProvider&) = delete;
    IDualChannelDataProvider& operator=(const IDualChannelDataProvider&) = delete;

    virtual ResponsePair* GetSamples(IDataRequest* left, IDataRequest* right) = 0;
    virtual void SetLeftSlope(bool positive) = 0;
    virtual void SetRightSlope(bool positive) = 0;

    ResponsePair* responses;

protected:
    // Providers live as long as their owner; the pair goes with them.
    ~IDualChannelDataProvider() { delete responses; }
};
