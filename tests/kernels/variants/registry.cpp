/*
 * Holds the tables the variant tests run from: each kernel member named by family and instruction
 * set, aliases that give a member a second name, the names of data symbols, and a set of families
 * marked as covered. The macros stringize the family and the set, so each entry carries its own
 * names next to the function pointer passed through erase. Each table is a function-local static,
 * built on its first call, so rows that register while other files initialize still find it built.
 * membersOf filters variantMembers by family name and keeps table order. coverFamilies fills the
 * covered set and coveredFamilies reads it back.
 */
#include "tests/kernels/variants/registry.h"

#include "kernels/variants/variants.h"

namespace varianttest {

namespace {

// Stringizes both arguments, so VT_MEMBER(normL1, Sse3) becomes Member{"normL1", "Sse3",
// erase(&SimdKernels::Sse3::normL1)}. Because the address must exist, a misspelt family or set
// fails to compile rather than at run time.
#define VT_MEMBER(family, Set)                                                                                         \
    Member { #family, #Set, erase(&SimdKernels::Set::family) }
// Expands to three entries in the order Avx, Sse41, Sse3, and membersOf returns them in that same
// order.
#define VT_EVERY_SET(family) VT_MEMBER(family, Avx), VT_MEMBER(family, Sse41), VT_MEMBER(family, Sse3)
// Expands to the two SSE entries only, Sse41 then Sse3.
#define VT_SSE_SETS(family) VT_MEMBER(family, Sse41), VT_MEMBER(family, Sse3)
// Both names gain the "SimdKernels::" prefix through string-literal concatenation, and the pointer
// comes from the alias name, not the target. For example, VT_ALIAS(dispatchPhase, phaseByLevel)
// yields {"SimdKernels::dispatchPhase", "SimdKernels::phaseByLevel",
// erase(&SimdKernels::dispatchPhase)}.
#define VT_ALIAS(name, target)                                                                                         \
    Alias { "SimdKernels::" #name, "SimdKernels::" #target, erase(&SimdKernels::name) }
// Gives six aliases per set. Set is substituted before VT_ALIAS stringizes, so for Sse3 the first
// entry reads "SimdKernels::Sse3::magnitudeComplexDouble" with target
// "SimdKernels::Sse3::magnitudeComplexF64".
#define VT_MAGNITUDE_SET_NAMES(Set)                                                                                    \
    VT_ALIAS(Set::magnitudeComplexDouble, Set::magnitudeComplexF64),                                                   \
        VT_ALIAS(Set::magnitudeSplitDouble, Set::magnitudeSplitF64),                                                   \
        VT_ALIAS(Set::magnitudeComplexInt16, Set::magnitudeComplexI16ToF32),                                           \
        VT_ALIAS(Set::magnitudeComplexInt32Scaled, Set::magnitudeComplexI32Scaled),                                    \
        VT_ALIAS(Set::magnitudeComplexInt16Scaled, Set::magnitudeComplexI16Scaled),                                    \
        VT_ALIAS(Set::magnitudeSplitInt16Scaled, Set::magnitudeSplitI16Scaled)
// Both alias and target sit inside Sse3, so VT_SSE3_ALIAS(absDouble, absF64) names
// SimdKernels::Sse3::absDouble and SimdKernels::Sse3::absF64.
#define VT_SSE3_ALIAS(name, member) VT_ALIAS(Sse3::name, Sse3::member)

// A local static, so the set exists before any namespace-scope coverFamilies call made while
// another file initializes reaches it. A namespace-scope set could still be unconstructed at that
// point.
std::set<std::string>& coverage() {
    static std::set<std::string> families;
    return families;
}

} // namespace

// A member with an empty set is top level and reads "SimdKernels::phaseByLevel". Any other member
// puts its set in between, as in "SimdKernels::Sse3::add3".
std::string Member::qualifiedName() const {
    return set.empty() ? "SimdKernels::" + family : "SimdKernels::" + set + "::" + family;
}

// Uses the same two names joined by an underscore, as in "add3_Sse3", or the family alone when the
// set is empty, so the result never contains colons.
std::string Member::label() const { return set.empty() ? family : family + "_" + set; }

const std::vector<Member>& variantMembers() {
    // Built once on the first call and never changed afterwards. Entries keep this order in every
    // lookup, and the level-dispatch entries here carry an empty set string.
    static const std::vector<Member> members = {
        // Level dispatch: the stubs, the three-operand entries and the
        // Sse3Lea members that only the tables reach.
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
        // Extrema in every set; deviations, sums and complex sums without
        // an Avx member; dot products in Sse3 only.
        VT_EVERY_SET(maxDouble),
        VT_EVERY_SET(minDouble),
        VT_EVERY_SET(maxInt16),
        VT_EVERY_SET(minInt16),
        VT_SSE_SETS(stdDevDouble),
        VT_SSE_SETS(stdDevInt16Scaled),
        VT_SSE_SETS(sumDouble),
        VT_SSE_SETS(sumInt16),
        VT_SSE_SETS(sumComplexInt16),
        VT_SSE_SETS(scaleToInt32),
        VT_SSE_SETS(scaleComplexToInt32),
        VT_SSE_SETS(sumComplexFloat),
        VT_SSE_SETS(sumComplexFloatBlocked),
        VT_SSE_SETS(sumComplexDouble),
        VT_MEMBER(dotFloatToDouble, Sse3),
        VT_MEMBER(dotRealComplexFloatToDouble, Sse3),
        VT_MEMBER(dotComplexFloatToDouble, Sse3),
        VT_MEMBER(dotRealComplexFloat, Sse3),
        VT_MEMBER(dotComplexFloat, Sse3),
        VT_MEMBER(dotDouble, Sse3),
        VT_MEMBER(dotRealComplexDouble, Sse3),
        VT_MEMBER(dotComplexDouble, Sse3),
        VT_MEMBER(dotInt32Scaled, Sse3),
        VT_MEMBER(dotRealComplexInt32Scaled, Sse3),
        VT_MEMBER(dotComplexInt32Scaled, Sse3),
        VT_MEMBER(dotInt16Int32Scaled, Sse3),
        VT_MEMBER(dotInt16ToInt64, Sse3),
        VT_MEMBER(dotRealComplexInt16ToInt64, Sse3),
        VT_MEMBER(dotComplexInt16ToInt64, Sse3),
        VT_MEMBER(dotInt16ToInt64Unaligned, Sse3),
        // Divisions: Sse41 and Sse3 only (divInt16Scaled and
        // divByConstUint8Scaled are different code per set).
        VT_SSE_SETS(divConstByVector),
        VT_SSE_SETS(divDouble),
        VT_SSE_SETS(divComplex),
        VT_SSE_SETS(divComplexLanes),
        VT_SSE_SETS(divComplexDouble),
        VT_SSE_SETS(divInt16Scaled),
        VT_SSE_SETS(divInt32Scaled),
        VT_SSE_SETS(divUint8Scaled),
        VT_SSE_SETS(divInt32ByInt16Scaled),
        VT_SSE_SETS(divComplexInt16Scaled),
        VT_SSE_SETS(divByConstComplexInt16Scaled),
        VT_SSE_SETS(divByConstInt16Scaled),
        VT_SSE_SETS(divByConstUint8Scaled),
        VT_SSE_SETS(divConstByVectorUint16),
        // Square roots: Sse41 and Sse3 only (sqrtComplex is different code
        // per set).
        VT_SSE_SETS(sqrtDouble),
        VT_SSE_SETS(sqrtComplex),
        VT_SSE_SETS(sqrtComplexDouble),
        VT_SSE_SETS(sqrtInt16Scaled),
        VT_SSE_SETS(sqrtUint16Scaled),
        VT_SSE_SETS(tableLookupUint8),
        VT_SSE_SETS(sqrtInt32ToInt16Scaled),
        VT_SSE_SETS(sqrtInt64ToInt16Scaled),
        VT_SSE_SETS(sqrtComplexInt16),
        VT_SSE_SETS(sqrtComplexInt16Scaled),
        VT_SSE_SETS(sqrtComplexInt16ScaledQuotient),
        // Element-wise minimum and split phase: Avx and Sse41.
        VT_MEMBER(minElementwise, Avx),
        VT_MEMBER(minElementwise, Sse41),
        VT_MEMBER(phaseSplit, Avx),
        VT_MEMBER(phaseSplit, Sse41),
        // Absolute values and magnitudes: Sse41.
        VT_MEMBER(absF64, Sse41),
        VT_MEMBER(absI16, Sse41),
        VT_MEMBER(absI32, Sse41),
        VT_MEMBER(magnitudeSplit, Sse41),
        VT_MEMBER(magnitudeComplexF64, Sse41),
        VT_MEMBER(magnitudeSplitF64, Sse41),
        VT_MEMBER(magnitudeComplexI16ToF32, Sse41),
        VT_MEMBER(magnitudeComplexI32Scaled, Sse41),
        // Extrema of int16 blocks and doubles: Sse41.
        VT_MEMBER(minBlockI16, Sse41),
        VT_MEMBER(maxBlockI16, Sse41),
        VT_MEMBER(findFirstI16, Sse41),
        VT_MEMBER(minIndexF64, Sse41),
        VT_MEMBER(maxIndexF64, Sse41),
        // The out-of-place float logarithm: Sse41.
        VT_MEMBER(lnF32Kernel, Sse41),
        // Scaled int16 magnitudes, complex product.
        VT_EVERY_SET(magnitudeComplexI16Scaled),
        VT_EVERY_SET(magnitudeSplitI16Scaled),
        VT_EVERY_SET(mulComplexF32),
        // Norms of int16 and float vectors.
        VT_EVERY_SET(normInfI16),
        VT_EVERY_SET(normL1I16),
        VT_EVERY_SET(normL2SquaredI16),
        VT_EVERY_SET(normDiffInfI16),
        VT_EVERY_SET(normDiffL1I16),
        VT_EVERY_SET(normDiffL2SquaredI16),
        VT_EVERY_SET(normInf),
        VT_EVERY_SET(normL1),
        // Logarithm variants.
        VT_EVERY_SET(lnF64),
        VT_EVERY_SET(lnF64ToF32),
        VT_EVERY_SET(scaleFactorMultiplier),
        VT_EVERY_SET(lnI32Scaled),
        VT_EVERY_SET(lnI32ScaledInPlace),
        VT_EVERY_SET(lnI32ToI16Scaled),
        VT_EVERY_SET(lnI16Scaled),
        VT_EVERY_SET(lnI16ScaledInPlace),
        // Norm variants: float differences, doubles and their differences.
        VT_EVERY_SET(normDiffInf),
        VT_EVERY_SET(normDiffL1),
        VT_EVERY_SET(normDiffL2Squared),
        VT_EVERY_SET(normInfF64),
        VT_EVERY_SET(normL1F64),
        VT_EVERY_SET(normL2SquaredF64),
        VT_EVERY_SET(normDiffInfF64),
        VT_EVERY_SET(normDiffL1F64),
        VT_EVERY_SET(normDiffL2SquaredF64),
        // The Sse3 members of the element-wise minimum, the absolute values,
        // the block extrema and the out-of-place float logarithm, and the
        // magnitude and split-phase members of Sse3 and Sse3Lea.
        VT_MEMBER(minElementwise, Sse3),
        VT_MEMBER(absF64, Sse3),
        VT_MEMBER(absI16, Sse3),
        VT_MEMBER(absI32, Sse3),
        VT_MEMBER(magnitudeSplit, Sse3),
        VT_MEMBER(magnitudeComplexF64, Sse3),
        VT_MEMBER(magnitudeSplitF64, Sse3),
        VT_MEMBER(magnitudeComplexI16ToF32, Sse3),
        VT_MEMBER(magnitudeComplexI32Scaled, Sse3),
        VT_MEMBER(phaseSplit, Sse3),
        VT_MEMBER(magnitudeSplit, Sse3Lea),
        VT_MEMBER(magnitudeComplexF64, Sse3Lea),
        VT_MEMBER(magnitudeSplitF64, Sse3Lea),
        VT_MEMBER(magnitudeComplexI16ToF32, Sse3Lea),
        VT_MEMBER(magnitudeComplexI32Scaled, Sse3Lea),
        VT_MEMBER(magnitudeComplexI16Scaled, Sse3Lea),
        VT_MEMBER(magnitudeSplitI16Scaled, Sse3Lea),
        VT_MEMBER(phaseSplit, Sse3Lea),
        VT_MEMBER(minBlockI16, Sse3),
        VT_MEMBER(maxBlockI16, Sse3),
        VT_MEMBER(findFirstI16, Sse3),
        VT_MEMBER(minIndexF64, Sse3),
        VT_MEMBER(maxIndexF64, Sse3),
        VT_MEMBER(lnF32Kernel, Sse3),
        // The double logarithm under Sse3's own names, on its own table.
        VT_MEMBER(lnDouble, Sse3),
        VT_MEMBER(lnDoubleToFloat, Sse3),
    };
    // Returns a reference to the single static table, so every caller shares one copy rather than
    // rebuilding it.
    return members;
}

// Scans every member linearly and matches on the family string exactly. An unknown family gives an
// empty vector, while "normL1" gives its Avx, Sse41 and Sse3 members in that order.
std::vector<Member> membersOf(const std::string& family) {
    std::vector<Member> out;
    for (const Member& m : variantMembers()) {
        if (m.family == family) {
            out.push_back(m);
        }
    }
    return out;
}

// Concatenates each family's members in the order the families are given. A family listed twice
// appears twice, and an unknown one adds nothing.
std::vector<Member> membersOf(std::initializer_list<const char*> families) {
    std::vector<Member> out;
    for (const char* f : families) {
        const std::vector<Member> m = membersOf(f);
        out.insert(out.end(), m.begin(), m.end());
    }
    return out;
}

const std::vector<Alias>& variantAliases() {
    // Each alias records its own qualified name, the qualified name of the member it refers to,
    // and its own pointer. That lets the name and the pointer be compared against the member
    // table.
    static const std::vector<Alias> aliases = {
        {"SimdKernels::addComplexF32Sse", "SimdKernels::Sse3::addComplex3", erase(&SimdKernels::addComplexF32Sse)},
        {"SimdKernels::addComplexF32Avx", "SimdKernels::Avx::addComplex3", erase(&SimdKernels::addComplexF32Avx)},
        {"SimdKernels::subComplexF32Sse", "SimdKernels::Sse3::subComplex3", erase(&SimdKernels::subComplexF32Sse)},
        {"SimdKernels::subComplexF32Alt", "SimdKernels::Sse3Lea::subComplex3", erase(&SimdKernels::subComplexF32Alt)},
        {"SimdKernels::subComplexF32Avx", "SimdKernels::Avx::subComplex3", erase(&SimdKernels::subComplexF32Avx)},
        {"SimdKernels::magnitudeAlt", "SimdKernels::Sse3Lea::magnitude", erase(&SimdKernels::magnitudeAlt)},
        {"SimdKernels::phaseAlt", "SimdKernels::Sse3Lea::phase", erase(&SimdKernels::phaseAlt)},
        // The dispatchers and the magnitude kernels under their other names.
        VT_ALIAS(dispatchAddComplex3, addComplexF32ByLevel),
        VT_ALIAS(dispatchSubComplex3, subComplexF32ByLevel),
        VT_ALIAS(dispatchMagnitude, magnitudeByLevel),
        VT_ALIAS(dispatchPhase, phaseByLevel),
        VT_MAGNITUDE_SET_NAMES(Sse3),
        VT_MAGNITUDE_SET_NAMES(Sse3Lea),
        // Further names of Sse3 members.
        VT_SSE3_ALIAS(absDouble, absF64),
        VT_SSE3_ALIAS(absInt16, absI16),
        VT_SSE3_ALIAS(absInt32, absI32),
        VT_SSE3_ALIAS(mulComplex, mulComplexF32),
        VT_SSE3_ALIAS(minBlockInt16, minBlockI16),
        VT_SSE3_ALIAS(maxBlockInt16, maxBlockI16),
        VT_SSE3_ALIAS(findInt16, findFirstI16),
        VT_SSE3_ALIAS(minIndexDouble, minIndexF64),
        VT_SSE3_ALIAS(maxIndexDouble, maxIndexF64),
        VT_SSE3_ALIAS(normInfDouble, normInfF64),
        VT_SSE3_ALIAS(normL1Double, normL1F64),
        VT_SSE3_ALIAS(normL2SquaredDouble, normL2SquaredF64),
        VT_SSE3_ALIAS(normDiffInfDouble, normDiffInfF64),
        VT_SSE3_ALIAS(normDiffL1Double, normDiffL1F64),
        VT_SSE3_ALIAS(normDiffL2SquaredDouble, normDiffL2SquaredF64),
        VT_SSE3_ALIAS(normInfInt16, normInfI16),
        VT_SSE3_ALIAS(normL1Int16, normL1I16),
        VT_SSE3_ALIAS(normL2SquaredInt16, normL2SquaredI16),
        VT_SSE3_ALIAS(normDiffInfInt16, normDiffInfI16),
        VT_SSE3_ALIAS(normDiffL1Int16, normDiffL1I16),
        VT_SSE3_ALIAS(normDiffL2SquaredInt16, normDiffL2SquaredI16),
        VT_SSE3_ALIAS(lnOutOfPlace, lnF32Kernel),
        VT_SSE3_ALIAS(lnInt32Scaled, lnI32Scaled),
        VT_SSE3_ALIAS(lnInt32ScaledInPlace, lnI32ScaledInPlace),
        VT_SSE3_ALIAS(lnInt32ToInt16Scaled, lnI32ToI16Scaled),
        VT_SSE3_ALIAS(lnInt16Scaled, lnI16Scaled),
        VT_SSE3_ALIAS(lnInt16ScaledInPlace, lnI16ScaledInPlace),
    };
    return aliases;
}

const std::vector<std::string>& variantData() {
    // Holds names only and takes no address, so unlike members and aliases a misspelt entry here
    // is not caught at compile time.
    static const std::vector<std::string> data = {
        "SimdKernels::kernelLevelIndex", "SimdKernels::addComplex3Entries", "SimdKernels::subComplex3Entries",
        "SimdKernels::magnitudeEntries", "SimdKernels::phaseEntries",
        // The double logarithm's table, one copy per set, and Sse3's second
        // table of the same rows.
        "SimdKernels::Avx::LnReciprocalTable", "SimdKernels::Sse41::LnReciprocalTable",
        "SimdKernels::Sse3::LnReciprocalTable", "SimdKernels::Sse3::LnDoubleTable",
        "SimdKernels::kernelLevelSlotsRunnable", "SimdKernels::probeLevelSlotsRunnable",
    };
    return data;
}

// Returns true in every case so the call can initialize a namespace-scope bool. Names already
// present are ignored by the set.
bool coverFamilies(std::initializer_list<const char*> families) {
    for (const char* f : families) {
        coverage().insert(f);
    }
    return true;
}

// A read-only view of the families recorded so far. A caller running during static initialization
// sees only what files initialized before it have added.
const std::set<std::string>& coveredFamilies() { return coverage(); }

} // namespace varianttest
