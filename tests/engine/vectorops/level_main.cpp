// A GoogleTest main that first puts the vector operations on one level:
//   <binary> --level=N [gtest options]
// N is 6, 5, 4, 3 or 0; the process starts on the best level and
// initVectorOps(N) lowers it. A level this processor lacks fails the run.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/vectorops/VectorOps.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    int level = -1;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--level=", 8) == 0)
            level = std::atoi(argv[i] + 8);
    if (level < 0) {
        std::fprintf(stderr, "usage: %s --level=N [gtest options]\n", argv[0]);
        return 2;
    }
    varnel::initVectorOps(level);
    if (varnel::currentVectorOpsLevel() != level) {
        std::fprintf(stderr, "vector operations level %d is not available (level %d)\n", level,
                     varnel::currentVectorOpsLevel());
        return 1;
    }
    std::printf("vector operations level %d\n", level);
    return RUN_ALL_TESTS();
}
