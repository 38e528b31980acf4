#include "tests/kernels/variants/registry.h"

#include "kernels/variants/variants.h"

namespace varianttest {

namespace {

#define VT_MEMBER(family, Set) Member{#family, #Set, erase(&SimdKernels::Set::family)}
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
        // Level clamps: the float clamps have no Avx member.
        VT_EVERY_SET(clampI16),
        VT_SSE_SETS(clamp),
        VT_SSE_SETS(clampInPlace),
        VT_EVERY_SET(clampF64),
        VT_EVERY_SET(clampF64InPlace),
        VT_EVERY_SET(clampBelowI32),
        VT_EVERY_SET(clampBelowI32InPlace),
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
    static const std::vector<Alias> aliases = {};
    return aliases;
}

const std::vector<std::string>& variantData() {
    static const std::vector<std::string> data = {};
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
