#pragma once

#include <cstdint>
#include <memory>

namespace varnel {

class CvrlfFFT_If;
class CvrlfFFTGen;

// The Hann-windowed forward FFT of a frame, packed as the level's FFT object
// packs it, with the same operations. Where the level's FFT class runs a
// kernel set, the kernel's set-up and the window are read-only once made, so
// they exist once per process per level and size and an instance holds only
// what a transform writes (its work buffer); other levels keep an
// FFT object of the level per instance.
class FrameFft {
public:
    struct Setup;

    FrameFft() = default;
    ~FrameFft();
    FrameFft(const FrameFft&) = delete;
    FrameFft& operator=(const FrameFft&) = delete;

    // False, holding nothing, for a size the level's FFT refuses.
    bool init(int32_t fftSize);
    void release();
    // dst: fftSize floats; src: fftSize samples. Only after a successful init.
    void forward(float* dst, const float* src);

    int32_t getSize() const { return size; }

private:
    std::shared_ptr<const Setup> setup;
    CvrlfFFT_If* fft = nullptr;
    CvrlfFFTGen* portable = nullptr; // fft, where it is the portable class
    uint8_t* work = nullptr;
    int32_t size = 0;
};

} // namespace varnel
