#!/usr/bin/env python3
"""Fails when a kernel object holds an instruction above its set's level.

usage: isa_audit.py LEVEL OBJECT... [--defines NAME...] [--vzeroupper-in PREFIX...]
                    [--tail-jumps NAME...] [--may-call NAME...]
LEVEL is sse2, sse3, sse41 or avx. --defines lists functions (demangled
prefixes) that must be defined in these objects, so a member cannot move
to an object built with other flags unnoticed. --vzeroupper-in: every
function of these namespaces (outside anonymous namespaces) clears the
upper register halves. --tail-jumps: functions that leave through an
indirect jump and call nothing but the functions --may-call names.
"""
import re
import subprocess
import sys

SSSE3 = {"pshufb", "palignr", "phaddw", "phaddd", "phaddsw", "phsubw", "phsubd", "phsubsw",
         "pmaddubsw", "pmulhrsw", "psignb", "psignw", "psignd", "pabsb", "pabsw", "pabsd"}
SSE41 = {"blendps", "blendpd", "blendvps", "blendvpd", "pblendvb", "pblendw", "dpps", "dppd",
         "insertps", "extractps", "pextrb", "pextrd", "pextrq", "pinsrb", "pinsrd", "pinsrq",
         "pmaxsb", "pmaxsd", "pmaxud", "pmaxuw", "pminsb", "pminsd", "pminud", "pminuw",
         "pmovsxbw", "pmovsxbd", "pmovsxbq", "pmovsxwd", "pmovsxwq", "pmovsxdq", "pmovzxbw",
         "pmovzxbd", "pmovzxbq", "pmovzxwd", "pmovzxwq", "pmovzxdq", "pmuldq", "pmulld", "ptest",
         "roundps", "roundpd", "roundss", "roundsd", "mpsadbw", "phminposuw", "packusdw",
         "pcmpeqq", "movntdqa"}
SSE42 = {"pcmpgtq", "pcmpestri", "pcmpestrm", "pcmpistri", "pcmpistrm", "crc32"}
OTHER = {"popcnt", "lzcnt", "tzcnt", "andn", "bextr", "blsi", "blsmsk", "blsr", "bzhi", "pdep",
         "pext", "rorx", "sarx", "shlx", "shrx", "mulx", "movbe", "adcx", "adox"}
AVX2 = {"vpbroadcastb", "vpbroadcastw", "vpbroadcastd", "vpbroadcastq", "vbroadcasti128",
        "vperm2i128", "vpermd", "vpermq", "vpermps", "vpermpd", "vinserti128", "vextracti128",
        "vpmaskmovd", "vpmaskmovq", "vpsllvd", "vpsllvq", "vpsrlvd", "vpsrlvq", "vpsravd",
        "vpblendd", "vgatherdps", "vgatherqps", "vgatherdpd", "vgatherqpd", "vpgatherdd",
        "vpgatherqd", "vpgatherdq", "vpgatherqq"}
AVX1_YMM_VP = {"vperm2f128", "vpermilps", "vpermilpd", "vptest"}
GENERAL_V = {"verr", "verw"}


def mnemonic_base(m):
    # AT&T suffixes objdump adds to some forms (for example vcvtps2dqy).
    return m


def violation(level, mnem, ops):
    m = mnem
    vex = m.startswith("v") and m not in GENERAL_V
    if "%zmm" in ops or re.search(r"%k[0-7]", ops) or "{" in ops:
        return "AVX-512"
    if m in OTHER:
        return "not enabled (" + m + ")"
    if level in ("sse2", "sse3", "sse41"):
        if vex or "%ymm" in ops:
            return "AVX"
        if m in SSE42:
            return "SSE4.2"
        if level != "sse41" and (m in SSSE3 or m in SSE41):
            return "SSSE3/SSE4.1"
        if level == "sse2" and m in {"addsubps", "addsubpd", "haddps", "haddpd", "hsubps",
                                     "hsubpd", "lddqu", "movddup", "movshdup", "movsldup",
                                     "fisttp", "fisttpl", "fisttpll", "fisttps", "monitor", "mwait"}:
            return "SSE3"
        return None
    # avx
    if m.startswith(("vfmadd", "vfmsub", "vfnmadd", "vfnmsub")):
        return "FMA"
    if m in ("vcvtph2ps", "vcvtps2ph"):
        return "F16C"
    if m in AVX2:
        return "AVX2"
    if m in ("vbroadcastss", "vbroadcastsd") and re.match(r"\s*%xmm", ops):
        return "AVX2 (register broadcast)"
    if m.startswith("vp") and "%ymm" in ops and m not in AVX1_YMM_VP:
        return "AVX2 (256-bit integer)"
    if not vex and "%xmm" in ops:
        return "legacy SSE encoding in an Avx object"
    return None


def functions_in(disassembly):
    return {m.group(1) for m in re.finditer(r"^[0-9a-f]+ <(.*)>:$", disassembly, re.M)}


def call_targets(objs):
    """The demangled callee of each call, per function, from the relocations."""
    targets = {}
    for obj in objs:
        out = subprocess.run(["objdump", "-dr", "-C", "--no-show-raw-insn", obj],
                             check=True, capture_output=True, text=True).stdout
        func, in_call = "?", False
        for line in out.splitlines():
            fm = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
            if fm:
                func, in_call = fm.group(1), False
                continue
            rm = re.match(r"^\s+[0-9a-f]+:\s+R_X86_64_\S+\s+(.*?)(-0x[0-9a-f]+)?$", line)
            if rm:
                if in_call:
                    targets.setdefault(func, []).append(rm.group(1))
                in_call = False
                continue
            im = re.match(r"^\s+[0-9a-f]+:\s+(\S+)\s*(.*)$", line)
            if im:
                if in_call:  # a call resolved without a relocation
                    targets.setdefault(func, []).append("?")
                in_call = im.group(1).startswith("call")
        if in_call:
            targets.setdefault(func, []).append("?")
    return targets


def main(argv):
    level = argv[1]
    objs, defines, zeroupper_prefixes, tail_jumps, may_call = [], [], [], [], []
    target = objs
    options = {"--defines": defines, "--vzeroupper-in": zeroupper_prefixes, "--tail-jumps": tail_jumps,
               "--may-call": may_call}
    for a in argv[2:]:
        if a in options:
            target = options[a]
            continue
        target.append(a)
    bad = []
    functions = set()
    calls, indirect_jumps = {}, {}
    count = 0
    for obj in objs:
        out = subprocess.run(["objdump", "-d", "-C", "--no-show-raw-insn", obj],
                             check=True, capture_output=True, text=True).stdout
        func = "?"
        ymm_functions, cleared = set(), set()
        for line in out.splitlines():
            fm = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
            if fm:
                func = fm.group(1)
                functions.add(func)
                continue
            im = re.match(r"^\s+[0-9a-f]+:\s+(\S+)\s*(.*)$", line)
            if not im:
                continue
            mnem, ops = im.group(1), im.group(2)
            # Symbol annotations (<name+offset>) and comments may hold braces
            # of demangled names; only the operands count.
            ops = re.sub(r"\s*<.*$", "", ops)
            ops = re.sub(r"\s*#.*$", "", ops)
            if mnem.startswith(("rep", "lock", "notrack", "bnd", "data16", "cs", "ds")) and ops:
                parts = ops.split(None, 1)
                mnem, ops = parts[0], parts[1] if len(parts) > 1 else ""
            count += 1
            if mnem.startswith("call"):
                calls[func] = calls.get(func, 0) + 1
            if mnem.startswith("jmp") and ops.startswith("*"):
                indirect_jumps[func] = indirect_jumps.get(func, 0) + 1
            if "%ymm" in ops:
                ymm_functions.add(func)
            if mnem == "vzeroupper":
                cleared.add(func)
            why = violation(level, mnem, ops)
            if why:
                bad.append("%s: %s: %s %s (%s)" % (obj.rsplit("/", 1)[-1], func, mnem, ops, why))
        # Avx code leaves the upper register halves clean for SSE code after it.
        for f in sorted(ymm_functions - cleared):
            bad.append("%s: %s uses 256-bit registers and has no vzeroupper" % (obj.rsplit("/", 1)[-1], f))
        for f in sorted(functions_in(out)):
            if any(f.startswith(p) for p in zeroupper_prefixes) and "(anonymous namespace)" not in f \
                    and "[clone" not in f \
                    and f not in cleared:
                bad.append("%s: %s does not clear the upper halves" % (obj.rsplit("/", 1)[-1], f))
    callees = call_targets(objs) if tail_jumps else {}
    for t in tail_jumps:
        found = [f for f in functions if f.startswith(t + "(")]
        if not found:
            bad.append("%s is not defined in these objects" % t)
        for f in found:
            named = callees.get(f, [])
            if len(named) != calls.get(f, 0):
                bad.append("%s: %d calls, %d callees found" % (f, calls.get(f, 0), len(named)))
            for callee in named:
                if not any(callee.startswith(m + "(") for m in may_call):
                    bad.append("%s calls %s" % (f, callee))
            if not indirect_jumps.get(f):
                bad.append("%s has no indirect jump" % f)
    for d in defines:
        if not any(f.startswith(d + "(") for f in functions):
            bad.append("%s is not defined in these objects" % d)
    if count == 0:
        bad.append("no instructions found")
    for b in bad[:50]:
        print(b)
    print("%d instructions audited at level %s, %d above it" % (count, level, len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
