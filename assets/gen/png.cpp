/*
 * Writes image files without a compression library. encodePng filters each RGBA row with Sub,
 * compresses the result through deflateFixed, wraps it in a zlib stream ending in an Adler-32, and
 * frames it in PNG chunks checked by a local CRC-32. deflateFixed emits a single fixed-code block
 * through BitWriter; literalOrLength and match turn symbols and back-references into codes and
 * extra bits. encodeBmpRgba writes a bottom-up 32-bit bitmap with channel masks. encodeIco stores
 * one encodePng result per entry behind a directory of offsets.
 */
#include "png.h"

#include <array>
#include <cstring>

namespace {

void put32be(std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void put32le(std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void put16le(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// The table is built once, on the first call. The running value is inverted on entry and the
// result on exit, so passing an earlier result in as crc continues one checksum over data split
// across calls.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Both sums are reduced after every byte, so neither can overflow; an empty input gives 1.
uint32_t adler32(const std::vector<uint8_t>& d) {
    uint32_t a = 1, b = 0;
    for (uint8_t x : d) {
        a = (a + x) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// Bits go out least significant first; Huffman codes most significant first.
struct BitWriter {
    std::vector<uint8_t> out;
    // acc holds the n bits not yet written out, the oldest in the lowest positions.
    uint32_t acc = 0;
    int n = 0;
    // v must fit in count bits, because any higher bits would be ORed into later positions. Fewer
    // than 8 bits remain after each call, so counts up to 24 stay within acc.
    void bits(uint32_t v, int count) {
        acc |= v << n;
        n += count;
        while (n >= 8) {
            out.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            n -= 8;
        }
    }
    // Reverses the low len bits so the code's most significant bit goes out first: c=0b110 with
    // len 3 becomes 0b011.
    void code(uint32_t c, int len) {
        uint32_t r = 0;
        for (int i = 0; i < len; ++i) r |= ((c >> i) & 1) << (len - 1 - i);
        bits(r, len);
    }
    // The last partial byte is padded with zero bits.
    void flush() {
        if (n > 0) out.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        n = 0;
    }
};

void literalOrLength(BitWriter& w, int sym) {
    // Symbols 0 to 143 take 8-bit codes from 0x30, 144 to 255 take 9-bit codes from 0x190, 256 to
    // 279 take 7-bit codes from 0, and anything higher takes 8-bit codes from 0xC0. Symbol 65, for
    // example, becomes 0x71 in 8 bits.
    if (sym < 144) w.code(0x30 + sym, 8);
    else if (sym < 256) w.code(0x190 + sym - 144, 9);
    else if (sym < 280) w.code(sym - 256, 7);
    else w.code(0xC0 + sym - 280, 8);
}

// Each base is the smallest length or distance its code covers; the extra bits carry the offset
// above that base.
const int kLenBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Expects len in 3..258 and dist in 1..32768. For len 20 the downward scan stops at index 12 (base
// 19), giving symbol 269 with extra bit value 1. For dist 100 it stops at index 13 (base 97),
// written as the 5-bit code 13 with 3 in five extra bits.
void match(BitWriter& w, int len, int dist) {
    int l = 28;
    while (kLenBase[l] > len) --l;
    literalOrLength(w, 257 + l);
    w.bits(static_cast<uint32_t>(len - kLenBase[l]), kLenExtra[l]);
    int d = 29;
    while (kDistBase[d] > dist) --d;
    w.code(static_cast<uint32_t>(d), 5);
    w.bits(static_cast<uint32_t>(dist - kDistBase[d]), kDistExtra[d]);
}

// One final block with the fixed codes; back-references found through a hash of three
// bytes (the most recent position only), inside the 32 KiB window.
std::vector<uint8_t> deflateFixed(const std::vector<uint8_t>& in) {
    BitWriter w;
    w.bits(1, 1);  // final block
    w.bits(1, 2);  // fixed Huffman codes
    // Maps each 15-bit hash to the latest position that had it; -1 means none yet.
    std::vector<int> head(1 << 15, -1);
    auto hash = [&](size_t i) {
        return ((in[i] << 10) ^ (in[i + 1] << 5) ^ in[i + 2]) & ((1 << 15) - 1);
    };
    size_t i = 0;
    while (i < in.size()) {
        int bestLen = 0, bestDist = 0;
        // With fewer than three bytes left, nothing can be hashed or start a match, so these bytes
        // go out as literals.
        if (i + 3 <= in.size()) {
            int h = hash(i);
            int cand = head[h];
            // The current position replaces the candidate before the comparison, so each slot
            // always holds the newest position.
            head[h] = static_cast<int>(i);
            // The bytes are compared afterwards, because different triples can share a hash. The
            // run may extend past i into itself, so a distance of 1 repeats one byte for up to 258
            // bytes.
            if (cand >= 0 && i - cand <= 32768) {
                int len = 0;
                while (len < 258 && i + len < in.size() && in[cand + len] == in[i + len]) ++len;
                if (len >= 3) {
                    bestLen = len;
                    bestDist = static_cast<int>(i - cand);
                }
            }
        }
        if (bestLen) {
            match(w, bestLen, bestDist);
            // Positions inside the match are hashed too, so later data can refer back into it;
            // positions without three following bytes are skipped.
            for (size_t j = i + 1; j < i + bestLen && j + 3 <= in.size(); ++j) head[hash(j)] = static_cast<int>(j);
            i += bestLen;
        } else {
            literalOrLength(w, in[i]);
            ++i;
        }
    }
    // Symbol 256 ends the block, and flush writes out the padded last byte.
    literalOrLength(w, 256);
    w.flush();
    return w.out;
}

// The CRC covers the type and the data but not the length, as in the PNG chunk layout.
void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    put32be(png, static_cast<uint32_t>(data.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32be(png, crc32(png.data() + start, png.size() - start));
}

}  // namespace

std::vector<uint8_t> encodePng(const RgbaImage& img) {
    // Each row filtered with "Sub" (the difference to the pixel on its left).
    const size_t stride = static_cast<size_t>(img.w) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((stride + 1) * img.h);
    for (int y = 0; y < img.h; ++y) {
        const uint8_t* row = img.px.data() + y * stride;
        // Each row starts with filter byte 1. The subtraction wraps modulo 256, and the first
        // pixel keeps its bytes because whatever lies left of it counts as zero.
        raw.push_back(1);
        for (size_t x = 0; x < stride; ++x) raw.push_back(static_cast<uint8_t>(row[x] - (x >= 4 ? row[x - 4] : 0)));
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    std::vector<uint8_t> d = deflateFixed(raw);
    z.insert(z.end(), d.begin(), d.end());
    // The Adler-32 is taken over the filtered bytes before compression and stored big-endian after
    // the deflate data.
    put32be(z, adler32(raw));

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32be(ihdr, static_cast<uint32_t>(img.w));
    put32be(ihdr, static_cast<uint32_t>(img.h));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> encodeBmpRgba(const RgbaImage& img) {
    const uint32_t headers = 14 + 108;
    // Four bytes per pixel and no row padding, since 32-bit rows are always a multiple of four
    // bytes.
    const uint32_t imageBytes = static_cast<uint32_t>(img.w) * img.h * 4;
    std::vector<uint8_t> b = {'B', 'M'};
    put32le(b, headers + imageBytes);
    put32le(b, 0);
    put32le(b, headers);
    put32le(b, 108);  // BITMAPV4HEADER
    put32le(b, static_cast<uint32_t>(img.w));
    put32le(b, static_cast<uint32_t>(img.h));  // bottom-up
    put16le(b, 1);
    put16le(b, 32);
    put32le(b, 3);  // BI_BITFIELDS
    put32le(b, imageBytes);
    put32le(b, 2835);
    put32le(b, 2835);
    put32le(b, 0);
    put32le(b, 0);
    put32le(b, 0x00FF0000u);  // red
    put32le(b, 0x0000FF00u);  // green
    put32le(b, 0x000000FFu);  // blue
    put32le(b, 0xFF000000u);  // alpha
    put32le(b, 0x73524742u);  // "sRGB"
    for (int i = 0; i < 12; ++i) put32le(b, 0);  // end points and gamma: unused for sRGB
    // Rows go out from the bottom up, matching the positive height. Each pixel is written as b, g,
    // r, a, so that read as a little-endian word it lines up with the masks above.
    for (int y = img.h - 1; y >= 0; --y)
        for (int x = 0; x < img.w; ++x) {
            const uint8_t* p = img.px.data() + (static_cast<size_t>(y) * img.w + x) * 4;
            b.insert(b.end(), {p[2], p[1], p[0], p[3]});
        }
    return b;
}

std::vector<uint8_t> encodeIco(const std::vector<RgbaImage>& sizes) {
    std::vector<std::vector<uint8_t>> pngs;
    // Every picture is encoded first, so the directory can record each one's size and offset.
    for (const RgbaImage& img : sizes) pngs.push_back(encodePng(img));
    std::vector<uint8_t> b;
    put16le(b, 0);  // reserved
    put16le(b, 1);  // an icon
    put16le(b, static_cast<uint16_t>(pngs.size()));
    // Data begins after the 6-byte header and one 16-byte directory entry per picture; each
    // entry's offset is the running total of the PNG sizes before it.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(pngs.size());
    for (size_t i = 0; i < pngs.size(); ++i) {
        b.push_back(static_cast<uint8_t>(sizes[i].w & 0xFF));  // 256 is written as 0
        b.push_back(static_cast<uint8_t>(sizes[i].h & 0xFF));
        b.push_back(0);  // no palette
        b.push_back(0);
        put16le(b, 1);   // planes
        put16le(b, 32);  // bits per pixel
        put32le(b, static_cast<uint32_t>(pngs[i].size()));
        put32le(b, offset);
        offset += static_cast<uint32_t>(pngs[i].size());
    }
    for (const std::vector<uint8_t>& png : pngs) b.insert(b.end(), png.begin(), png.end());
    return b;
}
