#!/usr/bin/env python3
"""Reference decoder of Oodle0-compressed Granny sections, in plain Python.

Written on its own, apart from the C++ decoder and the test encoder, so that
the differential test can catch a misreading the two C++ sides share. It is
slow and simple on purpose: every step is spelt out as the format defines it.

decompress(stored, expanded_size, stop0, stop1) returns the expanded bytes, or
raises OodleError(kind, message) with the same texts as the C++ reader
("truncated {} at offset {:#x}", "corrupt: {}").
"""

MASK31 = 0x7FFFFFFF


class OodleError(Exception):
    def __init__(self, kind, message):
        super().__init__(message)
        self.kind = kind
        self.message = message


def corrupt(text):
    return OodleError("Corrupt", "corrupt: " + text)


def truncated(what, offset):
    return OodleError("Truncated", "truncated {} at offset {:#x}".format(what, offset))


class Decoder:
    def __init__(self, data):
        self.data = data
        self.low = 0
        self.high = MASK31
        self.pos = 288
        value = 0
        for _ in range(31):
            value = (value << 1) | self.bit()
        self.value = value

    def bit(self):
        p = self.pos
        self.pos += 1
        byte = p >> 3
        if byte >= len(self.data):
            return 0
        return (self.data[byte] >> (p & 7)) & 1

    def narrow(self, start, size, total):
        rng = self.high - self.low + 1
        high = self.low + (rng * (start + size)) // total - 1
        low = self.low + (rng * start) // total
        value = self.value
        while ((low >> 30) & 1) == ((high >> 30) & 1):
            low = (2 * low) & MASK31
            high = (2 * high + 1) & MASK31
            value = (2 * value + self.bit()) & MASK31
        while ((low >> 29) & 1) == 1 and ((high >> 29) & 1) == 0:
            low = (2 * low - 0x40000000) & MASK31
            high = (2 * high - 0x40000000 + 1) & MASK31
            value = (2 * value - 0x40000000 + self.bit()) & MASK31
        self.low, self.high, self.value = low, high, value

    def target(self, total):
        # value - low + 1 and high - low + 1, as 32-bit unsigned differences
        num = ((self.value - self.low) & 0xFFFFFFFF) + 1
        den = ((self.high - self.low) & 0xFFFFFFFF) + 1
        return (num * total - 1) // den

    def decode_uniform(self, n, what):
        if n == 0:
            raise corrupt("Oodle0 empty {} range".format(what))
        t = self.target(n)
        self.narrow(t, 1, n)
        return t


def choose_bucket_shift(m):
    best, best_size = 0, 0xFFFFFFFF
    for i in range(16):
        p = 1 << i
        buckets = min(-(-m // p), 16)
        last = max(m - (buckets - 1) * p, p)
        if last < best_size:
            best, best_size = i, last
        if p > m:
            break
    return best


class Model:
    def __init__(self, limit):
        self.limit = limit
        cap = (limit + 5) & ~3
        self.counts = [0] * cap
        self.symbols = [0] * cap
        self.used = 0
        self.counts[0] = 3
        if limit < 5:
            self.shift = 15
            self.blimit = 0
            self.cum = [0] * 15 + [3]
        else:
            self.shift = choose_bucket_shift(limit + 1)
            self.blimit = (15 << self.shift) & 0xFFFF
            self.cum = [3] * 16

    def bucket(self, j):
        return (j >> self.shift) if j < self.blimit else 15

    def decode(self, dec):
        """Returns a symbol, or None for the escape (the caller then decodes the
        new symbol's value and calls store)."""
        if self.cum[15] >= 0x4000:
            self.rescale()
        total = self.cum[15]
        if total == 0:
            raise corrupt("Oodle0 empty model")
        t = dec.target(total)
        b = 15
        for k in range(15):
            if t < self.cum[k]:
                b = k
                break
        start = (b << self.shift) if b < 15 else self.blimit
        acc = 0 if b == 0 else self.cum[b - 1]
        for k in range(b, 16):
            self.cum[k] = (self.cum[k] + 1) & 0xFFFF
        i = start
        while True:
            if i >= len(self.counts):
                raise corrupt("Oodle0 model scan overran")
            if acc + self.counts[i] > t:
                break
            acc += self.counts[i]
            i += 1
        dec.narrow(acc, self.counts[i], total)
        self.counts[i] = (self.counts[i] + 1) & 0xFFFF
        if i > 0:
            return self.symbols[i]
        self.used += 1
        if self.used >= len(self.counts):
            raise corrupt("Oodle0 model overflow")
        for k in range(self.bucket(self.used), 16):
            self.cum[k] = (self.cum[k] + 2) & 0xFFFF
        self.counts[self.used] = (self.counts[self.used] + 2) & 0xFFFF
        if self.used == self.limit:
            e = self.counts[0]
            if self.blimit != 0:
                for k in range(16):
                    self.cum[k] = (self.cum[k] - e) & 0xFFFF
            else:
                self.cum[15] = (self.cum[15] - e) & 0xFFFF
            self.counts[0] = 0
        return None

    def store(self, symbol):
        self.symbols[self.used] = symbol & 0xFFFF

    def rescale(self):
        if self.used < 5:
            self.shift, self.blimit, esc = 15, 0, 15
        else:
            self.shift = choose_bucket_shift(self.used + 1)
            self.blimit = (15 << self.shift) & 0xFFFF
            esc = 0
        sums = [0] * 16
        c = self.counts
        c[0] >>= 1
        sums[esc] = c[0]
        max_count, max_index = 0, 0
        j = 1
        done = False
        while j <= self.used and not done:
            while c[j] <= 1:
                if j < self.used:
                    c[j] = c[self.used]
                    self.symbols[j] = self.symbols[self.used]
                    c[self.used] = 0
                    self.used -= 1
                else:
                    c[j] = 0
                    self.used -= 1
                    done = True
                    break
            if done:
                break
            c[j] >>= 1
            if c[j] > max_count:
                max_count, max_index = c[j], j
            sums[self.bucket(j)] += c[j]
            j += 1
        if max_count > 0:
            if self.used < self.blimit:
                target = (self.used >> self.shift) << self.shift
            else:
                target = self.blimit
            if target == 0:
                target = 1
            if max_index != target:
                old_target = c[target]
                c[target], c[max_index] = c[max_index], c[target]
                self.symbols[target], self.symbols[max_index] = self.symbols[max_index], self.symbols[target]
                diff = max_count - old_target
                sums[self.bucket(target)] += diff
                sums[self.bucket(max_index)] -= diff
        if self.used != self.limit and c[0] == 0:
            c[0] = 2
            sums[esc] += 2
        acc = 0
        for b in range(16):
            acc += sums[b]
            self.cum[b] = acc & 0xFFFF


LENGTHS = {61: 128, 62: 192, 63: 256, 64: 512}


def decompress(stored, expanded, stop0, stop1):
    if expanded == 0:
        return b""
    if len(stored) < 36:
        raise truncated("Oodle0 parameter blocks", len(stored))
    if stop0 > stop1 or stop1 > expanded:
        raise corrupt("Oodle0 sub-stream bounds {:#x}/{:#x} exceed size {:#x}".format(stop0, stop1, expanded))
    dec = Decoder(stored)
    out = bytearray()
    for k, end in enumerate((stop0, stop1, expanded)):
        w = [int.from_bytes(stored[12 * k + 4 * i:12 * k + 4 * i + 4], "little") for i in range(3)]
        literal_range = w[0] & 0x1FF
        window = w[0] >> 9
        literal_limit = w[1] & 0x1FF
        high_limit = (w[1] >> 9) & 0xFFFF
        control = [0] * 65
        for m in range(65):
            group = min(m // 16, 3)
            control[m] = (w[2] >> (24 - 8 * group)) & 0xFF
        controls = [Model(control[m]) for m in range(65)]
        literal = Model(literal_limit)
        low_model = Model(min(window, 4))
        high_model = Model(high_limit)
        context = 0
        made = 0
        while len(out) < end:
            model = controls[context]
            s = model.decode(dec)
            if s is None:
                s = dec.decode_uniform(65, "control")
                model.store(s)
            context = s
            if s == 0:
                v = literal.decode(dec)
                if v is None:
                    v = dec.decode_uniform(literal_range, "literal")
                    literal.store(v)
                out.append(v & 0xFF)
                made = (made + 1) & 0xFFFFFFFF
                continue
            if s >= 65:
                raise corrupt("Oodle0 length symbol {} out of range".format(s))
            length = LENGTHS.get(s, s + 1)
            lo = low_model.decode(dec)
            if lo is None:
                lo = dec.decode_uniform(min(window, 4), "low distance")
                low_model.store(lo)
            hi = high_model.decode(dec)
            if hi is None:
                hi = dec.decode_uniform((min(made, window) >> 2) + 1, "high distance")
                high_model.store(hi)
            made = (made + length) & 0xFFFFFFFF
            distance = 4 * hi + lo + 1
            if distance > len(out):
                raise corrupt("Oodle0 match distance {} before start of output at {:#x}".format(distance, len(out)))
            for _ in range(length):
                out.append(out[len(out) - distance])
    if len(out) != expanded:
        raise corrupt("Oodle0 produced {:#x} bytes, expected {:#x}".format(len(out), expanded))
    return bytes(out)


if __name__ == "__main__":
    import sys
    blob = open(sys.argv[1], "rb").read()
    exp, s0, s1 = (int(x, 0) for x in sys.argv[2:5])
    try:
        sys.stdout.buffer.write(decompress(blob, exp, s0, s1))
    except OodleError as e:
        print(e.message, file=sys.stderr)
        sys.exit(1)
