#include "LzCoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// Farthest a match may reach back.
constexpr unsigned int kWindow = 100000;
// A match must be longer than this to replace a literal.
constexpr unsigned int kMinBest = 3;

unsigned char chooseMarker(const unsigned char* in, unsigned int n)
{
    size_t counts[256] = {};
    for (unsigned int i = 0; i < n; ++i)
        ++counts[in[i]];
    unsigned int best = 0;
    for (unsigned int v = 1; v < 256; ++v) {
        if (counts[v] < counts[best])
            best = v;
    }
    return static_cast<unsigned char>(best);
}

// Short matches pay only when their offset is short enough for the varints to
// stay smaller than the literals they replace.
bool worthEmitting(unsigned int length, unsigned int offset)
{
    if (length >= 8)
        return true;
    switch (length) {
    case 4:
        return offset <= 127;
    case 5:
        return offset <= 16383;
    case 6:
        return offset <= 0x1FFFFF;
    case 7:
        return offset <= 0x0FFFFFFF;
    default:
        return false;
    }
}

unsigned int putLiteral(unsigned char byte, unsigned char marker, unsigned char* out)
{
    out[0] = byte;
    if (byte != marker)
        return 1;
    out[1] = 0;
    return 2;
}

unsigned int putMatch(
    unsigned int length, unsigned int offset, unsigned char marker, unsigned char* out)
{
    unsigned int k = 0;
    out[k++] = marker;
    k += _LZ_WriteVarSize(length, out + k);
    k += _LZ_WriteVarSize(offset, out + k);
    return k;
}

uint64_t load64(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t load32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Number of leading bytes that agree between a and b, at most limit.
unsigned int commonLength(const unsigned char* a, const unsigned char* b, unsigned int limit)
{
    unsigned int k = 0;
    while (k + 8 <= limit) {
        const uint64_t diff = load64(a + k) ^ load64(b + k);
        if (diff) {
            // The first differing byte is the lowest set byte on a little-endian load.
            return k + static_cast<unsigned int>(__builtin_ctzll(diff) >> 3);
        }
        k += 8;
    }
    while (k < limit && a[k] == b[k])
        ++k;
    return k;
}

// Every position that starts 4 input bytes, ordered by those 4 bytes and then by
// position. A match longer than 3 must agree on its first 4 bytes, so the
// candidates of a position are the entries of its group that lie before it.
class PrefixIndex
{
public:
    PrefixIndex(const unsigned char* in, unsigned int n)
    {
        if (n < 4)
            return;
        const unsigned int count = n - 3;
        m_entries.resize(count);
        for (unsigned int q = 0; q < count; ++q)
            m_entries[q] = (uint64_t(load32(in + q)) << 32) | q;
        radixSortByKey();
        m_rank.resize(count);
        for (unsigned int i = 0; i < count; ++i)
            m_rank[uint32_t(m_entries[i])] = i;
    }

    uint64_t entry(size_t i) const { return m_entries[i]; }
    static unsigned int position(uint64_t e) { return static_cast<unsigned int>(e); }
    size_t rank(unsigned int p) const { return m_rank[p]; }

    // First index, before `end`, whose entry is not below (key of e, pos).
    size_t lowerBound(size_t end, uint64_t keyedPosition) const
    {
        return size_t(std::lower_bound(m_entries.begin(), m_entries.begin() + end, keyedPosition)
            - m_entries.begin());
    }

private:
    // Stable byte-wise passes over the 32-bit key keep positions ascending
    // within a key, since the entries start in position order.
    void radixSortByKey()
    {
        std::vector<uint64_t> tmp(m_entries.size());
        for (int shift = 32; shift < 64; shift += 8) {
            size_t counts[257] = {};
            for (uint64_t e : m_entries)
                ++counts[((e >> shift) & 0xFF) + 1];
            bool onlyOne = false;
            for (int b = 1; b <= 256; ++b) {
                if (counts[b] == m_entries.size())
                    onlyOne = true;
            }
            if (onlyOne)
                continue;
            for (int b = 1; b <= 256; ++b)
                counts[b] += counts[b - 1];
            for (uint64_t e : m_entries)
                tmp[counts[(e >> shift) & 0xFF]++] = e;
            m_entries.swap(tmp);
        }
    }

    std::vector<uint64_t> m_entries;
    std::vector<uint32_t> m_rank;
};

// Reads one varint; false when the input ends inside it or it does not fit in
// 32 bits.
bool readVarSize(const unsigned char*& ip, const unsigned char* end, uint32_t& value)
{
    uint64_t v = 0;
    for (int k = 0; k < 5; ++k) {
        if (ip >= end)
            return false;
        const unsigned char b = *ip++;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            if (v > 0xFFFFFFFFu)
                return false;
            value = static_cast<uint32_t>(v);
            return true;
        }
    }
    return false;
}

} // namespace

int _LZ_WriteVarSize(unsigned int value, unsigned char* out)
{
    int groups = 1;
    while (groups < 5 && (value >> (7 * groups)) != 0)
        ++groups;
    for (int g = groups - 1; g >= 0; --g) {
        unsigned char b = static_cast<unsigned char>((value >> (7 * g)) & 0x7F);
        if (g > 0)
            b |= 0x80;
        *out++ = b;
    }
    return groups;
}

unsigned int LZ_CompressReference(const unsigned char* in, unsigned char* out, unsigned int n)
{
    if (n == 0)
        return 0;
    const unsigned char marker = chooseMarker(in, n);
    unsigned int o = 0;
    out[o++] = marker;
    unsigned int p = 0;
    unsigned int left = n;
    do {
        const unsigned int window = std::min(p, kWindow);
        unsigned int bestLength = kMinBest;
        unsigned int bestOffset = 0;
        if (window >= 3) {
            for (unsigned int offset = 3; offset <= window; ++offset) {
                const unsigned int limit = std::min(offset, left);
                unsigned int length = 0;
                while (length < limit && in[p + length] == in[p - offset + length])
                    ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestOffset = offset;
                }
            }
        }
        if (bestOffset != 0 && worthEmitting(bestLength, bestOffset)) {
            o += putMatch(bestLength, bestOffset, marker, out + o);
            p += bestLength;
            left -= bestLength;
        } else {
            o += putLiteral(in[p], marker, out + o);
            ++p;
            --left;
        }
    } while (left > 3);
    while (left > 0) {
        o += putLiteral(in[p], marker, out + o);
        ++p;
        --left;
    }
    return o;
}

unsigned int LZ_Compress(const unsigned char* in, unsigned char* out, unsigned int n)
{
    if (n == 0)
        return 0;
    const unsigned char marker = chooseMarker(in, n);
    const PrefixIndex index(in, n);
    unsigned int o = 0;
    out[o++] = marker;
    unsigned int p = 0;
    unsigned int left = n;
    do {
        const unsigned int window = std::min(p, kWindow);
        unsigned int bestLength = kMinBest;
        unsigned int bestOffset = 0;
        // left > 3 here, so p starts 4 bytes and is in the index.
        if (window >= 3 && left >= 4) {
            const size_t self = index.rank(p);
            const uint64_t key = index.entry(self) & 0xFFFFFFFF00000000ull;
            const size_t first = index.lowerBound(self, key | (p - window));

            // The longest length first, oldest candidate first: a length is
            // capped by its offset, so once the offsets left are no longer than
            // the best length, none of them can beat it.
            for (size_t i = first; i < self; ++i) {
                const unsigned int q = PrefixIndex::position(index.entry(i));
                const unsigned int offset = p - q;
                if (offset <= bestLength)
                    break;
                const unsigned int limit = std::min(offset, left);
                if (limit <= bestLength)
                    break;
                if (in[q + bestLength] != in[p + bestLength])
                    continue;
                const unsigned int length = commonLength(in + p, in + q, limit);
                if (length > bestLength)
                    bestLength = length;
            }

            // Then the smallest offset that reaches that length, nearest first.
            if (bestLength > kMinBest) {
                const size_t last = index.lowerBound(self, key | (p - bestLength + 1));
                for (size_t i = last; i-- > first;) {
                    const unsigned int q = PrefixIndex::position(index.entry(i));
                    if (in[q + bestLength - 1] == in[p + bestLength - 1]
                        && commonLength(in + p, in + q, bestLength) == bestLength) {
                        bestOffset = p - q;
                        break;
                    }
                }
            }
        }
        if (bestOffset != 0 && worthEmitting(bestLength, bestOffset)) {
            o += putMatch(bestLength, bestOffset, marker, out + o);
            p += bestLength;
            left -= bestLength;
        } else {
            o += putLiteral(in[p], marker, out + o);
            ++p;
            --left;
        }
    } while (left > 3);
    while (left > 0) {
        o += putLiteral(in[p], marker, out + o);
        ++p;
        --left;
    }
    return o;
}

long LZ_Uncompress(
    const unsigned char* in, unsigned char* out, unsigned int n, unsigned int outSize)
{
    if (n == 0)
        return 0;
    const unsigned char marker = in[0];
    const unsigned char* ip = in + 1;
    const unsigned char* const iend = in + n;
    unsigned char* op = out;
    unsigned char* const oend = out + outSize;

    while (ip < iend) {
        // Literals come in runs up to the next marker.
        const void* found = std::memchr(ip, marker, size_t(iend - ip));
        const unsigned char* mark = found ? static_cast<const unsigned char*>(found) : iend;
        const size_t run = size_t(mark - ip);
        if (run > size_t(oend - op))
            return -1;
        std::memcpy(op, ip, run);
        op += run;
        ip = mark;
        if (ip == iend)
            break;

        ++ip;
        if (ip == iend)
            return -1;
        if (*ip == 0) {
            if (op == oend)
                return -1;
            *op++ = marker;
            ++ip;
            continue;
        }
        uint32_t length;
        uint32_t offset;
        if (!readVarSize(ip, iend, length) || !readVarSize(ip, iend, offset))
            return -1;
        if (offset == 0 || offset > size_t(op - out) || length > size_t(oend - op))
            return -1;

        const unsigned char* src = op - offset;
        if (offset >= length) {
            // Short copies move a fixed 16 bytes when both sides have room:
            // cheaper than a call, and the spare bytes are overwritten later.
            if (length <= 16 && offset >= 16 && oend - op >= 16)
                std::memcpy(op, src, 16);
            else
                std::memcpy(op, src, length);
            op += length;
        } else {
            // Overlapping copy: the pattern of `offset` bytes repeats; each step
            // copies everything written since src, doubling the step.
            unsigned char* const stop = op + length;
            while (op < stop) {
                const size_t step = std::min(size_t(op - src), size_t(stop - op));
                std::memcpy(op, src, step);
                op += step;
            }
        }
    }
    return long(op - out);
}
