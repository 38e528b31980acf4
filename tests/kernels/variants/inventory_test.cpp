// The symbols the variant objects define, against the registry written from
// the member tables: a member missing from its set fails, and so does one
// that a set should not have. Aliases are no symbols of their own; they
// must reach the function they name.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/kernels/variants/registry.h"

namespace varianttest {
namespace {

// Global names (without argument lists) the objects define under
// SimdKernels, outside anonymous namespaces, with their counts.
std::map<std::string, int> definedNames(const std::vector<std::string>& objects) {
    std::map<std::string, int> names;
    std::string command = "nm -C --defined-only";
    for (const std::string& object : objects) {
        command += " '" + object + "'";
    }
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run nm";
        return names;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') {
            s.pop_back();
        }
        // "<address> <type> <name>"
        const size_t t = s.find(' ');
        if (t == std::string::npos || t + 2 >= s.size()) {
            continue;
        }
        const char type = s[t + 1];
        std::string name = s.substr(t + 3);
        if (std::string("TDRBVW").find(type) == std::string::npos) {
            continue; // local symbols
        }
        if (name.rfind("SimdKernels::", 0) != 0 || name.find("(anonymous namespace)") != std::string::npos) {
            continue;
        }
        const size_t paren = name.find('(');
        if (paren != std::string::npos) {
            name = name.substr(0, paren);
        }
        ++names[name];
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return names;
}

std::vector<std::string> variantObjects() {
    std::vector<std::string> objects;
    std::stringstream all(VARIANT_OBJECTS);
    std::string path;
    while (std::getline(all, path, ':')) {
        if (!path.empty()) {
            objects.push_back(path);
        }
    }
    return objects;
}

TEST(VariantInventory, ObjectsDefineExactlyTheRegisteredMembers) {
    std::set<std::string> defined;
    for (const auto& [name, count] : definedNames(variantObjects())) {
        EXPECT_EQ(count, 1) << name << " is defined more than once";
        defined.insert(name);
    }
    ASSERT_FALSE(defined.empty());
    std::set<std::string> expected(variantData().begin(), variantData().end());
    for (const Member& m : variantMembers()) {
        expected.insert(m.qualifiedName());
    }
    for (const std::string& name : expected) {
        EXPECT_EQ(defined.count(name), 1u) << name << " is missing from the variant objects";
    }
    for (const std::string& name : defined) {
        EXPECT_EQ(expected.count(name), 1u) << name << " is defined but no member table lists it";
    }
}

TEST(VariantInventory, AliasesAreTheirTargets) {
    for (const Alias& a : variantAliases()) {
        bool found = false;
        for (const Member& m : variantMembers()) {
            if (m.qualifiedName() == a.target) {
                found = true;
                EXPECT_EQ(a.address, m.address) << a.name << " is not " << a.target;
            }
        }
        EXPECT_TRUE(found) << a.target << " (target of " << a.name << ") is no registered member";
    }
}

} // namespace
} // namespace varianttest
