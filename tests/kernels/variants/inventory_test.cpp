// The symbols the variant objects define, against the registry written from
// the member tables: a member missing from its set fails, and so does one
// that a set should not have. Aliases are no symbols of their own; they
// must reach the function they name. The double logarithms' relocations
// name the table each reads.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/kernels/variants/registry.h"

namespace varianttest {
namespace {

// The lines a tool prints for the objects, one call over all of them.
std::vector<std::string> toolLines(const std::string& tool, const std::vector<std::string>& objects) {
    std::vector<std::string> lines;
    std::string command = tool;
    for (const std::string& object : objects) {
        command += " '" + object + "'";
    }
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << tool;
        return lines;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') {
            s.pop_back();
        }
        lines.push_back(s);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return lines;
}

// Global names (without argument lists) the objects define under
// SimdKernels, outside anonymous namespaces, with their counts.
std::map<std::string, int> definedNames(const std::vector<std::string>& objects) {
    std::map<std::string, int> names;
    for (const std::string& s : toolLines("nm -C --defined-only", objects)) {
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
    return names;
}

// The symbols each function's relocations name (demangled, without the
// addend), by the function's name without its argument list.
std::map<std::string, std::set<std::string>> referencedNames(const std::vector<std::string>& objects) {
    std::map<std::string, std::set<std::string>> refs;
    std::string function;
    for (const std::string& s : toolLines("objdump -dr -C --no-show-raw-insn", objects)) {
        // "<address> <name(arguments)>:" opens a function; relocations read
        // "<offset>: R_X86_64_<type>\t<symbol>[+-addend]".
        if (!s.empty() && s.back() == ':' && s.find(" <") != std::string::npos) {
            const size_t from = s.find(" <") + 2;
            function = s.substr(from, s.find('(', from) - from);
            continue;
        }
        const size_t type = s.find("R_X86_64_");
        const size_t tab = s.find('\t', type);
        if (type == std::string::npos || tab == std::string::npos) {
            continue;
        }
        std::string symbol = s.substr(tab + 1);
        const size_t addend = symbol.find_last_of("+-");
        if (addend != std::string::npos && symbol.compare(addend + 1, 2, "0x") == 0) {
            symbol.erase(addend);
        }
        refs[function].insert(symbol);
    }
    return refs;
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

// Every set's lnF64 and lnF64ToF32 read that set's LnReciprocalTable, and
// Sse3's lnDouble and lnDoubleToFloat their own LnDoubleTable.
TEST(VariantInventory, EachDoubleLogarithmReadsItsOwnTable) {
    const auto refs = referencedNames(variantObjects());
    struct Reader {
        std::string function, table, otherTable;
    };
    std::vector<Reader> readers;
    for (const char* set : {"Avx", "Sse41", "Sse3"}) {
        const std::string ns = std::string("SimdKernels::") + set + "::";
        for (const char* kernel : {"lnF64", "lnF64ToF32"}) {
            readers.push_back({ns + kernel, ns + "LnReciprocalTable", "SimdKernels::Sse3::LnDoubleTable"});
        }
    }
    for (const char* kernel : {"lnDouble", "lnDoubleToFloat"}) {
        readers.push_back({std::string("SimdKernels::Sse3::") + kernel, "SimdKernels::Sse3::LnDoubleTable",
                           "SimdKernels::Sse3::LnReciprocalTable"});
    }
    for (const Reader& r : readers) {
        const auto it = refs.find(r.function);
        ASSERT_NE(it, refs.end()) << r.function << " is not defined in the variant objects";
        EXPECT_EQ(it->second.count(r.table), 1u) << r.function << " does not read " << r.table;
        EXPECT_EQ(it->second.count(r.otherTable), 0u) << r.function << " reads " << r.otherTable;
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
