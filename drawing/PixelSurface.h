// A plain off-screen surface that worker threads draw on. wx device contexts
// must stay on the GUI thread (and antialias on GTK), so frames are composed
// here and painted by the GUI thread (drawing/PixelPainter.h).
//
// Every picture of the program is green on black, so a pixel is one byte:
// kOff (black) or kOn (green). kOn is 0xFF so that the bytes serve as they
// stand as an 8-bit alpha mask (cairo A8) or as indices into a palette whose
// first entry is black and whose last is green.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

// Storage for surfaces: memory comes zeroed from calloc and resizing leaves
// new elements as they are, so a large fresh surface lies on untouched zero
// pages and takes no resident memory until something is drawn on it (a
// surface that is only ever black costs nothing).
template <class T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(std::size_t n) {
        void* memory = std::calloc(n, sizeof(T));
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) { std::free(memory); }
    template <class U>
    void construct(U*) noexcept {}  // already zero
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const ZeroedAllocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const ZeroedAllocator<U>&) const {
        return false;
    }
};

// A rectangle of pixels, [x0, x1) x [y0, y1); empty when x0 >= x1 or
// y0 >= y1.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    // The smallest box holding both.
    void Add(const PixelBox& other) {
        if (other.Empty()) return;
        if (Empty()) {
            *this = other;
            return;
        }
        x0 = std::min(x0, other.x0);
        y0 = std::min(y0, other.y0);
        x1 = std::max(x1, other.x1);
        y1 = std::max(y1, other.y1);
    }
};

class PixelSurface {
public:
    static constexpr std::uint32_t kBlack = 0x000000;
    static constexpr std::uint32_t kGreen = 0x00FF00;
    static constexpr std::uint8_t kOff = 0x00;  // stored value of a black pixel
    static constexpr std::uint8_t kOn = 0xFF;   // stored value of a green pixel

    PixelSurface() = default;
    PixelSurface(int width, int height);

    // Reallocates to width x height, all pixels set to the background.
    void Resize(int width, int height);
    int Width() const { return width; }
    int Height() const { return height; }

    // Colours as 0xRRGGBB: black is black, any other colour draws green.
    void SetPen(std::uint32_t rgb) { pen = Ink(rgb); }
    void SetBackground(std::uint32_t rgb) { background = Ink(rgb); }
    // Pen width in pixels (at least 1; 1 unless set): a line drawn with a
    // wider pen is that many one-pixel lines side by side, offset by 0, 1, ...
    // pixels along its minor axis (down for a line more horizontal than
    // vertical, right otherwise). A picture drawn at s device pixels per
    // logical pixel draws with a pen s pixels wide (drawing/PixelScale.h).
    void SetPenWidth(int pixels) { penWidth = std::max(1, pixels); }
    int PenWidth() const { return penWidth; }
    void Clear();

    // Pixel (x, y) as 0xRRGGBB (kBlack or kGreen); black outside the surface.
    std::uint32_t At(int x, int y) const;
    void Set(int x, int y, std::uint32_t rgb);

    // Line in the pen colour from (x0, y0) towards (x1, y1): the start point
    // is drawn, the end point is not (so with a one-pixel pen (x, y)-(x, y + 1)
    // marks exactly (x, y), and with a pen w pixels wide (x, y)-(x, y + w)
    // the w x w block from there); no antialiasing; clipped to the surface.
    // Any int coordinates are safe: far-away end points cost no more than the
    // surface's own size.
    void DrawLine(int x0, int y0, int x1, int y1);

    // Block copy of w x h pixels from (sx, sy) of `source` to (dx, dy) here,
    // clipped to both surfaces. `source` may be this surface (overlapping
    // regions copy as if through a temporary).
    void Blit(int dx, int dy, int w, int h, const PixelSurface& source, int sx, int sy);

    // Makes this surface a copy of `source` again. After the first call the
    // surface remembers, per column, the rows that DrawLine and Set covered;
    // the next call puts back only those from `source`, as long as nothing
    // else changed either surface in between (otherwise, or when the sizes
    // differ, it copies as Blit(0, 0, Width(), Height(), source, 0, 0) does).
    // A frame that draws a thin trace over a fixed graticule so restores a
    // few thousand pixels instead of copying the whole surface.
    void RestoreFrom(const PixelSurface& source);

    // The smallest box holding every pixel in which `other` differs from
    // this surface (empty when they are the same), when comparing at most
    // `budget` pixels can tell: two surfaces restored from the same source
    // are only compared where either drew since; anything else is compared
    // whole. False (not known) when that takes more than `budget` or the
    // sizes differ.
    bool Differences(const PixelSurface& other, std::size_t budget, PixelBox* box) const;

    // Exchanges the pixels (and the sizes) of the two surfaces in constant
    // time, with what RestoreFrom knows about them; pens and backgrounds stay
    // with their surfaces.
    void SwapPixels(PixelSurface& other);

    // Packed 8-bit RGB of the w x h block at the origin, row by row, into
    // `out` (w * h * 3 bytes; pixels beyond the surface come out black), for
    // turning into a bitmap on the GUI thread.
    void CopyRgb(int w, int h, unsigned char* out) const;

    // Width() * Height() bytes, kOff or kOn, row by row without padding.
    const std::uint8_t* Data() const { return pixels.data(); }
    static std::uint8_t Ink(std::uint32_t rgb) { return rgb == kBlack ? kOff : kOn; }

private:
    void DrawThinLine(int x0, int y0, int x1, int y1);
    void DrawClippedLine(long long x0, long long y0, long long x1, long long y1);
    // Something other than DrawLine or Set changed the pixels.
    void Changed() {
        ++version;
        based = nullptr;
    }
    // Rows lo..hi of column x were drawn (on the surface: 0 <= lo <= hi < height).
    void Mark(long long x, long long lo, long long hi) {
        if (based == nullptr) return;
        auto& extent = columns[static_cast<std::size_t>(x)];
        extent.lo = std::min(extent.lo, static_cast<int>(lo));
        extent.hi = std::max(extent.hi, static_cast<int>(hi));
    }

    int width = 0;
    int height = 0;
    std::uint8_t pen = kOn;
    int penWidth = 1;
    std::uint8_t background = kOff;
    std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>> pixels;
    // Every pixel is kOff (nothing but black was ever put here since the
    // last Resize or Clear); its memory may still be untouched.
    bool pristine = true;

    // Counts changes, so that a surface restored from this one can tell
    // whether this one is still what it copied.
    unsigned long long version = 0;
    // RestoreFrom's record: the pixels equal `based`'s (at its `basedVersion`)
    // except within each column's rows lo..hi (none when lo > hi). Null when
    // the pixels are not known to be such a copy.
    struct Extent {
        int lo;
        int hi;
    };
    const PixelSurface* based = nullptr;
    unsigned long long basedVersion = 0;
    std::vector<Extent> columns;
};

// Saturating float-to-pixel conversion: truncates toward zero; NaN gives 0 and
// values beyond +-2^30 clamp there, so no conversion is undefined.
inline int SaturateToPixel(double value) {
    constexpr double kLimit = 1073741824.0;  // 2^30
    if (!(value == value)) return 0;         // NaN
    if (value >= kLimit) return static_cast<int>(kLimit);
    if (value <= -kLimit) return -static_cast<int>(kLimit);
    return static_cast<int>(value);  // truncates toward zero
}
// The same for a float, without branches (the trace renderer converts whole
// blocks of samples with it in vector code): every float converts to double
// exactly, and +-2^30 are floats too, so the results are those above.
inline int SaturateToPixel(float value) {
    constexpr float kLimit = 1073741824.0f;  // 2^30
    float v = value >= kLimit ? kLimit : value;
    v = v <= -kLimit ? -kLimit : v;
    v = v == v ? v : 0.0f;       // NaN
    return static_cast<int>(v);  // truncates toward zero
}
