// These tests are about the portable level, but the process starts on the
// best level the processor has: every test runs on the portable table.

#include <gtest/gtest.h>

#include "engine/vectorops/VectorOps.h"

namespace varnel {
namespace {

class PortableLevel : public ::testing::Environment {
public:
    void SetUp() override { initVectorOps(kVectorOpsGeneric); }
};

::testing::Environment* const portableLevel = ::testing::AddGlobalTestEnvironment(new PortableLevel);

} // namespace
} // namespace varnel
