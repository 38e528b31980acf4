// Prints the golden checksums of the engine at one vector operations level,
// the contents of golden_level_<N>.txt:
//   make_golden --level=N           one checksum line per signal and stream
//   make_golden --level=N --values  every word, for diffing two builds
// The process starts on the best level; initVectorOps(N) lowers it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/vectorops/VectorOps.h"
#include "tests/engine/golden/GoldenDump.h"

int main(int argc, char** argv)
{
    int level = -1;
    bool values = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--level=", 8) == 0)
            level = std::atoi(argv[i] + 8);
        else if (std::strcmp(argv[i], "--values") == 0)
            values = true;
    }
    if (level < 0) {
        std::fprintf(stderr, "usage: %s --level=N [--values]\n", argv[0]);
        return 2;
    }
    varnel::initVectorOps(level);
    if (varnel::currentVectorOpsLevel() != level) {
        std::fprintf(stderr, "vector operations level %d is not available\n", level);
        return 1;
    }
    if (!values)
        std::printf("%s\n", varnel::golden::fingerprintLine().c_str());
    for (const varnel::golden::Signal& s : varnel::golden::signals()) {
        for (const varnel::golden::Stream& stream : varnel::golden::dump(s)) {
            if (!values) {
                std::printf("%s\n", varnel::golden::checksumLine(s.name, stream).c_str());
                continue;
            }
            for (size_t i = 0; i < stream.words.size(); ++i) {
                float f;
                std::memcpy(&f, &stream.words[i], sizeof f);
                std::printf("%s %s %zu %08x %.9g\n", s.name.c_str(), stream.name.c_str(), i,
                            stream.words[i], f);
            }
        }
    }
    return 0;
}
