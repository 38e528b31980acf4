/*
 * Keeps one row per family name and turns elements into text for failure messages. Integers print
 * in decimal. Floats and doubles print with 17 significant digits followed by their raw bytes.
 * Complex values print as a pair of their parts. addRows stores each row under its family, and a
 * later row of the same name replaces an earlier one.
 */
#include "tests/kernels/variants/elementwise.h"

#include <cstdio>
#include <map>

namespace varianttest {

namespace {

std::map<std::string, Row>& rowTable() {
    // A function-local static is built on first use, so the table exists before the first addRows
    // call, whenever that call happens.
    static std::map<std::string, Row> rows;
    return rows;
}

std::string withBits(double value, const void* p, size_t bytes) {
    char buf[48];
    // %.17g prints enough digits that two different doubles never print alike.
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return std::string(buf) + " [" + hexBytes(p, bytes) + "]";
}

} // namespace

std::string describe(uint8_t x) { return std::to_string(x); }
std::string describe(int16_t x) { return std::to_string(x); }
std::string describe(int32_t x) { return std::to_string(x); }
std::string describe(float x) { return withBits(x, &x, 4); }
std::string describe(double x) { return withBits(x, &x, 8); }
std::string describe(const SimdKernels::ComplexI16& x) {
    return "(" + std::to_string(x.re) + ", " + std::to_string(x.im) + ")";
}
std::string describe(const SimdKernels::ComplexF32& x) { return "(" + describe(x.re) + ", " + describe(x.im) + ")"; }
std::string describe(const SimdKernels::ComplexF64& x) { return "(" + describe(x.re) + ", " + describe(x.im) + ")"; }

bool addRows(std::vector<Row> rows) {
    for (Row& r : rows) {
        coverFamilies({r.family.c_str()});
        rowTable()[r.family] = std::move(r);
    }
    return true;
}

const Row* rowFor(const std::string& family) {
    const auto it = rowTable().find(family);
    // Returns nullptr when no row was added for the family.
    return it == rowTable().end() ? nullptr : &it->second;
}

} // namespace varianttest
