#!/usr/bin/env python3
"""G.726 worked the way the Recommendation's computational details state it: every block on
unsigned words of the stated widths, two's complement and sign-magnitude by masks.

Usage: g726_reference.py RATE SAMPLES  (RATE in bit/s; SAMPLES of the built-in test signal)
Prints three lines: the signal, the code words the encoder makes of it, and the 16-bit samples
the decoder makes of those code words, numbers separated by blanks.
"""
import math
import sys

# Per rate: quantiser decision levels of DLN (|I| = levels at or below), DQLN, WI (12-bit words
# as the Recommendation lists them, negatives as two's complement), FI, zero-predictor leak.
RATES = {
    16000: (2, [261], [116, 365], [4074, 439], [0, 7], 8),
    24000: (3, [8, 218, 331], [2048, 135, 273, 373], [4092, 30, 137, 582], [0, 1, 2, 7], 8),
    32000: (4, [3972, 80, 178, 246, 300, 349, 400], [2048, 4, 135, 213, 273, 323, 373, 425],
            [4084, 18, 41, 64, 112, 198, 355, 1122], [0, 0, 0, 1, 1, 1, 3, 7], 8),
    40000: (5, [3974, 4080, 68, 139, 198, 250, 298, 339, 378, 413, 445, 475, 502, 528, 553],
            [2048, 4030, 28, 104, 169, 224, 274, 318, 358, 395, 429, 459, 488, 514, 539, 566],
            [14, 14, 24, 39, 40, 41, 58, 100, 141, 179, 219, 280, 358, 440, 529, 696],
            [0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 6], 9),
}


def expo(mag):
    e = 0
    while mag >> e:
        e += 1
    return e


def s12(v):
    return v - 4096 if v & 2048 else v


class Coder:
    def __init__(self, rate):
        self.bits, self.dec, self.dqln, self.wi, self.fi, self.leak = RATES[rate]
        self.yl, self.yu, self.dms, self.dml, self.ap = 34816, 544, 0, 0, 0
        self.a = [0, 0]
        self.b = [0] * 6
        self.pk = [0, 0]
        self.dq = [32] * 6
        self.sr = [32, 32]
        self.td = 0

    @staticmethod
    def fmult(an, srn):
        ans = an >> 15
        anmag = (an >> 2) if ans == 0 else (16384 - (an >> 2)) & 8191
        anexp = expo(anmag)
        anmant = 32 if anmag == 0 else (anmag << 6) >> anexp
        srns, srnexp, srnmant = srn >> 10, (srn >> 6) & 15, srn & 63
        was = srns ^ ans
        waexp = srnexp + anexp
        wamant = ((srnmant * anmant) + 48) >> 4
        wamag = ((wamant << 7) << (waexp - 26) if waexp > 26 else (wamant << 7) >> (26 - waexp)) & 32767
        return wamag if was == 0 else (65536 - wamag) & 65535

    def predict(self):
        sezi = 0
        for i in range(6):
            sezi = (sezi + self.fmult(self.b[i], self.dq[i])) & 65535
        sei = (sezi + self.fmult(self.a[1], self.sr[1]) + self.fmult(self.a[0], self.sr[0])) & 65535
        sez, se = sezi >> 1, sei >> 1  # 15-bit words
        al = 64 if self.ap > 255 else self.ap >> 2
        dif = (self.yu + 16384 - (self.yl >> 6)) & 16383
        difs = dif >> 13
        difm = (16384 - dif) & 8191 if difs else dif
        prodm = (difm * al) >> 6
        prod = (16384 - prodm) & 16383 if difs else prodm
        y = ((self.yl >> 6) + prod) & 8191
        return se, sez, y

    def adapt(self, i, se, sez, y):
        mask = (1 << self.bits) - 1
        iss = i >> (self.bits - 1)
        im = (~i & mask) if iss else i
        dqln = self.dqln[im]
        dql = (dqln + (y >> 2)) & 4095
        ds, dex, dmn = dql >> 11, (dql >> 7) & 15, dql & 127
        dqmag = 0 if ds else ((128 + dmn) << 7) >> (14 - dex)
        dqs = iss
        dqi = (65536 - dqmag) & 65535 if dqs else dqmag
        sei = se + 32768 if se >> 14 else se
        sr = (dqi + sei) & 65535
        sezi = sez + 32768 if sez >> 14 else sez
        dqsez = (dqi + sezi) & 65535
        pk0, sigpk = dqsez >> 15, 1 if dqsez == 0 else 0
        # transition detector (old YL, old TD)
        ylint, ylfrac = self.yl >> 15, (self.yl >> 10) & 31
        thr1 = (32 + ylfrac) << ylint
        thr2 = 31 << 10 if ylint > 9 else thr1
        dqthr = (thr2 + (thr2 >> 1)) >> 1
        tr = 1 if dqmag > dqthr and self.td == 1 else 0
        # scale factor
        wi, fi = self.wi[im], self.fi[im]
        dif = ((wi << 5) + 131072 - y) & 131071
        difsx = (dif >> 5) + 4096 if dif >> 16 else dif >> 5
        yut = (y + difsx) & 8191
        yup = 544 if yut < 544 else 5120 if yut > 5120 else yut
        dif = (yup + ((1048576 - self.yl) >> 6)) & 16383
        difsx = dif + 507904 if dif >> 13 else dif
        self.yl = (self.yl + difsx) & 524287
        self.yu = yup
        # predictor
        a1, a2 = self.a
        pks1, pks2 = pk0 ^ self.pk[0], pk0 ^ self.pk[1]
        uga2a = 114688 if pks2 else 16384
        a1s = a1 >> 15
        if a1s == 0:
            fa1 = (a1 << 2) if a1 <= 8191 else 8191 << 2
        else:
            fa1 = ((a1 << 2) & 131071) if a1 >= 57345 else 24577 << 2
        fa = fa1 if pks1 else (131072 - fa1) & 131071
        uga2b = (uga2a + fa) & 131071
        uga2 = 0 if sigpk else ((uga2b >> 7) + 64512 if uga2b >> 16 else uga2b >> 7)
        ula2 = (65536 - ((a2 >> 7) + 65024 if a2 >> 15 else a2 >> 7)) & 65535
        a2t = (a2 + ((uga2 + ula2) & 65535)) & 65535
        a2p = a2t
        if 32768 > a2t > 12288:
            a2p = 12288
        if 32768 <= a2t < 53248:
            a2p = 53248
        uga1 = 0 if sigpk else (65344 if pks1 else 192)
        ula1 = (65536 - ((a1 >> 8) + 65280 if a1s else a1 >> 8)) & 65535
        a1t = (a1 + ((uga1 + ula1) & 65535)) & 65535
        a1ul = (15360 - a2p) & 65535
        a1ll = (a2p + 65536 - 15360) & 65535
        sgn = lambda v: v - 65536 if v & 32768 else v
        a1p = a1t
        if sgn(a1t) > sgn(a1ul):
            a1p = a1ul
        if sgn(a1t) < sgn(a1ll):
            a1p = a1ll
        bp = []
        for n in range(6):
            bn = self.b[n]
            dqns = self.dq[n] >> 10
            ugb = 0 if dqmag == 0 else (65408 if dqs ^ dqns else 128)
            bs = bn >> 15
            ulb = (65536 - ((bn >> self.leak) + (65536 - (65536 >> self.leak)) if bs else bn >> self.leak)) & 65535
            bp.append((bn + ((ugb + ulb) & 65535)) & 65535)
        tdp = 1 if 32768 <= a2p < 53760 else 0
        if tr:
            self.a, self.b = [0, 0], [0] * 6
        else:
            self.a, self.b = [a1p, a2p], bp
        # floating forms and delays
        e = expo(dqmag)
        dq0 = (dqs << 10) + (e << 6) + (32 if dqmag == 0 else (dqmag << 6) >> e)
        srs = sr >> 15
        mag = (65536 - sr) & 32767 if srs else sr
        e = expo(mag)
        sr0 = (srs << 10) + (e << 6) + (32 if mag == 0 else (mag << 6) >> e)
        self.dq = [dq0] + self.dq[:5]
        self.sr = [sr0, self.sr[0]]
        self.pk = [pk0, self.pk[0]]
        # speed control
        dif = ((fi << 9) + 8192 - self.dms) & 8191
        difsx = (dif >> 5) + 3840 if dif >> 12 else dif >> 5
        dmsp = (difsx + self.dms) & 4095
        dif = ((fi << 11) + 32768 - self.dml) & 32767
        difsx = (dif >> 7) + 16128 if dif >> 14 else dif >> 7
        dmlp = (difsx + self.dml) & 16383
        dif = ((dmsp << 2) + 32768 - dmlp) & 32767
        difm = (32768 - dif) & 16383 if dif >> 14 else dif
        ax = 0 if (y >= 1536 and difm < (dmlp >> 3) and tdp == 0) else 1
        dif = ((ax << 9) + 2048 - self.ap) & 2047
        difsx = (dif >> 4) + 896 if dif >> 10 else dif >> 4
        app = (difsx + self.ap) & 1023
        self.dms, self.dml = dmsp, dmlp
        self.ap = 256 if tr else app
        self.td = 0 if tr else tdp
        return sr

    def encode(self, sample16):
        sl = int(sample16 / 4) & 16383  # 14-bit two's complement, truncated toward zero
        se, sez, y = self.predict()
        sli = sl + 49152 if sl >> 13 else sl
        sei = se + 32768 if se >> 14 else se
        d = (sli + 65536 - sei) & 65535
        ds = d >> 15
        dqm = (65536 - d) & 32767 if ds else d
        exp = max(0, expo(dqm) - 1)
        dl = (exp << 7) + (((dqm << 7) >> exp) & 127)
        dln = (dl + 4096 - (y >> 2)) & 4095
        im = 0
        for level in self.dec:
            if s12(dln) >= s12(level):
                im += 1
        mask = (1 << self.bits) - 1
        if ds:
            i = ~im & mask
        elif im == 0 and self.bits != 2:
            i = mask
        else:
            i = im
        self.adapt(i, se, sez, y)
        return i

    def decode(self, i):
        se, sez, y = self.predict()
        sr = self.adapt(i, se, sez, y)
        v = sr - 65536 if sr & 32768 else sr
        return max(-32768, min(32767, v * 4))


def signal(n):
    """A rising tone, then a louder one, then a square wave: every quantiser level is met."""
    out = []
    for k in range(n):
        amp = 200 + 12000 * k / n
        v = amp * math.sin(2 * math.pi * 440 * k / 8000) + 0.4 * amp * math.sin(2 * math.pi * 1230 * k / 8000)
        if k % 400 > 300:
            v = 9000 if (k // 8) % 2 else -9000
        out.append(int(max(-32768, min(32767, round(v)))))
    return out


def main():
    rate, n = int(sys.argv[1]), int(sys.argv[2])
    enc = Coder(rate)
    sig = signal(n)
    codes = [enc.encode(s) for s in sig]
    dec = Coder(rate)
    samples = [dec.decode(c) for c in codes]
    print(" ".join(map(str, sig)))
    print(" ".join(map(str, codes)))
    print(" ".join(map(str, samples)))


if __name__ == "__main__":
    main()
