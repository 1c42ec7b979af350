/*
 * Hashes a stream in 64-byte blocks, with either portable code or the processor's SHA
 * instructions; both leave the same words in state_. update completes a partly filled block first,
 * hashes whole blocks straight from the caller's memory and keeps the rest in pending_. finish
 * sends the padding through update as well, then writes the state out as bytes. The hexadecimal
 * functions convert finished digests to text and back.
 */
#include "platform/sha256.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define LEDG_SHA_INSTRUCTIONS 1
#endif

namespace ledg {

namespace {

// One constant per round, in round order; blocks_sha loads them four at a time.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Assembling the word from single bytes makes the result independent of the machine's byte order
// and of alignment: bytes 01 02 03 04 give 0x01020304.
std::uint32_t load_be(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// data must hold count * 64 bytes; state is updated in place, so successive calls continue the
// same hash.
void blocks_portable(std::uint32_t* state, const std::uint8_t* data, std::size_t count) {
    for (; count > 0; --count, data += 64) {
        std::uint32_t w[64];
        for (int t = 0; t < 16; ++t) w[t] = load_be(data + 4 * t);
        // The 16 message words are stretched to 64, each from words 2, 7, 15 and 16 places back.
        // The unsigned sums wrap modulo 2^32, as the algorithm requires.
        for (int t = 16; t < 64; ++t) {
            const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) +
                                     ((e & f) ^ (~e & g)) + kRound[t] + w[t];
            const std::uint32_t t2 =
                (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // The state from before the block is added to the result of its rounds, which chains the
        // blocks together.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#ifdef LEDG_SHA_INSTRUCTIONS

bool has_sha_instructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    // These flags must be taken from c now, because the next query overwrites all four registers.
    // blocks_sha needs SSSE3 and SSE4.1 for its shuffles and blends besides the SHA instructions.
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && (b & (1u << 29));
}

// Four rounds per step; the state is kept as the instructions want it (ABEF and CDGH).
__attribute__((target("sha,sse4.1,ssse3"))) void blocks_sha(std::uint32_t* state,
                                                            const std::uint8_t* data,
                                                            std::size_t count) {
    // This shuffle mask reverses the bytes within each 32-bit word, doing for four words what
    // load_be does for one.
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    // The vector names list the words from the highest lane to the lowest. The two shuffles, the
    // shift and the blend regroup the state from a to d and e to h into the two halves that
    // sha256rnds2 takes.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; count > 0; --count, data += 64) {
        const __m128i abef_start = abef, cdgh_start = cdgh;
        __m128i w[4];
        // Sixteen steps of four rounds make the 64 rounds; w is a ring holding the last 16 message
        // words.
        for (int i = 0; i < 16; ++i) {
            __m128i m;
            if (i < 4) {
                m = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byte_swap);
            } else {
                // w[i % 4] still holds the words of step i - 4.
                const __m128i part =
                    _mm_add_epi32(_mm_sha256msg1_epu32(w[i % 4], w[(i + 1) % 4]),
                                  _mm_alignr_epi8(w[(i + 3) % 4], w[(i + 2) % 4], 4));
                // part already has the terms from 16, 15 and 7 words back. msg2 adds the one from
                // 2 back, which for the upper two words depends on the lower two it has just made.
                m = _mm_sha256msg2_epu32(part, w[(i + 3) % 4]);
            }
            w[i % 4] = m;
            __m128i k =
                _mm_add_epi32(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * i)));
            // Each instruction does two rounds with the low two words of k and returns the new
            // ABEF; the old ABEF serves as the new CDGH. So the variables swap roles, and after
            // the second call both names are right again.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
            // Brings the upper two words down for the second pair of rounds.
            k = _mm_shuffle_epi32(k, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, k);
        }
        abef = _mm_add_epi32(abef, abef_start);
        cdgh = _mm_add_epi32(cdgh, cdgh_start);
    }

    // Undoes the regrouping, so that state is back in the order a to h that finish and
    // blocks_portable expect.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

#endif

}  // namespace

Sha256::Sha256(Engine engine)
    : engine_(engine), state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::blocks(const std::uint8_t* data, std::size_t count) {
#ifdef LEDG_SHA_INSTRUCTIONS
    // The processor is queried once, at the first call; later calls reuse the answer.
    static const bool fast = has_sha_instructions();
    if (fast && engine_ == Engine::Best) return blocks_sha(state_.data(), data, count);
#endif
    blocks_portable(state_.data(), data, count);
}

void Sha256::update(std::span<const std::byte> data) {
    auto p = reinterpret_cast<const std::uint8_t*>(data.data());
    std::size_t n = data.size();
    total_ += n;
    // Between calls pending_size_ stays below 64. With 60 bytes pending and 100 arriving, 4
    // complete the block, 64 are hashed directly and 32 remain pending.
    if (pending_size_ > 0) {
        const std::size_t take = std::min(n, pending_.size() - pending_size_);
        std::memcpy(pending_.data() + pending_size_, p, take);
        pending_size_ += take;
        p += take;
        n -= take;
        if (pending_size_ < pending_.size()) return;
        blocks(pending_.data(), 1);
        pending_size_ = 0;
    }
    if (n >= 64) {
        blocks(p, n / 64);
        p += n / 64 * 64;
        n %= 64;
    }
    std::memcpy(pending_.data(), p, n);
    pending_size_ = n;
}

Sha256Digest Sha256::finish() {
    // The message length must be taken before the padding goes through update, which adds to
    // total_.
    const std::uint64_t bits = total_ * 8;
    std::uint8_t tail[128] = {0x80};
    // Padding is the byte 0x80, zeros up to 56 modulo 64, and the bit count in eight big-endian
    // bytes. With 3 bytes pending, pad is 53 and one block is filled; with 60 pending there is no
    // room for the count, so pad is 60 and two blocks are filled. Either way nothing stays
    // pending.
    const std::size_t pad = (pending_size_ < 56 ? 56 : 120) - pending_size_;
    for (int i = 0; i < 8; ++i) tail[pad + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    update(std::as_bytes(std::span(tail, pad + 8)));
    Sha256Digest out;
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
    return out;
}

Sha256Digest sha256(std::span<const std::byte> data) {
    Sha256 h;
    h.update(data);
    return h.finish();
}

std::string to_hex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (std::uint8_t b : digest) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::optional<Sha256Digest> from_hex(std::string_view text) {
    if (text.size() != 64) return std::nullopt;
    Sha256Digest digest;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const char* first = text.data() + 2 * i;
        const auto [end, error] = std::from_chars(first, first + 2, digest[i], 16);
        // from_chars stops at the first character that is no digit, so "4g" parses as 4 without an
        // error; the end test rejects it.
        if (error != std::errc() || end != first + 2) return std::nullopt;
    }
    return digest;
}

}  // namespace ledg
