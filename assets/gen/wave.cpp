/*
 * Turns synthesised float channels into an 8-bit unsigned PCM RIFF WAVE byte buffer. makeSound
 * allocates zeroed channels and toUnsigned8 interleaves and quantises them. encodeWave wraps those
 * bytes in fmt, optional fact and data chunks, while the layout picks the fmt extension and the
 * extra chunks. The RIFF length is written last, once every chunk is in place.
 */
#include "wave.h"

#include <cmath>
#include <cstring>
#include <string>

// Each of the channels gets frames zeroed samples; e.g. 2, 22050 and 17640 give 0.8 s of stereo.
Sound makeSound(int channels, int rate, int frames) {
    Sound s;
    s.channels = channels;
    s.rate = rate;
    s.channel.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames), 0.0f));
    return s;
}

std::vector<uint8_t> toUnsigned8(const Sound& s) {
    // The frame count comes from the first channel, and each frame writes one byte per channel in
    // channel order.
    size_t frames = s.channel.empty() ? 0 : s.channel[0].size();
    std::vector<uint8_t> out;
    out.reserve(frames * s.channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < s.channels; ++c) {
            // Maps −1..1 onto 1..255 around 128, rounded and clamped. E.g. 0.5 gives 191.5 and
            // rounds to 192, while 1.2 gives 280 and clamps to 255.
            double v = std::lround(128.0 + 127.0 * s.channel[c][i]);
            out.push_back(static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)));
        }
    return out;
}

namespace {

// Little-endian; any bits of v above the low 16 are dropped.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void putId(std::vector<uint8_t>& b, const char* id) {
    for (int k = 0; k < 4; k++) b.push_back(static_cast<uint8_t>(id[k]));
}

// The size field holds the unpadded body length. An odd body gets one pad byte so the next chunk
// starts on an even offset.
void putChunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& body) {
    putId(b, id);
    put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2) b.push_back(0);
}

// The list type is followed by one sub-chunk holding the text plus a terminating NUL.
std::vector<uint8_t> textBody(const char* listType, const char* id, const std::string& text) {
    std::vector<uint8_t> b;
    putId(b, listType);
    std::vector<uint8_t> sub(text.begin(), text.end());
    sub.push_back(0);
    putChunk(b, id, sub);
    return b;
}

}  // namespace

std::vector<uint8_t> encodeWave(const Sound& s, WaveLayout layout) {
    const std::vector<uint8_t> data = toUnsigned8(s);
    const uint32_t frames = static_cast<uint32_t>(s.channel.empty() ? 0 : s.channel[0].size());
    // One byte per sample, so a stereo frame is 2 bytes and 22050 Hz stereo gives a byte rate of
    // 44100.
    const uint32_t blockAlign = static_cast<uint32_t>(s.channels);  // 8 bits per sample

    std::vector<uint8_t> fmt;
    put16(fmt, 1);  // PCM
    put16(fmt, static_cast<uint32_t>(s.channels));
    put32(fmt, static_cast<uint32_t>(s.rate));
    put32(fmt, static_cast<uint32_t>(s.rate) * blockAlign);
    put16(fmt, blockAlign);
    put16(fmt, 8);
    // The Fact layouts add a zero extension size (an 18-byte fmt), and ExtendedFact adds 32 zero
    // bytes (50 bytes); Plain keeps the 16-byte fmt.
    if (layout == WaveLayout::Fact || layout == WaveLayout::FactWithTrailer) put16(fmt, 0);
    if (layout == WaveLayout::ExtendedFact) {
        put16(fmt, 32);
        for (int i = 0; i < 32; ++i) fmt.push_back(0);
    }

    std::vector<uint8_t> b;
    putId(b, "RIFF");
    put32(b, 0);  // patched below
    putId(b, "WAVE");
    putChunk(b, "fmt ", fmt);
    // Every layout except Plain writes the frame count in a fact chunk.
    if (layout != WaveLayout::Plain) {
        std::vector<uint8_t> fact;
        put32(fact, frames);
        putChunk(b, "fact", fact);
    }
    putChunk(b, "data", data);
    if (layout == WaveLayout::FactWithTrailer) {
        // loop points for sample editors: the whole sound is one loop
        std::vector<uint8_t> smpl;
        put32(smpl, 0);                                         // manufacturer
        put32(smpl, 0);                                         // product
        // Integer division; e.g. 22050 Hz gives 45351.
        put32(smpl, static_cast<uint32_t>(1000000000u / s.rate));  // sample period in ns
        put32(smpl, 60);                                        // unity note
        put32(smpl, 0);                                         // pitch fraction
        put32(smpl, 0);                                         // SMPTE format
        put32(smpl, 0);                                         // SMPTE offset
        put32(smpl, 1);                                         // one loop
        put32(smpl, 0);                                         // no sampler data
        // Cue point id 1 ties this loop to the cue chunk's point and the labl entry below.
        put32(smpl, 1);                                         // cue point id
        put32(smpl, 0);                                         // forward loop
        put32(smpl, 0);                                         // start
        put32(smpl, frames - 1);                                // end
        put32(smpl, 0);                                         // fraction
        put32(smpl, 0);                                         // play forever
        putChunk(b, "smpl", smpl);

        std::vector<uint8_t> cue;
        put32(cue, 1);  // one cue point
        // Fields of the single cue point: its id, position 0, the data chunk, then zero chunk
        // start, block start and sample offset.
        put32(cue, 1);
        put32(cue, 0);
        putId(cue, "data");
        put32(cue, 0);
        put32(cue, 0);
        put32(cue, 0);
        putChunk(b, "cue ", cue);

        std::vector<uint8_t> adtl;
        putId(adtl, "adtl");
        std::vector<uint8_t> labl;
        // The label refers to cue id 1; with the NUL-terminated name the body is 13 bytes, so
        // putChunk pads it.
        put32(labl, 1);
        const char* name = "Schleife";
        labl.insert(labl.end(), name, name + std::strlen(name) + 1);
        putChunk(adtl, "labl", labl);
        putChunk(b, "LIST", adtl);
        putChunk(b, "LIST", textBody("INFO", "ISFT", "Walzenritt assetgen"));

        std::vector<uint8_t> muma;
        put32(muma, 1);  // version
        put32(muma, 0);  // flags
        putChunk(b, "muma", muma);
    }
    // Covers everything after the RIFF id and size field, written little-endian like put32.
    uint32_t riffLen = static_cast<uint32_t>(b.size() - 8);
    b[4] = static_cast<uint8_t>(riffLen);
    b[5] = static_cast<uint8_t>(riffLen >> 8);
    b[6] = static_cast<uint8_t>(riffLen >> 16);
    b[7] = static_cast<uint8_t>(riffLen >> 24);
    return b;
}
