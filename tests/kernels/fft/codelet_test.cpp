// Every entry of the three codelet tables: against long-double direct DFTs,
// round trips, the scaled twins, in place, at every float offset within 32
// bytes, and inside its own arrays; the SSE sets against each other and
// against Avx.

#include <sys/mman.h>

#include <gtest/gtest.h>


#include "tests/kernels/fft/codelet_cases.h"

namespace codelettest {
namespace {

// Random data at three seeds, an impulse off the origin, a cosine, and
// magnitudes from 2^-10 to 2^10.
std::vector<std::vector<float>> inputsFor(const Codelet& c) {
    const int n = c.floats();
    std::vector<std::vector<float>> v;
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        v.push_back(randomFloats(static_cast<size_t>(n), seed + 100u * static_cast<uint32_t>(c.order)));
    }
    std::vector<float> impulse(static_cast<size_t>(n), 0.0f);
    impulse[n > 1 ? 1 : 0] = 1.0f;
    v.push_back(impulse);
    std::vector<float> cosine(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        cosine[i] = static_cast<float>(cosTurns(3 * i, n)) + 0.25f;
    }
    v.push_back(cosine);
    kerneltest::Values gen(static_cast<uint32_t>(c.order) + 7u);
    std::vector<float> wide(static_cast<size_t>(n));
    for (float& e : wide) {
        e = gen.ordinary();
    }
    v.push_back(wide);
    return v;
}

// One case per set and kind; each runs every member of both halves.
class CodeletGroup : public ::testing::TestWithParam<Group> {
protected:
    std::vector<Codelet> members() const { return membersOf(GetParam()); }
};
class EveryCodelet : public CodeletGroup {};

TEST_P(EveryCodelet, MatchesDirectDft) {
    for (const Codelet& c : members()) {
        SCOPED_TRACE(c.name());
        for (const std::vector<float>& in : inputsFor(c)) {
            const std::vector<LD> want = reference(c, in);
            EXPECT_LE(relativeError(run(c, in), want), errorBound(c, false));
            EXPECT_LE(relativeError(runScaled(c, in, 0.375f), want, 0.375L), errorBound(c, true));
            EXPECT_LE(relativeError(runScaled(c, in, 0.1f), want, static_cast<LD>(0.1f)), errorBound(c, true));
        }
    }
}

// The same place in the other half undoes the transform up to the factor
// of the size: N for the real codelets, P for the complex ones.
TEST_P(EveryCodelet, OtherHalfUndoesItTimesTheSize) {
    for (const Codelet& c : members()) {
        SCOPED_TRACE(c.name());
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            const std::vector<float> in = randomFloats(static_cast<size_t>(c.floats()), seed);
            const std::vector<float> there = run(c, in);
            std::vector<float> back(in.size());
            c.partner(there.data(), back.data());
            std::vector<LD> want(in.begin(), in.end());
            EXPECT_LE(relativeError(back, want, static_cast<LD>(c.points())), 2 * errorBound(c, false));
        }
    }
}

TEST_P(EveryCodelet, InPlaceGivesTheSameBits) {
    for (const Codelet& c : members()) {
        SCOPED_TRACE(c.name());
        for (const std::vector<float>& in : inputsFor(c)) {
            std::vector<float> buf = in;
            c.plain(buf.data(), buf.data());
            EXPECT_TRUE(sameBits(buf, run(c, in)));
            buf = in;
            c.scaled(buf.data(), buf.data(), 0.1f);
            EXPECT_TRUE(sameBits(buf, runScaled(c, in, 0.1f)));
        }
    }
}

// src and dst at every float offset within 32 bytes, apart and in place:
// the aligned and the piecewise paths give the same bits.
TEST_P(EveryCodelet, EveryFloatOffsetGivesTheSameBits) {
    for (const Codelet& c : members()) {
        SCOPED_TRACE(c.name());
        const size_t n = static_cast<size_t>(c.floats());
        const std::vector<float> in = randomFloats(n, 11);
        alignas(32) float aligned[128];
        alignas(32) float srcBuf[128 + 8];
        alignas(32) float dstBuf[128 + 8];
        std::memcpy(aligned, in.data(), n * 4);
        c.plain(aligned, aligned);
        const std::vector<float> want(aligned, aligned + n);
        std::memcpy(aligned, in.data(), n * 4);
        c.scaled(aligned, aligned, 0.1f);
        const std::vector<float> wantScaled(aligned, aligned + n);
        for (size_t so = 0; so < 8; ++so) {
            for (size_t d = 0; d < 8; ++d) {
                SCOPED_TRACE("src +" + std::to_string(so) + " dst +" + std::to_string(d) + " floats");
                std::memcpy(srcBuf + so, in.data(), n * 4);
                c.plain(srcBuf + so, dstBuf + d);
                EXPECT_TRUE(sameBits(std::vector<float>(dstBuf + d, dstBuf + d + n), want));
                c.scaled(srcBuf + so, dstBuf + d, 0.1f);
                EXPECT_TRUE(sameBits(std::vector<float>(dstBuf + d, dstBuf + d + n), wantScaled));
            }
            c.plain(srcBuf + so, srcBuf + so);
            EXPECT_TRUE(sameBits(std::vector<float>(srcBuf + so, srcBuf + so + n), want)) << "in place +" << so;
        }
    }
}

// A source in read-only memory, destinations ending at a guard page or
// misaligned between canaries: nothing outside the N floats is written.
TEST_P(EveryCodelet, TouchesOnlyItsArrays) {
    for (const Codelet& c : members()) {
        SCOPED_TRACE(c.name());
        const size_t n = static_cast<size_t>(c.floats());
        const size_t bytes = n * 4;
        const std::vector<float> in = randomFloats(n, 5);
        kerneltest::GuardedRegion srcRegion(bytes);
        float* src = reinterpret_cast<float*>(srcRegion.endingAtGuard(bytes));
        std::memcpy(src, in.data(), bytes);
        ASSERT_EQ(mprotect(srcRegion.base(), srcRegion.size(), PROT_READ), 0);

        kerneltest::GuardedRegion atGuard(bytes);
        std::memset(atGuard.base(), kerneltest::kCanary, atGuard.size());
        float* dst = reinterpret_cast<float*>(atGuard.endingAtGuard(bytes));
        c.plain(src, dst);
        EXPECT_TRUE(sameBits(std::vector<float>(dst, dst + n), run(c, in)));
        c.scaled(src, dst, 0.1f);
        EXPECT_TRUE(sameBits(std::vector<float>(dst, dst + n), runScaled(c, in, 0.1f)));
        const unsigned char* before = reinterpret_cast<const unsigned char*>(dst) - 64;
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(before[i], kerneltest::kCanary);
        }

        kerneltest::PlacedArray misaligned(n, kerneltest::Placement{4, false});
        c.plain(src, misaligned.data());
        EXPECT_TRUE(misaligned.canariesIntact());
        c.scaled(src, misaligned.data(), 0.1f);
        EXPECT_TRUE(misaligned.canariesIntact());
    }
}

TEST_P(EveryCodelet, ScaleOneGivesThePlainBits) {
    for (const Codelet& c : members()) {
        SCOPED_TRACE(c.name());
        for (const std::vector<float>& in : inputsFor(c)) {
            EXPECT_TRUE(sameBits(runScaled(c, in, 1.0f), run(c, in)));
        }
    }
}

// Output scaling is the plain result times scale, rounded; first-stage
// scaling equals it for powers of two (1/N of the forward flag), where
// every product is exact.
TEST_P(EveryCodelet, ScaledTwinMultipliesWhereItSays) {
    for (const Codelet& c : members()) {
        SCOPED_TRACE(c.name());
        const float oneOverN = 1.0f / static_cast<float>(c.points());
        for (const std::vector<float>& in : inputsFor(c)) {
            const std::vector<float> plain = run(c, in);
            for (float scale : {oneOverN, 0.375f, 0.1f, -3.0f}) {
                const bool exact = c.scaleAt == ScaleAt::Output || std::ldexp(1.0f, std::ilogb(scale)) == std::fabs(scale);
                if (!exact) {
                    continue;
                }
                const std::vector<float> scaled = runScaled(c, in, scale);
                for (size_t i = 0; i < plain.size(); ++i) {
                    EXPECT_EQ(bits(scaled[i]), bits(plain[i] * scale)) << "scale " << scale << " element " << i;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllTables, EveryCodelet, ::testing::ValuesIn(groups({"Avx", "Sse41", "Sse3"})),
                         groupName);

// Each Sse3 codelet is its Sse41 namesake's source built for Sse3, and the
// SSE codelets share the Avx source: every entry agrees bit for bit with
// the entry at the same place in the Sse41 and Avx tables, except that the
// Avx real codelets scale their outputs where the SSE ones scale their
// first stage.
class SseCodelet : public CodeletGroup {};

TEST_P(SseCodelet, AgreesWithSse41AndAvxBitForBit) {
    for (const Codelet& c : members()) {
        SCOPED_TRACE(c.name());
        const Codelet& sse41 = entryAt("Sse41", c.kind, c.inverse, c.order);
        const Codelet& avx = entryAt("Avx", c.kind, c.inverse, c.order);
        const bool avxScalesAlike = c.kind == Kind::Complex || c.order == 0;
        for (const std::vector<float>& in : inputsFor(c)) {
            const std::vector<float> plain = run(c, in);
            EXPECT_TRUE(sameBits(plain, run(sse41, in)));
            EXPECT_TRUE(sameBits(plain, run(avx, in)));
            for (float scale : {0.1f, 1e-30f, 3e30f}) {
                const std::vector<float> scaled = runScaled(c, in, scale);
                EXPECT_TRUE(sameBits(scaled, runScaled(sse41, in, scale))) << scale;
                if (avxScalesAlike) {
                    EXPECT_TRUE(sameBits(scaled, runScaled(avx, in, scale))) << scale;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SseTables, SseCodelet, ::testing::ValuesIn(groups({"Sse41", "Sse3"})), groupName);

} // namespace
} // namespace codelettest
