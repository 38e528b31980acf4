#include "tests/kernels/variants/registry.h"

#include "kernels/variants/variants.h"

namespace varianttest {

namespace {

#define VT_MEMBER(family, Set)                                                                                         \
    Member { #family, #Set, erase(&SimdKernels::Set::family) }
#define VT_EVERY_SET(family) VT_MEMBER(family, Avx), VT_MEMBER(family, Sse41), VT_MEMBER(family, Sse3)
#define VT_SSE_SETS(family) VT_MEMBER(family, Sse41), VT_MEMBER(family, Sse3)

std::set<std::string>& coverage() {
    static std::set<std::string> families;
    return families;
}

} // namespace

std::string Member::qualifiedName() const {
    return set.empty() ? "SimdKernels::" + family : "SimdKernels::" + set + "::" + family;
}

std::string Member::label() const { return set.empty() ? family : family + "_" + set; }

const std::vector<Member>& variantMembers() {
    static const std::vector<Member> members = {
        // Level dispatch: the stubs, the three-operand entries and the
        // fourth copy's members that only the tables reach.
        Member{"addComplexF32ByLevel", "", erase(&SimdKernels::addComplexF32ByLevel)},
        Member{"subComplexF32ByLevel", "", erase(&SimdKernels::subComplexF32ByLevel)},
        Member{"magnitudeByLevel", "", erase(&SimdKernels::magnitudeByLevel)},
        Member{"phaseByLevel", "", erase(&SimdKernels::phaseByLevel)},
        VT_MEMBER(add3, Sse3),
        VT_MEMBER(sub3, Sse3),
        VT_MEMBER(addComplex3, Sse3),
        VT_MEMBER(subComplex3, Sse3),
        VT_MEMBER(add3Unchecked, Sse3),
        VT_MEMBER(sub3Unchecked, Sse3),
        VT_MEMBER(add3, Avx),
        VT_MEMBER(sub3, Avx),
        VT_MEMBER(addComplex3, Avx),
        VT_MEMBER(subComplex3, Avx),
        VT_MEMBER(magnitude, Sse3Lea),
        VT_MEMBER(phase, Sse3Lea),
        VT_MEMBER(sub3, Sse3Lea),
        VT_MEMBER(subComplex3, Sse3Lea),
        // Integer fills: Avx only.
        VT_MEMBER(fillI32, Avx),
        VT_MEMBER(fillI16, Avx),
        VT_MEMBER(fillU8, Avx),
        // Level clamps: the float clamps have no Avx member.
        VT_EVERY_SET(clampI16),
        VT_SSE_SETS(clamp),
        VT_SSE_SETS(clampInPlace),
        VT_EVERY_SET(clampF64),
        VT_EVERY_SET(clampF64InPlace),
        VT_EVERY_SET(clampBelowI32),
        VT_EVERY_SET(clampBelowI32InPlace),
        // Complex magnitude clamps.
        VT_EVERY_SET(clampMagnitudeComplexI16),
        VT_EVERY_SET(clampMagnitudeComplexF64),
        // Thresholds to a value.
        VT_EVERY_SET(thresholdBelowF64),
        VT_EVERY_SET(thresholdAboveF64),
        VT_EVERY_SET(thresholdBelowF64InPlace),
        VT_EVERY_SET(thresholdAboveF64InPlace),
        VT_EVERY_SET(thresholdBelowI16),
        VT_EVERY_SET(thresholdAboveI16),
        VT_EVERY_SET(thresholdBelowComplexI16),
        VT_EVERY_SET(thresholdAboveComplexI16),
        VT_EVERY_SET(thresholdBelowComplexF64),
        VT_EVERY_SET(thresholdAboveComplexF64),
        VT_EVERY_SET(thresholdBelowComplexF64InPlace),
        VT_EVERY_SET(thresholdAboveComplexF64InPlace),
        // Two-sided thresholds.
        VT_EVERY_SET(thresholdBelowAboveInPlace),
        VT_EVERY_SET(thresholdBelowAbove),
        VT_EVERY_SET(thresholdBelowAboveF64InPlace),
        VT_EVERY_SET(thresholdBelowAboveF64),
        VT_EVERY_SET(thresholdBelowAboveI16InPlace),
        VT_EVERY_SET(thresholdBelowAboveI16),
        // Complex float thresholds and magnitude clamps.
        VT_EVERY_SET(thresholdBelowComplexF32),
        VT_EVERY_SET(thresholdAboveComplexF32),
        VT_EVERY_SET(clampMagnitudeComplexF32InPlace),
        VT_EVERY_SET(clampMagnitudeComplexF32),
        // Integer and absolute-value thresholds: the float and double
        // absolute-value limits have no Avx member.
        VT_EVERY_SET(clampAboveI32InPlace),
        VT_EVERY_SET(clampAboveI32),
        VT_EVERY_SET(thresholdBelowAboveI32InPlace),
        VT_EVERY_SET(thresholdBelowAboveI32),
        VT_EVERY_SET(thresholdBelowAbs),
        VT_EVERY_SET(thresholdBelowAbsF64),
        VT_EVERY_SET(thresholdBelowAbsI16),
        VT_EVERY_SET(thresholdBelowAbsI32),
        VT_SSE_SETS(thresholdAboveAbs),
        VT_SSE_SETS(thresholdAboveAbsF64),
        VT_EVERY_SET(thresholdAboveAbsI16),
        VT_EVERY_SET(thresholdAboveAbsI32),
    };
    return members;
}

std::vector<Member> membersOf(const std::string& family) {
    std::vector<Member> out;
    for (const Member& m : variantMembers()) {
        if (m.family == family) {
            out.push_back(m);
        }
    }
    return out;
}

const std::vector<Alias>& variantAliases() {
    static const std::vector<Alias> aliases = {
        {"SimdKernels::addComplexF32Sse", "SimdKernels::Sse3::addComplex3", erase(&SimdKernels::addComplexF32Sse)},
        {"SimdKernels::addComplexF32Avx", "SimdKernels::Avx::addComplex3", erase(&SimdKernels::addComplexF32Avx)},
        {"SimdKernels::subComplexF32Sse", "SimdKernels::Sse3::subComplex3", erase(&SimdKernels::subComplexF32Sse)},
        {"SimdKernels::subComplexF32Alt", "SimdKernels::Sse3Lea::subComplex3", erase(&SimdKernels::subComplexF32Alt)},
        {"SimdKernels::subComplexF32Avx", "SimdKernels::Avx::subComplex3", erase(&SimdKernels::subComplexF32Avx)},
        {"SimdKernels::magnitudeAlt", "SimdKernels::Sse3Lea::magnitude", erase(&SimdKernels::magnitudeAlt)},
        {"SimdKernels::phaseAlt", "SimdKernels::Sse3Lea::phase", erase(&SimdKernels::phaseAlt)},
    };
    return aliases;
}

const std::vector<std::string>& variantData() {
    static const std::vector<std::string> data = {
        "SimdKernels::kernelLevelIndex", "SimdKernels::addComplex3Entries", "SimdKernels::subComplex3Entries",
        "SimdKernels::magnitudeEntries", "SimdKernels::phaseEntries",
    };
    return data;
}

bool coverFamilies(std::initializer_list<const char*> families) {
    for (const char* f : families) {
        coverage().insert(f);
    }
    return true;
}

const std::set<std::string>& coveredFamilies() { return coverage(); }

} // namespace varianttest
