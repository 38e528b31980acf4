#!/usr/bin/env python3
"""Writes sincos_tables.h beside this script: the angle and reduction tables
of the sine and cosine kernels. Needs mpmath; the output is committed, so a
build never runs this.

usage: gen_tables.py [OUTPUT]
"""
import os
import sys

import mpmath

mpmath.mp.prec = 2400
PI = mpmath.pi


def _rounded(x, bits):
    """x rounded to a binary format of `bits` significant bits directly
    (no double rounding through another format)."""
    x = mpmath.mpf(x)
    if x == 0:
        return 0.0
    with mpmath.workprec(bits):
        y = +x
    return float(y)


def _f32(x):
    return _rounded(x, 24)


def _f64(x):
    return _rounded(x, 53)


def hex_double(v):
    if v == 0:
        return "-0x0.0p+0" if str(v).startswith("-") else "0x0.0p+0"
    return v.hex()


def hex_float(v):
    return hex_double(v) + "f"


def exponent_rows():
    """Row E: floor(2^(E-54) / (2 pi)) mod 2^96, three words, high first."""
    rows = []
    for e in range(256):
        w = int(mpmath.floor(mpmath.ldexp(1, e - 54) / (2 * PI))) % (1 << 96)
        rows.append(((w >> 64) & 0xFFFFFFFF, (w >> 32) & 0xFFFFFFFF, w & 0xFFFFFFFF))
    assert all(r == (0, 0, 0) for r in rows[:57]) and rows[57] != (0, 0, 0)
    return rows


def power_of_two_by_log(c):
    """2^round(log2 |c|) with the sign of c; |c| = sqrt(1/2) takes 1."""
    if abs(c) < mpmath.mpf(2) ** -100:
        return 0.0
    # round(-log2|c|) with halves rounded down, so the tie at sqrt(1/2)
    # takes magnitude 1.
    y = -mpmath.log(abs(c), 2) - mpmath.mpf(1) / 2
    k = int(mpmath.nint(y)) if abs(y - mpmath.nint(y)) < mpmath.mpf(2) ** -2000 else int(mpmath.ceil(y))
    return float(mpmath.sign(c)) * 2.0 ** -k


def power_of_two_nearest(c):
    """The power of two nearest to |c| (linear distance), with the sign."""
    if abs(c) < mpmath.mpf(2) ** -100:
        return -0.0
    best = None
    for k in range(0, 12):
        p = mpmath.mpf(2) ** -k
        d = abs(abs(c) - p)
        if best is None or d < best[0]:
            best = (d, p)
    return float(mpmath.sign(c) * best[1])


def turn_rows():
    """256 rows for theta = k pi / 128: C_lo, S, S_lo, C in single."""
    rows = []
    for k in range(256):
        th = k * PI / 128
        c, s = mpmath.cos(th), mpmath.sin(th)
        if k in (64, 192):
            big, low = 0.0, 0.0
        else:
            big = power_of_two_by_log(c)
            low = _f32(c - big)
        sh = _f32(s)
        rows.append((low, sh, _f32(s - sh), big))
    return rows


def angle_rows():
    """64 rows for theta = k pi / 32: C_lo, S, S_lo, C in double."""
    rows = []
    for k in range(64):
        th = k * PI / 32
        c, s = mpmath.cos(th), mpmath.sin(th)
        if k in (16, 48):
            big, low = -0.0, 0.0
        else:
            big = power_of_two_nearest(c)
            low = _f64(c - big)
        sh = _f64(s)
        rows.append((low, sh, _f64(s - sh), big))
    return rows


def four_over_pi_pieces():
    """Entry 0 is 0; entry i holds bits 25(i-1) .. 25i-1 of 4/pi (bit 0 the
    units bit) as an integer times 2^(176 - 25(i-1))."""
    out = [0.0]
    for i in range(1, 50):
        piece = int(mpmath.floor(4 / PI * mpmath.ldexp(1, 25 * i - 1))) % (1 << 25)
        v = mpmath.ldexp(piece, 176 - 25 * (i - 1))
        assert _f64(v) == v  # 25 bits: exact in a double
        out.append(float(v))
    return out


def expected_ranges(rows, ranges, what):
    for lo, hi, value in ranges:
        for k in range(lo, hi + 1):
            got = rows[k][3]
            assert got == value, "%s row %d: C = %r, expected %r" % (what, k, got, value)


def main(argv):
    out_path = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                           "sincos_tables.h")
    exp_rows = exponent_rows()
    turns = turn_rows()
    angles = angle_rows()
    pieces = four_over_pi_pieces()

    # The C column must follow the row ranges the kernels were designed for.
    expected_ranges(turns, [(0, 32, 1.0), (224, 255, 1.0), (33, 49, 0.5), (207, 223, 0.5),
                            (50, 56, 0.25), (200, 206, 0.25), (57, 60, 0.125), (196, 199, 0.125),
                            (61, 62, 0.0625), (194, 195, 0.0625), (63, 63, 0.03125), (193, 193, 0.03125),
                            (65, 65, -0.03125), (191, 191, -0.03125), (66, 67, -0.0625), (189, 190, -0.0625),
                            (68, 71, -0.125), (185, 188, -0.125), (72, 78, -0.25), (178, 184, -0.25),
                            (79, 95, -0.5), (161, 177, -0.5), (96, 160, -1.0)], "turn table")
    expected_ranges(angles, [(0, 7, 1.0), (57, 63, 1.0), (8, 12, 0.5), (52, 56, 0.5), (13, 14, 0.25),
                             (50, 51, 0.25), (15, 15, 0.125), (49, 49, 0.125), (17, 17, -0.125),
                             (47, 47, -0.125), (18, 19, -0.25), (45, 46, -0.25), (20, 24, -0.5),
                             (40, 44, -0.5), (25, 39, -1.0)], "angle table")

    lines = []
    w = lines.append
    w("// Generated by kernels/vector/tables/gen_tables.py (mpmath, 2400-bit")
    w("// arithmetic); do not edit. Included inside a kernel set's namespace, so")
    w("// every set holds its own copy.")
    w("")
    w("// Row E (the biased exponent of a float): floor(2^(E - 54) / (2 pi)) mod 2^96,")
    w("// most significant word first; rows 0 to 56 are zero.")
    w("alignas(64) constexpr uint32_t kInvTwoPiRows[256][3] = {")
    for e, r in enumerate(exp_rows):
        w("    {0x%08Xu, 0x%08Xu, 0x%08Xu}, // %d" % (r[0], r[1], r[2], e))
    w("};")
    w("")
    w("// Row k for theta = k pi / 128: cos theta - C, sin theta, the rest of sin")
    w("// theta, C (a power of two with the sign of cos theta, 0 at rows 64 and 192).")
    w("alignas(64) constexpr float kTurnRows[256][4] = {")
    for k, r in enumerate(turns):
        w("    {%s, %s, %s, %s}, // %d" % (tuple(hex_float(v) for v in r) + (k,)))
    w("};")
    w("")
    w("// Row k for theta = k pi / 32, in double: cos theta - C, sin theta, the rest")
    w("// of sin theta, C (the power of two nearest to cos theta, -0 at rows 16, 48).")
    w("alignas(64) constexpr double kAngleRows[64][4] = {")
    for k, r in enumerate(angles):
        w("    {%s, %s, %s, %s}, // %d" % (tuple(hex_double(v) for v in r) + (k,)))
    w("};")
    w("")
    w("// 4/pi in 25-bit pieces: entry i (1 to 49) is piece i times 2^(176 - 25(i - 1)),")
    w("// so the entries times 2^-200 add up to 4/pi to 1225 bits; entry 0 is 0.")
    w("alignas(64) constexpr double kFourOverPiPieces[50] = {")
    for i, v in enumerate(pieces):
        w("    %s, // %d" % (hex_double(v), i))
    w("};")
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
