/*
 * Provides exact unsigned integer arithmetic and a fixed-point value of pi, for checking results
 * without a floating-point reference. BigUint keeps a magnitude in 32-bit limbs, least significant
 * first. Each operation that builds a new value ends by trimming high zero limbs, so zero is the
 * empty vector and limb count alone orders numbers of different length. scaledArctanInverse sums
 * the arctangent series in fixed point with truncating small divisions. scaledPi combines two such
 * sums by Machin's formula, so its error is a small multiple of the per-term truncation.
 */
#pragma once

// Exact integer arithmetic for checking the sine tables and reductions
// without a floating-point oracle: unsigned big integers, and pi to a
// chosen number of bits by Machin's formula.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kerneltest {

// Unsigned integer, 32-bit limbs, least significant first.
class BigUint {
public:
    BigUint() = default;
    // Zero leaves no limbs; for example, 2^32 + 5 becomes limbs {5, 1}.
    explicit BigUint(uint64_t v) {
        while (v != 0) {
            limbs_.push_back(static_cast<uint32_t>(v));
            v >>= 32;
        }
    }
    // 2^k for k >= 0: k/32 + 1 limbs with bit k%32 set in the top one. For example, k = 40 gives
    // {0, 256}.
    static BigUint power2(int k) {
        BigUint r;
        r.limbs_.assign(static_cast<size_t>(k / 32 + 1), 0);
        r.limbs_.back() = 1u << (k % 32);
        return r;
    }
    bool isZero() const { return limbs_.empty(); }
    int bitLength() const {
        if (limbs_.empty()) {
            return 0;
        }
        // The trim invariant keeps the top limb nonzero, so __builtin_clz gets a defined argument.
        // For example, {5} gives 0 + (32 - 29) = 3.
        return static_cast<int>(32 * (limbs_.size() - 1)) + (32 - __builtin_clz(limbs_.back()));
    }
    bool bit(int k) const {
        const size_t l = static_cast<size_t>(k / 32);
        // Bits beyond the top limb read as zero.
        return l < limbs_.size() && ((limbs_[l] >> (k % 32)) & 1u);
    }
    // Bits [from, from + count) as an integer (count <= 64).
    uint64_t bits(int from, int count) const {
        uint64_t v = 0;
        // Walks from the highest requested bit down, so bit `from` lands in bit 0 of the result.
        for (int i = count - 1; i >= 0; --i) {
            v = (v << 1) | (bit(from + i) ? 1u : 0u);
        }
        return v;
    }
    friend bool operator<(const BigUint& a, const BigUint& b) {
        // Valid only on trimmed values, where a longer limb vector means a larger number.
        if (a.limbs_.size() != b.limbs_.size()) {
            return a.limbs_.size() < b.limbs_.size();
        }
        for (size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) {
                return a.limbs_[i] < b.limbs_[i];
            }
        }
        return false;
    }
    friend BigUint operator+(const BigUint& a, const BigUint& b) {
        BigUint r;
        uint64_t carry = 0;
        // Keeps going past the longer operand while a carry remains; limb() zero-extends the
        // shorter one.
        for (size_t i = 0; i < std::max(a.limbs_.size(), b.limbs_.size()) || carry; ++i) {
            carry += static_cast<uint64_t>(a.limb(i)) + b.limb(i);
            r.limbs_.push_back(static_cast<uint32_t>(carry));
            carry >>= 32;
        }
        r.trim();
        return r;
    }
    // a - b for a >= b.
    friend BigUint operator-(const BigUint& a, const BigUint& b) {
        BigUint r = a;
        int64_t borrow = 0;
        // Iterates over a's limbs only, which is enough because a >= b means b has no more limbs
        // than a.
        for (size_t i = 0; i < r.limbs_.size(); ++i) {
            int64_t d = static_cast<int64_t>(r.limbs_[i]) - b.limb(i) - borrow;
            borrow = d < 0;
            r.limbs_[i] = static_cast<uint32_t>(d + (borrow ? (1ll << 32) : 0));
        }
        r.trim();
        return r;
    }
    friend BigUint operator*(const BigUint& a, const BigUint& b) {
        BigUint r;
        r.limbs_.assign(a.limbs_.size() + b.limbs_.size() + 1, 0);
        for (size_t i = 0; i < a.limbs_.size(); ++i) {
            uint64_t carry = 0;
            for (size_t j = 0; j < b.limbs_.size() || carry; ++j) {
                // Fits 64 bits even at the extreme: (2^32-1) + (2^32-1)^2 + (2^32-1) = 2^64 - 1.
                carry += r.limbs_[i + j] + static_cast<uint64_t>(a.limbs_[i]) * b.limb(j);
                r.limbs_[i + j] = static_cast<uint32_t>(carry);
                carry >>= 32;
            }
        }
        r.trim();
        return r;
    }
    BigUint divSmall(uint32_t d) const {
        BigUint r = *this;
        uint64_t rest = 0;
        for (size_t i = r.limbs_.size(); i-- > 0;) {
            // rest < d before the shift, so this value stays below d*2^32 and each quotient digit
            // fits one limb. d must be nonzero.
            rest = (rest << 32) | r.limbs_[i];
            r.limbs_[i] = static_cast<uint32_t>(rest / d);
            rest %= d;
        }
        r.trim();
        return r;
    }
    BigUint shiftedLeft(int k) const {
        BigUint r;
        const size_t whole = static_cast<size_t>(k / 32);
        const int part = k % 32;
        r.limbs_.assign(limbs_.size() + whole + 1, 0);
        for (size_t i = 0; i < limbs_.size(); ++i) {
            // Each limb, shifted in 64 bits, spills its high part into the next limb; this is why
            // one extra limb is allocated.
            const uint64_t v = static_cast<uint64_t>(limbs_[i]) << part;
            r.limbs_[i + whole] |= static_cast<uint32_t>(v);
            r.limbs_[i + whole + 1] |= static_cast<uint32_t>(v >> 32);
        }
        r.trim();
        return r;
    }
    // floor(a / b), b > 0, by binary long division.
    friend BigUint operator/(const BigUint& a, const BigUint& b) {
        BigUint q, rest;
        // Brings down one bit of a at a time and subtracts b whenever it fits, so rest stays below
        // b. For example, 13 / 4: rest goes 1, 3, 6→2, 5→1, setting q bits 1 and 0, so q = 3.
        for (int i = a.bitLength() - 1; i >= 0; --i) {
            rest = rest.shiftedLeft(1);
            if (a.bit(i)) {
                rest.setBit(0);
            }
            if (!(rest < b)) {
                rest = rest - b;
                q.setBit(i);
            }
        }
        return q;
    }
    void setBit(int k) {
        const size_t l = static_cast<size_t>(k / 32);
        if (limbs_.size() <= l) {
            limbs_.resize(l + 1, 0);
        }
        limbs_[l] |= 1u << (k % 32);
    }

private:
    // Returns zero past the end, so the arithmetic treats the shorter operand as zero-extended.
    uint32_t limb(size_t i) const { return i < limbs_.size() ? limbs_[i] : 0; }
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) {
            limbs_.pop_back();
        }
    }
    std::vector<uint32_t> limbs_;
};

// floor(2^bits * atan(1/x)) up to a few units, by the Taylor series.
inline BigUint scaledArctanInverse(uint32_t x, int bits) {
    BigUint sum;
    // The first term is 2^bits / x; each iteration divides by x twice to reach the next odd power.
    BigUint term = BigUint::power2(bits).divSmall(x);
    BigUint negative;
    // Terms alternate in sign, but BigUint is unsigned, so positive and negative terms are summed
    // apart and subtracted once. Each truncating division loses less than one unit. The loop ends
    // when the term truncates to zero.
    for (uint32_t k = 0; !term.isZero(); ++k) {
        const BigUint part = term.divSmall(2 * k + 1);
        if (k % 2 == 0) {
            sum = sum + part;
        } else {
            negative = negative + part;
        }
        term = term.divSmall(x).divSmall(x);
    }
    return sum - negative;
}

// pi * 2^bits to within a few hundred units (Machin: pi/4 = 4 atan(1/5) -
// atan(1/239)); callers keep 64 guard bits beyond what they need.
inline BigUint scaledPi(int bits) {
    // pi = 16 atan(1/5) - 4 atan(1/239); the factors 16 and 4 are applied as shifts by 4 and 2,
    // which also scale each sum's truncation error.
    const BigUint a = scaledArctanInverse(5, bits), b = scaledArctanInverse(239, bits);
    return (a.shiftedLeft(4)) - (b.shiftedLeft(2));
}

} // namespace kerneltest
