// Every member with a row of the element-wise harness, swept over lengths,
// placements and the row's cases; and the registry's completeness.

#include <gtest/gtest.h>

#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/registry.h"

namespace varianttest {
namespace {

// Only members whose family has a row are swept here; families without one must still appear in
// coveredFamilies.
std::vector<Member> membersWithRows() {
    std::vector<Member> out;
    for (const Member& m : variantMembers()) {
        if (rowFor(m.family) != nullptr) {
            out.push_back(m);
        }
    }
    return out;
}

class VariantRow : public ::testing::TestWithParam<Member> {};

// ASSERT_NE stops the test if no row is found for the family; otherwise row->run sweeps the
// member.
TEST_P(VariantRow, Sweep) {
    const Row* row = rowFor(GetParam().family);
    ASSERT_NE(row, nullptr);
    row->run(GetParam());
}

// Test names come from Member::label(), and gtest requires them to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Members, VariantRow, ::testing::ValuesIn(membersWithRows()),
                         [](const ::testing::TestParamInfo<Member>& info) { return info.param.label(); });

// Each member's family must be counted once in coveredFamilies, whether through a row or through
// another test.
TEST(VariantRegistry, EveryFamilyIsCovered) {
    for (const Member& m : variantMembers()) {
        EXPECT_EQ(coveredFamilies().count(m.family), 1u) << m.qualifiedName() << " is tested nowhere";
    }
}

TEST(VariantRegistry, NoMemberListedTwice) {
    std::set<std::string> seen;
    for (const Member& m : variantMembers()) {
        // insert's second is false for a repeated qualified name, and that name is printed with
        // the failure.
        EXPECT_TRUE(seen.insert(m.qualifiedName()).second) << m.qualifiedName();
    }
}

} // namespace
} // namespace varianttest
