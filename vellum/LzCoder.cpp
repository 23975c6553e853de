#include "LzCoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Word-wise comparisons and searches below read the first differing byte from
// the lowest bits of a load.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian loads assumed");

namespace
{

// Farthest a match may reach back.
constexpr unsigned int kWindow = 100000;
// A match must be longer than this to replace a literal.
constexpr unsigned int kMinBest = 3;

uint64_t load64(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// v holds n zeros. Written as one memset: the tables are cleared at every
// encoding, and a filling loop over them costs more than the search in them.
template <typename T> void assignZeros(std::vector<T>& v, size_t n)
{
    static_assert(std::is_trivially_copyable<T>::value, "cleared bytewise");
    v.resize(n);
    if (n)
        std::memset(static_cast<void*>(v.data()), 0, n * sizeof(T));
}

uint32_t load32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The rarest byte value, the lowest of those equally rare.
unsigned char rarestByte(const uint32_t counts[256])
{
    unsigned int best = 0;
    for (unsigned int v = 1; v < 256; ++v) {
        if (counts[v] < counts[best])
            best = v;
    }
    return static_cast<unsigned char>(best);
}

unsigned char chooseMarker(const unsigned char* in, unsigned int n)
{
    uint32_t counts[256] = {};
    for (unsigned int i = 0; i < n; ++i)
        ++counts[in[i]];
    return rarestByte(counts);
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

// Number of leading bytes that agree between a and b, at most limit.
unsigned int commonLength(const unsigned char* a, const unsigned char* b, unsigned int limit)
{
    unsigned int k = 0;
#ifdef __SSE2__
    // Sixteen bytes a step: screens agree over long spans.
    while (k + 16 <= limit) {
        const __m128i eq = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k)));
        const unsigned int mask = unsigned(_mm_movemask_epi8(eq)) ^ 0xFFFFu;
        if (mask)
            return k + static_cast<unsigned int>(__builtin_ctz(mask));
        k += 16;
    }
#endif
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

// Positions listed without a check per position: the list has room for as
// many as it was begun with, and its storage is kept from list to list
// without being cleared.
class PositionList
{
public:
    void begin(size_t most)
    {
        if (most > m_capacity) {
            m_items.reset(new uint32_t[most]);
            m_capacity = most;
        }
        m_size = 0;
    }
    void push(uint32_t position) { m_items[m_size++] = position; }
    const uint32_t* data() const { return m_items.get(); }
    size_t size() const { return m_size; }

private:
    std::unique_ptr<uint32_t[]> m_items;
    size_t m_capacity = 0;
    size_t m_size = 0;
};

// Positions chained by bucket, newest first. Positions join in the order
// given, only as far as the searches have come, so that a chain holds no
// position a search may not use; each is one step to add, where sorting
// them into buckets took several passes over scattered memory.
class Chains
{
public:
    // About four positions a chain: a table of heads that stays in the
    // second-level cache costs less than the few more steps of a search.
    static unsigned int bitsFor(size_t count)
    {
        unsigned int bits = 4;
        while (bits < 20 && (size_t(4) << bits) < count)
            ++bits;
        return bits;
    }

    // Starts over with `positions` (ascending, kept by the caller) to add.
    void reset(const PositionList* positions, unsigned int bits)
    {
        m_positions = positions->data();
        m_count = positions->size();
        assignZeros(m_head, size_t(1) << bits);
        m_next.resize(m_count);
        m_added = 0;
    }

    // Adds the positions below `limit` not added yet.
    template <typename BucketOf> void addBelow(uint32_t limit, BucketOf bucketOf)
    {
        const uint32_t* const pos = m_positions;
        const size_t n = m_count;
        uint32_t* const next = m_next.data();
        size_t k = m_added;
        for (; k < n && pos[k] < limit; ++k) {
            uint32_t& head = m_head[bucketOf(pos[k])];
            next[k] = head;
            head = uint32_t(k + 1);
        }
        m_added = k;
    }

    // Links are position indexes plus one; 0 ends a chain.
    uint32_t head(size_t b) const { return m_head[b]; }
    uint32_t next(uint32_t link) const { return m_next[link - 1]; }
    uint32_t position(uint32_t link) const { return m_positions[link - 1]; }

private:
    const uint32_t* m_positions = nullptr;
    size_t m_count = 0;
    std::vector<uint32_t> m_head;
    std::vector<uint32_t> m_next;
    size_t m_added = 0;
};

uint32_t hashBucket(uint32_t key, unsigned int bits)
{
    return (key * 2654435761u) >> (32 - bits);
}

uint32_t hashBucket64(uint64_t key, unsigned int bits)
{
    return uint32_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

// The match search of the run-time encoder. It finds what the reference search
// finds: the greatest length min(agreement, offset, bytes left) over the
// offsets 4 to the window (3 gives at most 3 bytes), then the smallest offset
// that reaches it. Instead of trying every offset it looks only where a match
// of 4 or more can start, and it knows screens: they are mostly runs of one
// 16-bit pixel, a two-byte pattern repeating.
//
// A position whose first 4 bytes repeat a two-byte pattern lies in a stretch
// where that pattern repeats; the run at such a position is the number of
// bytes to the stretch's end. Two positions with the same pattern agree exactly
// as far as the shorter of their runs when the runs differ; when the runs are
// equal they agree on the run and then as far as the bytes after the two
// stretches agree. So a stretch with the pattern of p offers only three
// distinct candidates: its oldest position, the position whose run equals p's
// run, and the oldest position with a shorter run. Once a match as long as p's
// run is found, only stretches followed by the byte that ends p's run can
// give more; they have a chain of their own.
//
// Positions that start no such pattern can only match each other; they are
// chained by their first 4 bytes and compared directly.
//
// A match of 8 bytes or more needs a position that starts with p's first 8
// bytes. Unless those 8 bytes are all one pattern, the positions that start
// with them are far fewer than those that share 4: a second index by 8 bytes
// (positions of no pattern, and periodic ones that run less than 8) is
// searched first, and the wider search only when it offers nothing that long.
//
// Searches are asked for positions ever further on, so positions and stretches
// join their chains only as the searches reach them: a chain holds, newest
// first, only what a search at p may use, and is followed back until it leaves
// the window.
class MatchFinder
{
public:
    // Indexes `in` for the searches that follow, reusing the storage of the
    // last input: a screen's indexes run to megabytes, and fresh pages for
    // them cost as much as building them.
    void reset(const unsigned char* in, unsigned int n)
    {
        m_in = in;
        m_n = n;
        m_runBegin = 1;
        m_runEnd = 0;
        std::memset(m_counts, 0, sizeof m_counts);
        if (n < 4) {
            for (unsigned int k = 0; k < n; ++k)
                ++m_counts[in[k]];
            return;
        }
        // Bit k of `same` tells whether byte k + 2 repeats byte k: a position
        // is periodic where two such bits in a row are set, and a stretch is a
        // row of set bits, found a word of them at a time.
        const unsigned int m = n - 2;
        std::vector<uint64_t>& same = m_same;
        assignZeros(same, m / 64 + 2);
        unsigned int k = 0;
#ifdef __SSE2__
        for (; k + 16 <= m; k += 16) {
            const __m128i eq = _mm_cmpeq_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k + 2)));
            same[k >> 6] |= uint64_t(unsigned(_mm_movemask_epi8(eq))) << (k & 63);
        }
#endif
        for (; k < m; ++k)
            same[k >> 6] |= uint64_t(in[k + 2] == in[k]) << (k & 63);
        // The first periodic position from x on, or m when there is none.
        auto nextPeriodic = [&same, m](unsigned int x) {
            size_t i = x >> 6;
            uint64_t w = same[i] & (same[i] >> 1 | same[i + 1] << 63) & (~0ull << (x & 63));
            while (!w) {
                if ((++i << 6) >= m)
                    return m;
                w = same[i] & (same[i] >> 1 | same[i + 1] << 63);
            }
            return std::min(m, unsigned(i << 6) + unsigned(__builtin_ctzll(w)));
        };
        // The first byte from x + 2 on that does not repeat the one 2 before.
        auto stretchEndFrom = [&same, m](unsigned int x) {
            size_t i = x >> 6;
            uint64_t w = ~same[i] & (~0ull << (x & 63));
            while (!w)
                w = ~same[++i];
            return std::min(m, unsigned(i << 6) + unsigned(__builtin_ctzll(w))) + 2;
        };

        PositionList& others = m_otherList;
        PositionList& eights = m_eightList;
        std::vector<Stretch>& stretches = m_stretchList;
        others.begin(n);
        eights.begin(n);
        stretches.clear();
        // Positions from here on have fewer than 8 bytes from them on.
        const unsigned int lastEights = n >= 7 ? n - 7 : 0;
        // The byte counts for the marker come with the walk: a stretch is
        // counted from its pattern and length, the bytes between stretches one
        // by one. Bytes below `counted` are in the counts already.
        uint32_t* const counts = m_counts;
        unsigned int counted = 0;
        unsigned int x = 0;
        while (x + 4 <= n) {
            // Positions that start no pattern, up to the next that does.
            const unsigned int y = std::min(nextPeriodic(x), n - 3);
            for (unsigned int k = std::max(x, counted); k < y; ++k)
                ++counts[in[k]];
            counted = std::max(counted, y);
            for (; x < std::min(y, lastEights); ++x) {
                others.push(x);
                eights.push(x);
            }
            for (; x < y; ++x)
                others.push(x);
            if (x + 4 > n)
                break;
            // Positions up to end - 4 run 4 bytes or more; end - 3 runs less.
            const unsigned int end = stretchEndFrom(x);
            if (counted < end) {
                // in[x], in[x + 1], in[x], ... up to end.
                const unsigned int from = std::max(x, counted);
                const unsigned int atX = (end - from + 1 - ((from - x) & 1)) / 2;
                counts[in[x]] += atX;
                counts[in[x + 1]] += end - from - atX;
                counted = end;
            }
            stretches.push_back({x, end});
            if (in[x] != in[x + 1] && x + 1 <= end - 4)
                stretches.push_back({x + 1, end});
            // Those that run less than 8 bytes differ from the pattern within
            // their first 8.
            for (unsigned int q = std::max(x, end - std::min(end, 7u)); q + 4 <= end && q + 8 <= n;
                 ++q)
                eights.push(q);
            x = end - 3;
        }

        for (unsigned int k = counted; k < n; ++k)
            ++counts[in[k]];

        // Stretches join their chains as the searches come to them.
        m_byPattern.reset(stretches.size());
        m_byFollower.reset(stretches.size());
        m_stretchesAdded = 0;

        m_otherBits = Chains::bitsFor(others.size());
        m_others.reset(&others, m_otherBits);
        m_eightBits = Chains::bitsFor(eights.size());
        m_byEight.reset(&eights, m_eightBits);
    }

    // The marker of the input given to reset(): its rarest byte value.
    unsigned char marker() const { return rarestByte(m_counts); }

    // The reference search's choice at p: the length (3 when nothing longer
    // exists) and its smallest offset (0 then).
    void find(unsigned int p, unsigned int window, unsigned int left, unsigned int* bestLength,
        unsigned int* bestOffset)
    {
        *bestLength = 3;
        *bestOffset = 0;
        if (window < 4 || left < 4)
            return;
        // A match of 8 or more can only start where p's first 8 bytes repeat.
        // Where those bytes are not all one pattern, the positions that start
        // with them are few: that index is searched first, and the wider
        // search is left for when it offers nothing that long.
        const bool isPeriodic = periodic(p);
        if (left >= 8 && (!isPeriodic || runAt(p) < 8) && findByEight(p, window, left, bestLength, bestOffset))
            return;
        if (isPeriodic)
            findInStretches(p, window, left, bestLength, bestOffset);
        else
            findAmongOthers(p, window, left, bestLength, bestOffset);
    }

private:
    struct Stretch {
        uint32_t first; // its first position with the pattern it is kept under
        uint32_t end; // where the pattern stops repeating
    };
    // Stretches chained by a key, newest first, as the searches reach them.
    // Each is also linked to the nearest older one of its chain that is
    // longer: a search that needs more length than a stretch has steps over
    // all up to that one at once.
    struct StretchChains {
        // Per stretch, side by side: a step reads all three. Links are
        // indexes plus one, 0 ends a chain.
        struct Node {
            uint32_t next;
            uint32_t longer;
            uint32_t length;
        };
        std::vector<uint32_t> head;
        std::vector<Node> nodes;
        unsigned int bits = 4;

        void reset(size_t count)
        {
            bits = Chains::bitsFor(count);
            assignZeros(head, size_t(1) << bits);
            nodes.resize(count);
        }
        void add(uint32_t k, uint32_t key, uint32_t length)
        {
            uint32_t& h = head[hashBucket(key, bits)];
            uint32_t l = h;
            while (l && nodes[l - 1].length <= length)
                l = nodes[l - 1].longer;
            nodes[k] = {h, l, length};
            h = k + 1;
        }
        uint32_t first(uint32_t key) const { return head[hashBucket(key, bits)]; }
    };
    static uint32_t stretchLength(const Stretch& st) { return st.end - st.first; }

    bool periodic(unsigned int x) const
    {
        return m_in[x + 2] == m_in[x] && m_in[x + 3] == m_in[x + 1];
    }
    uint16_t pattern(unsigned int x) const { return uint16_t(m_in[x] | m_in[x + 1] << 8); }
    uint32_t followKey(const Stretch& st) const
    {
        return pattern(st.first) | uint32_t(m_in[st.end]) << 16;
    }
    unsigned int stretchEnd(unsigned int x) const
    {
        // Compared a word at a time: a screen's runs are long.
        const unsigned int e = x + 4;
        return e + commonLength(m_in + e, m_in + e - 2, m_n - e);
    }

    // The run at a periodic position p (p only grows from call to call: each
    // stretch is measured once).
    unsigned int runAt(unsigned int p)
    {
        if (p < m_runBegin || p + 4 > m_runEnd) {
            m_runBegin = p;
            m_runEnd = stretchEnd(p);
        }
        return m_runEnd - p;
    }

    void findInStretches(unsigned int p, unsigned int window, unsigned int left,
        unsigned int* bestLength, unsigned int* bestOffset)
    {
        const unsigned int run = runAt(p);
        const unsigned int lo = p - window;
        const unsigned int hi = p - 4;
        const uint16_t key = pattern(p);
        // Positions with the pattern lie `step` apart: 1 for a pixel of two
        // equal bytes, 2 otherwise.
        const unsigned int shift = m_in[p] == m_in[p + 1] ? 0 : 1;
        auto alignUp = [shift](const Stretch& s, unsigned int v) {
            return v <= s.first ? s.first : s.first + (((v - s.first + shift) >> shift) << shift);
        };
        auto alignDown = [shift](const Stretch& s, unsigned int v) {
            return s.first + (((v - s.first) >> shift) << shift);
        };
        auto aligned = [shift](const Stretch& s, unsigned int v) {
            return v >= s.first && ((v - s.first) & shift) == 0;
        };
        // The position of a stretch whose run equals p's, if it lies in [bottom, top].
        auto equalRun
            = [&](const Stretch& s, unsigned int bottom, unsigned int top, unsigned int* t) {
                  if (run > s.end)
                      return false;
                  *t = s.end - run;
                  return *t >= bottom && *t <= top && aligned(s, *t);
              };

        addStretches(hi);
        const Stretch* const stretches = m_stretchList.data();

        // Every kind of candidate up to p's run, newest stretch first, until a
        // match as long as p's run is found. A stretch offers at most its own
        // length: those no longer than the best so far are stepped over by
        // their links. Ends only fall going back: once a stretch ends before
        // the window, so does every older one.
        const unsigned int most = std::min(run, left);
        unsigned int best = 3;
        for (uint32_t link = m_byPattern.first(key); link && best < most;) {
            const Stretch& s = stretches[link - 1];
            if (s.end - 4 < lo)
                break;
            if (m_byPattern.nodes[link - 1].length <= best) {
                link = m_byPattern.nodes[link - 1].longer;
                continue;
            }
            link = m_byPattern.nodes[link - 1].next;
            if (pattern(s.first) != key)
                continue;
            const unsigned int qa = alignUp(s, std::max(s.first, lo));
            const unsigned int top = std::min(s.end - 4, hi);
            if (qa > top || p - qa <= best)
                continue;
            const unsigned int qb = alignDown(s, top);
            const bool haveT = run <= s.end;
            const unsigned int t = haveT ? s.end - run : 0;
            // Positions with a run as long as p's or longer agree on p's run.
            if (haveT && qa < t)
                best = std::max(best, std::min(most, p - qa));
            unsigned int te;
            if (equalRun(s, qa, qb, &te))
                best = std::max(best, std::min(most, p - te));
            // Positions with a shorter run agree on their own run.
            const unsigned int q = haveT ? alignUp(s, std::max(qa, t + 1)) : qa;
            if (q <= qb)
                best = std::max(best, std::min({s.end - q, p - q, left}));
        }

        // Beyond p's run only an equal run followed by the same byte helps.
        // Those stretches are chained by pattern and following byte, newest
        // first: the first found of the greatest length has the smallest
        // offset.
        unsigned int bestT = 0;
        bool runsPast = false; // bestT holds the position of `best`
        if (best >= run && p + run < m_n) {
            const uint32_t follow = uint32_t(key) | uint32_t(m_in[p + run]) << 16;
            for (uint32_t link = m_byFollower.first(follow); link && best < left;) {
                const Stretch& st = stretches[link - 1];
                if (st.end - 4 < lo)
                    break;
                // Only a stretch as long as p's run holds a position with it.
                if (m_byFollower.nodes[link - 1].length < run) {
                    link = m_byFollower.nodes[link - 1].longer;
                    continue;
                }
                link = m_byFollower.nodes[link - 1].next;
                unsigned int t;
                if (followKey(st) != follow
                    || !equalRun(st, std::max(st.first, lo), std::min(st.end - 4, hi), &t))
                    continue;
                const unsigned int limit = std::min(p - t, left);
                if (limit <= best || m_in[st.end + (best - run)] != m_in[p + best])
                    continue;
                const unsigned int length
                    = run + commonLength(m_in + st.end, m_in + p + run, limit - run);
                if (length > best) {
                    best = length;
                    bestT = t;
                    runsPast = true;
                }
            }
        }
        if (best <= 3)
            return;
        *bestLength = best;
        if (runsPast) {
            *bestOffset = p - bestT;
            return;
        }

        // The smallest offset that reaches `best`, p's run or less: the newest
        // position whose own run or p's reaches it, in a stretch at least
        // that long.
        const unsigned int need = best;
        for (uint32_t link = m_byPattern.first(key); link;) {
            const Stretch& s = stretches[link - 1];
            if (s.end - 4 < lo)
                break;
            if (m_byPattern.nodes[link - 1].length < need) {
                link = m_byPattern.nodes[link - 1].longer;
                continue;
            }
            link = m_byPattern.nodes[link - 1].next;
            if (pattern(s.first) != key || s.first > p - need)
                continue;
            const unsigned int bottom = std::max(s.first, lo);
            const unsigned int top = std::min(s.end - 4, p - need);
            if (s.end < need || s.end - need < bottom || alignUp(s, bottom) > top)
                continue;
            const unsigned int q = alignDown(s, std::min(top, s.end - need));
            if (q >= bottom) {
                *bestOffset = p - q;
                return;
            }
        }
        *bestLength = 3; // not reached: the first pass found a position that reaches `need`
    }

    // Chains the stretches that start at hi or before, not chained yet; those
    // with a byte after them also by that byte.
    void addStretches(unsigned int hi)
    {
        const Stretch* const stretches = m_stretchList.data();
        const size_t count = m_stretchList.size();
        size_t k = m_stretchesAdded;
        for (; k < count && stretches[k].first <= hi; ++k) {
            const Stretch& st = stretches[k];
            m_byPattern.add(uint32_t(k), pattern(st.first), stretchLength(st));
            if (st.end < m_n)
                m_byFollower.add(uint32_t(k), followKey(st), stretchLength(st));
        }
        m_stretchesAdded = k;
    }

    bool findByEight(unsigned int p, unsigned int window, unsigned int left,
        unsigned int* bestLength, unsigned int* bestOffset)
    {
        const uint64_t key = load64(m_in + p);
        const unsigned int bits = m_eightBits;
        m_byEight.addBelow(
            p - 3, [this, bits](uint32_t q) { return hashBucket64(load64(m_in + q), bits); });
        const size_t b = hashBucket64(key, bits);
        return searchPositions(m_byEight, b, p, window, left, left, 7,
            [&](unsigned int q) { return load64(m_in + q) == key; }, bestLength, bestOffset);
    }

    void findAmongOthers(unsigned int p, unsigned int window, unsigned int left,
        unsigned int* bestLength, unsigned int* bestOffset)
    {
        const uint32_t key = load32(m_in + p);
        const unsigned int bits = m_otherBits;
        m_others.addBelow(
            p - 3, [this, bits](uint32_t q) { return hashBucket(load32(m_in + q), bits); });
        const size_t b = hashBucket(key, bits);
        // Nothing here runs 8 bytes or more: that search has been made.
        searchPositions(m_others, b, p, window, std::min(left, 7u), left, 3,
            [&](unsigned int q) { return load32(m_in + q) == key; }, bestLength, bestOffset);
    }

    // The search among the positions of bucket b that `same` accepts, for a
    // length above `floor`, ending at the first that reaches `most`; false
    // when there is none.
    template <typename Same>
    bool searchPositions(Chains& index, size_t b, unsigned int p, unsigned int window,
        unsigned int most, unsigned int left, unsigned int floor, Same same, unsigned int* bestLength,
        unsigned int* bestOffset)
    {
        const unsigned int lo = p - window;
        // Newest first: on equal lengths the first found has the smallest
        // offset, and a length is capped by its offset, so a candidate whose
        // offset is no longer than the best length so far is passed over.
        // A longer match agrees on the bytes up to `best`: the word that ends
        // there is compared first, which turns most candidates away at once.
        unsigned int best = floor;
        unsigned int bestQ = 0;
        auto tailAgrees = [this, p](unsigned int q, unsigned int upTo) {
            return upTo >= 7 ? load64(m_in + q + upTo - 7) == load64(m_in + p + upTo - 7)
                             : load32(m_in + q + upTo - 3) == load32(m_in + p + upTo - 3);
        };
        for (uint32_t link = index.head(b); link; link = index.next(link)) {
            const unsigned int q = index.position(link);
            if (q < lo)
                break;
            const unsigned int limit = std::min(p - q, left);
            if (limit <= best || !tailAgrees(q, best) || !same(q))
                continue;
            const unsigned int length = commonLength(m_in + p, m_in + q, limit);
            if (length > best) {
                best = length;
                bestQ = q;
                if (best >= most)
                    break;
            }
        }
        if (best <= floor)
            return false;
        *bestLength = best;
        *bestOffset = p - bestQ;
        return true;
    }

    const unsigned char* m_in = nullptr;
    unsigned int m_n = 0;
    StretchChains m_byPattern;
    StretchChains m_byFollower;
    size_t m_stretchesAdded = 0;
    Chains m_others;
    unsigned int m_otherBits = 4;
    Chains m_byEight;
    unsigned int m_eightBits = 4;
    unsigned int m_runBegin = 1;
    unsigned int m_runEnd = 0;
    // Scratch of reset(), kept for the next one.
    std::vector<uint64_t> m_same;
    PositionList m_otherList;
    PositionList m_eightList;
    std::vector<Stretch> m_stretchList;
    uint32_t m_counts[256];
};

// Reads one varint; false when the input ends inside it or it does not fit in
// 32 bits.
inline __attribute__((always_inline)) bool readVarSize(
    const unsigned char*& ip, const unsigned char* end, uint32_t& value)
{
    if (ip >= end)
        return false;
    // One byte, most lengths and the shortest offsets, on a path of its own.
    const unsigned char first = *ip++;
    if (!(first & 0x80)) {
        value = first;
        return true;
    }
    uint64_t v = first & 0x7F;
    for (int k = 1; k < 5; ++k) {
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

// The first byte equal to b in [p, end), or end. Literal runs between tokens
// are mostly short: the first 16 bytes are looked at in place, longer runs go
// to memchr.
inline __attribute__((always_inline)) const unsigned char* findByte(
    const unsigned char* p, const unsigned char* end, unsigned char b)
{
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t pattern = ones * b;
    for (int k = 0; k < 2 && end - p >= 8; ++k, p += 8) {
        const uint64_t x = load64(p) ^ pattern;
        // The lowest set bit marks the first zero byte of x exactly.
        const uint64_t zero = (x - ones) & ~x & (ones << 7);
        if (zero)
            return p + (__builtin_ctzll(zero) >> 3);
    }
    const void* found = std::memchr(p, b, size_t(end - p));
    return found ? static_cast<const unsigned char*>(found) : end;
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
    // The finder's storage is kept a thread for the next call; the finder
    // itself works as a local, which the compiler knows nothing else writes.
    thread_local MatchFinder kept;
    MatchFinder finder(std::move(kept));
    finder.reset(in, n);
    const unsigned char marker = finder.marker();
    unsigned int o = 0;
    out[o++] = marker;
    unsigned int p = 0;
    unsigned int left = n;
    do {
        unsigned int bestLength;
        unsigned int bestOffset;
        finder.find(p, std::min(p, kWindow), left, &bestLength, &bestOffset);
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
    kept = std::move(finder);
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
        if (*ip != marker) {
            // Literals come in runs up to the next marker.
            const unsigned char* mark = findByte(ip, iend, marker);
            const size_t run = size_t(mark - ip);
            if (run > size_t(oend - op))
                return -1;
            if (run <= 16 && iend - ip >= 16 && oend - op >= 16)
                std::memcpy(op, ip, 16);
            else
                std::memcpy(op, ip, run);
            op += run;
            ip = mark;
            if (ip == iend)
                break;
        }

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
        if (offset >= length && length <= 32 && size_t(oend - op) >= 32) {
            // Most matches: 32 bytes read, then written, whatever the
            // length. The encoder's matches never overlap themselves, so the
            // bytes they need lie before op; those read past the match (for
            // a short offset, bytes at and after op) land past it and are
            // overwritten by what follows. Read whole before anything is
            // written, as a short offset's source and target overlap.
            unsigned char block[32];
            std::memcpy(block, src, 32);
            std::memcpy(op, block, 32);
            op += length;
        } else if (offset >= 16 && length <= 64 && size_t(oend - op) >= length + 16) {
            // Short copies move whole 16-byte chunks: each chunk reads only
            // bytes that are final already, and the spare bytes past the end
            // are overwritten by what follows.
            for (uint32_t k = 0; k < length; k += 16)
                std::memcpy(op + k, src + k, 16);
            op += length;
        } else if (offset >= length) {
            std::memcpy(op, src, length);
            op += length;
        } else if (offset < 16 && size_t(oend - op) >= size_t(length) + 16) {
            // A run of a short pattern (a pixel repeated, say): the pattern
            // laid out over 16 bytes, stored a whole number of patterns apart;
            // the spare bytes past the end are overwritten by what follows.
            unsigned char pattern[16];
            for (unsigned int i = 0; i < 16; ++i)
                pattern[i] = src[i % offset];
            const unsigned int step = 16 - 16 % offset;
            unsigned char* const stop = op + length;
            for (unsigned char* at = op; at < stop; at += step)
                std::memcpy(at, pattern, 16);
            op = stop;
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
