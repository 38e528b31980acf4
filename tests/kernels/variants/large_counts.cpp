// Counts beyond 2^31 for the reductions that take them: int16 extrema and
// dot products over 2^31 + 7 values (4 GiB), the complex int16 sum over
// 2^31 + 3 values (8 GiB), the complex float sums over 2^30 + 3 values,
// whose 2n floats (8 GiB) exceed the int32 range, and the double extrema
// with their index over 2^31 + 9 values (16 GiB of address space on little
// memory). Not part of the tests (it needs about 8.5 GiB of memory and some
// minutes); run by hand:
//   build/release/tests/kernels/variants/variant_large_counts

#include <sys/mman.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kernels/variants/variants.h"
#include "tests/kernels/repeated_mapping.h"

namespace {

int failures = 0;

void expect(bool ok, const char* what) {
    std::printf("%s  %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) {
        ++failures;
    }
}

class Mapping {
public:
    explicit Mapping(size_t bytes) : bytes_(bytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        p_ = p == MAP_FAILED ? nullptr : p;
    }
    ~Mapping() {
        if (p_ != nullptr) {
            munmap(p_, bytes_);
        }
    }
    template <class T>
    T* as() const {
        return static_cast<T*>(p_);
    }
    bool ok() const { return p_ != nullptr; }

private:
    size_t bytes_;
    void* p_;
};

void int16Counts() {
    const int64_t n = (int64_t{1} << 31) + 7;
    Mapping m(static_cast<size_t>(n) * 2);
    if (!m.ok()) {
        expect(false, "4 GiB for the int16 counts");
        return;
    }
    int16_t* x = m.as<int16_t>();
    for (int64_t i = 0; i < n; ++i) {
        x[i] = -32768;
    }
    const int64_t all = n * (int64_t{1} << 30); // every pair sum 2^31
    int64_t got = 0;
    SimdKernels::Sse3::dotInt16ToInt64(x, x, n, &got);
    expect(got == all, "dotInt16ToInt64 of 2^31 + 7 times -32768 squared");
    SimdKernels::Sse3::dotInt16ToInt64Unaligned(x, x, n, &got);
    expect(got == all, "dotInt16ToInt64Unaligned of the same");
    SimdKernels::Sse3::dotInt16ToInt64(x + 1, x, n - 1, &got);
    expect(got == all - (int64_t{1} << 30), "dotInt16ToInt64, a 2 bytes past b");

    x[n - 3] = 12345; // seen only past element 2^31
    x[n - 1] = -32768;
    using Ext = void (*)(const int16_t*, int64_t, int16_t*);
    const Ext maxima[] = {SimdKernels::Avx::maxInt16, SimdKernels::Sse41::maxInt16, SimdKernels::Sse3::maxInt16};
    for (Ext f : maxima) {
        int16_t v = 0;
        f(x, n, &v);
        expect(v == 12345, "maxInt16 finds an element past 2^31");
    }
    x[n - 3] = -32768;
    for (int64_t i = 0; i < n; ++i) {
        x[i] = 1;
    }
    x[(int64_t{1} << 31) + 2] = -9;
    const Ext minima[] = {SimdKernels::Avx::minInt16, SimdKernels::Sse41::minInt16, SimdKernels::Sse3::minInt16};
    for (Ext f : minima) {
        int16_t v = 0;
        f(x + 1, n - 1, &v);
        expect(v == -9, "minInt16 from an odd element finds one past 2^31");
    }
}

void complexInt16Count() {
    const int64_t n = (int64_t{1} << 31) + 3;
    Mapping m(static_cast<size_t>(n) * 4);
    if (!m.ok()) {
        expect(false, "8 GiB for the complex int16 count");
        return;
    }
    int16_t* x = m.as<int16_t>();
    for (int64_t i = 0; i < n; ++i) {
        x[2 * i] = 32767;
        x[2 * i + 1] = -32768;
    }
    using Fn = void (*)(const int16_t*, double*, int64_t);
    for (Fn f : {SimdKernels::Sse41::sumComplexInt16, SimdKernels::Sse3::sumComplexInt16}) {
        double out[2] = {0, 0};
        f(x, out, n);
        expect(out[0] == 32767.0 * static_cast<double>(n) && out[1] == -32768.0 * static_cast<double>(n),
               "sumComplexInt16 of 2^31 + 3 values, exact");
    }
}

void complexFloatCount() {
    const int64_t n = (int64_t{1} << 30) + 3;
    Mapping m(static_cast<size_t>(n) * 8);
    if (!m.ok()) {
        expect(false, "8 GiB for the complex float count");
        return;
    }
    float* x = m.as<float>();
    for (int64_t i = 0; i < n; ++i) {
        x[2 * i] = 1.0f;
        x[2 * i + 1] = -1.0f;
    }
    const double dn = static_cast<double>(n);
    using Blocked = void (*)(const float*, int32_t, double*);
    for (Blocked f : {SimdKernels::Sse41::sumComplexFloatBlocked, SimdKernels::Sse3::sumComplexFloatBlocked}) {
        double out[2] = {0, 0};
        f(x, static_cast<int32_t>(n), out);
        expect(out[0] == dn && out[1] == -dn, "sumComplexFloatBlocked of 2^30 + 3 values (2n beyond int32)");
        f(x + 1, static_cast<int32_t>(n - 1), out); // odd head: the parts change roles
        expect(out[0] == -(dn - 1) && out[1] == dn - 1, "sumComplexFloatBlocked 4 bytes further");
    }
    using Plain = void (*)(const float*, int64_t, double*);
    for (Plain f : {SimdKernels::Sse41::sumComplexFloat, SimdKernels::Sse3::sumComplexFloat}) {
        double out[2] = {0, 0};
        f(x, n, out);
        expect(out[0] == dn && out[1] == -dn, "sumComplexFloat of 2^30 + 3 values");
    }
}

// The double extrema with their index past element 2^31 (a uint32 n of
// 2^31 + 9, 16 GiB on little memory): the index comes back as the int32 of
// its low 32 bits.
void doubleIndexSearches() {
    const uint32_t n = (uint32_t{1} << 31) + 9;
    const kerneltest::RepeatedMapping m(size_t{n} * sizeof(double));
    if (!m.made()) {
        expect(false, "16 GiB of address space for the double searches");
        return;
    }
    m.fill(1.0);
    double* x = reinterpret_cast<double*>(m.begin());
    x[n - 2] = 0.5; // the last window: memory of its own
    x[n - 4] = 2.0;
    // One search per set: each reads the 16 GiB twice (the extremum, then
    // its first position).
    double v = 0;
    int32_t i = 0;
    SimdKernels::Sse41::minIndexF64(x, n, &v, &i);
    expect(v == 0.5 && static_cast<uint32_t>(i) == n - 2, "Sse41::minIndexF64 finds its minimum past 2^31");
    SimdKernels::Sse3::maxIndexF64(x, n, &v, &i);
    expect(v == 2.0 && static_cast<uint32_t>(i) == n - 4, "Sse3::maxIndexF64 finds its maximum past 2^31");
}

} // namespace

int main() {
    int16Counts();
    complexInt16Count();
    complexFloatCount();
    doubleIndexSearches();
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
