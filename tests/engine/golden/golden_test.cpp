// Bit-for-bit guard on the engine's results: every stage's output (downmix,
// converter, frame rms, log-frequency spectrum, whitening, salience and
// residual, frame pitch vector, the two sums, tuning and chroma, both
// results' scores) on fixed signals at several rates, checksummed and
// compared with golden_level_<N>.txt for the level the run is on
// (engine_golden_tests --level=N; CTest runs 6, 5, 4, 3 and 0).
//
// Speed work must leave every checksum unchanged. Where a change of results
// is intended (a new FFT at a level, say), regenerate the files from the code
// that should be the reference, and say why in the commit:
//
//     tests/engine/golden/regenerate [LEVEL...]    (default: 6 5 4 3 0)
//
// The SIMD levels' division, square root and magnitude refine the processor's
// estimate instructions, whose last bits differ between processor models; a
// file's first line records them ("# estimates ..."), and on a processor
// whose estimates differ those levels are skipped (regenerate there to check
// a change). The portable level is checked everywhere.
//
// To find where two builds differ, diff the output of
// `build/release/tests/engine/golden/make_golden --level=N --values` of each.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/vectorops/VectorOps.h"
#include "tests/engine/golden/GoldenDump.h"

namespace varnel::golden {
namespace {

const std::vector<Signal>& allSignals()
{
    static const std::vector<Signal> s = signals();
    return s;
}

std::string goldenPath()
{
    return std::string(VELORN_GOLDEN_DIR) + "/golden_level_" +
           std::to_string(currentVectorOpsLevel()) + ".txt";
}

// The file's estimate line, or "" when it has none.
std::string recordedFingerprint()
{
    std::ifstream in(goldenPath());
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("# estimates ", 0) == 0)
            return line;
    return "";
}

// signal -> its lines, in file order.
std::map<std::string, std::vector<std::string>> expectedLines()
{
    std::ifstream in(goldenPath());
    std::map<std::string, std::vector<std::string>> lines;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string signal;
        if (fields >> signal && signal != "#")
            lines[signal].push_back(line);
    }
    return lines;
}

class Golden : public ::testing::TestWithParam<int> {};

TEST_P(Golden, EveryStageBitForBit)
{
    const std::string recorded = recordedFingerprint();
    if (currentVectorOpsLevel() != kVectorOpsGeneric && !recorded.empty() &&
        recorded != fingerprintLine())
        GTEST_SKIP() << "golden values made on a processor with other estimate instructions ("
                     << recorded << ", here " << fingerprintLine() << ")";
    const Signal& s = allSignals()[static_cast<size_t>(GetParam())];
    const std::vector<std::string> expected = expectedLines()[s.name];
    ASSERT_FALSE(expected.empty()) << "no golden values for " << s.name << " at level "
                                   << currentVectorOpsLevel();
    const std::vector<Stream> streams = dump(s);
    ASSERT_EQ(streams.size(), expected.size());
    for (size_t i = 0; i < streams.size(); ++i)
        EXPECT_EQ(checksumLine(s.name, streams[i]), expected[i]);
}

INSTANTIATE_TEST_SUITE_P(Signals, Golden,
                         ::testing::Range(0, static_cast<int>(allSignals().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return allSignals()[static_cast<size_t>(info.param)].name;
                         });

TEST(GoldenChecksum, IsFnv1aOverTheBytes)
{
    // FNV-1a of the bytes "a\0\0\0" and of nothing.
    EXPECT_EQ(checksum({}), 0xcbf29ce484222325ull);
    EXPECT_EQ(checksum({0x61u}), 0xac804b820e4fe984ull);
}

} // namespace
} // namespace varnel::golden
