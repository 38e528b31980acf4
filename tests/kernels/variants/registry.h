#pragma once

// Every member of the variant families, written out by hand from their
// member tables (not taken from the headers): a family missing from a set
// is missing here too, so the symbol inventory fails on a member that
// should not exist as much as on one that is missing. Each test file
// states the families it covers; a registered family nobody covers fails.

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace varianttest {

using VoidFn = void (*)();

template <class F> VoidFn erase(F* f) { return reinterpret_cast<VoidFn>(f); }

struct Member {
    std::string family; // "clampI16"
    std::string set;    // "Avx", "Sse41", "Sse3", "Sse3Lea"; "" for a set-independent routine
    VoidFn address;

    // "SimdKernels::Avx::clampI16"
    std::string qualifiedName() const;
    // "clampI16_Avx", for test names
    std::string label() const;
    template <class Fn> Fn as() const { return reinterpret_cast<Fn>(address); }
};

// Test parameters print as their names.
inline void PrintTo(const Member& m, std::ostream* os) { *os << m.qualifiedName(); }

// A second name of a member: the same function, no symbol of its own.
struct Alias {
    std::string name;   // "SimdKernels::addComplexF32Sse"
    std::string target; // "SimdKernels::Sse3::addComplex3"
    VoidFn address;
};

// Every variant member, in the order of the families' member tables.
const std::vector<Member>& variantMembers();
// The members of one family, or of several in the order given.
std::vector<Member> membersOf(const std::string& family);
std::vector<Member> membersOf(std::initializer_list<const char*> families);
const std::vector<Alias>& variantAliases();
// Data the variant objects define (tables, the level index, the slot mask
// and its probe), qualified.
const std::vector<std::string>& variantData();

// Families a test file covers; see coveredFamilies().
bool coverFamilies(std::initializer_list<const char*> families);
const std::set<std::string>& coveredFamilies();

} // namespace varianttest
