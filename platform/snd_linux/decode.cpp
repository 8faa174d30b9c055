// Decoding for the sound layer: .ogg through libvorbisfile, .wav through our own reader.
#include "platform/snd_linux/internal.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace sndimpl {

namespace {

// Reads samples that are already decoded. It shares ownership of the Pcm, so the data lives as
// long as a decoder uses it, and each decoder keeps its own position, counted in frames.
class MemoryDecoder final : public Decoder {
public:
    explicit MemoryDecoder(std::shared_ptr<const Pcm> pcm) : pcm_(std::move(pcm)) {}
    // The Pcm must have a non-zero channel count. With 10 stereo frames and pos_ at 8, a request
    // for 5 copies the 2 frames left (8 bytes), and the next call returns 0.
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const std::size_t ch = std::size_t(pcm_->info.channels);
        const std::size_t left = pcm_->samples.size() / ch - pos_;
        const std::size_t n = std::min(frames, left);
        std::memcpy(out, pcm_->samples.data() + pos_ * ch, n * ch * sizeof(std::int16_t));
        pos_ += n;
        return n;
    }
    bool rewind() override {
        pos_ = 0;
        return true;
    }

private:
    std::shared_ptr<const Pcm> pcm_;
    std::size_t pos_ = 0;
};

class OggDecoder final : public Decoder {
public:
    ~OggDecoder() override {
        if (open_) ov_clear(&vf_);
    }

    // Opens and checks the whole file's layout: every link must share one format we play.
    snd_result open(const char* path, PcmInfo& info) {
        // A damaged file and an Ogg of something else look alike from here: both are bad.
        if (ov_fopen(path, &vf_) < 0) return SND_ERR_FILE_BAD;
        // Set before the checks below, so the destructor also closes a file that opened but was
        // then rejected.
        open_ = true;
        // Counting links, totalling their frames and rewinding all depend on seeking.
        if (!ov_seekable(&vf_)) return SND_ERR_FILE_BAD;
        const long links = ov_streams(&vf_);
        if (links < 1) return SND_ERR_FILE_BAD;
        for (long i = 0; i < links; ++i) {
            const vorbis_info* vi = ov_info(&vf_, int(i));
            if (!vi || vi->rate <= 0) return SND_ERR_FILE_BAD;
            if (vi->channels < 1 || vi->channels > 2 || vi->rate > kMaxRate) return SND_ERR_FORMAT;
            // The first link fixes the format and later links must match it, because a buffer
            // holds one rate and channel count. channels_ is kept since read() needs the frame
            // size.
            if (i == 0) {
                channels_ = vi->channels;
                info.channels = vi->channels;
                info.rate = int(vi->rate);
            } else if (vi->channels != info.channels || vi->rate != info.rate) {
                return SND_ERR_FORMAT;
            }
        }
        const ogg_int64_t total = ov_pcm_total(&vf_, -1);
        // The total comes from the last page's granule position: keep it to a day.
        if (total <= 0 || std::uint64_t(total) > std::uint64_t(info.rate) * 86400) return SND_ERR_FILE_BAD;
        // The one-day limit also keeps later sums such as frames * 1000 far inside 64 bits.
        info.frames = std::uint64_t(total);
        return SND_OK;
    }

    // ov_read usually returns less than asked for, so this loops until the request is full.
    // Callers take a short count as the end of the data.
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const std::size_t frame_bytes = std::size_t(channels_) * sizeof(std::int16_t);
        std::size_t done = 0;
        int holes = 0;
        while (done < frames) {
            int link = 0;
            // The cap of 1 << 20 bytes fits an int and is a whole number of mono or stereo frames.
            // The link number is not needed, as open() made all links share one format.
            const long got = ov_read(&vf_, reinterpret_cast<char*>(out + done * std::size_t(channels_)),
                                     int(std::min<std::size_t>((frames - done) * frame_bytes, 1 << 20)),
                                     kBigEndian, 2, 1, &link);
            // The count starts afresh in each call: 63 holes are skipped, and the 64th ends the
            // read short.
            if (got == OV_HOLE && ++holes < 64) continue; // damaged page: skip it
            if (got <= 0) break;                         // end, or an unreadable rest
            done += std::size_t(got) / frame_bytes;
        }
        return done;
    }

    bool rewind() override { return ov_pcm_seek(&vf_, 0) == 0; }

private:
    // ov_read takes the byte order as an argument; asking for the host's own lets the bytes be
    // used directly as int16_t.
    static constexpr int kBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0;
    OggVorbis_File vf_{};
    bool open_ = false;
    int channels_ = 1;
};

// The kind comes from the first four bytes, not from the file name. Anything but a regular file
// counts as not found, a file under four bytes as bad, and another signature as a format error.
snd_result probe_file(const char* path, FileKind& kind, std::uint64_t& size) {
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return SND_ERR_FILE_NOT_FOUND;
    size = std::uint64_t(st.st_size);
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return SND_ERR_FILE_NOT_FOUND;
    char magic[4];
    const std::size_t n = std::fread(magic, 1, sizeof magic, f);
    std::fclose(f);
    if (n < sizeof magic) return SND_ERR_FILE_BAD;
    if (std::memcmp(magic, "RIFF", 4) == 0) kind = FileKind::wav;
    else if (std::memcmp(magic, "OggS", 4) == 0) kind = FileKind::ogg;
    else return SND_ERR_FORMAT;
    return SND_OK;
}

// Built byte by byte, so neither host byte order nor alignment matters: 0x44 0xAC gives 0xAC44, or
// 44100.
std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// RIFF/WAVE with PCM samples. Every size is checked against what is really there.
snd_result parse_wav(const std::uint8_t* d, std::size_t n, Pcm& out) {
    // The length test comes first: it keeps the compares in bounds and n - 8 below from wrapping.
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return SND_ERR_FILE_BAD;
    const std::uint64_t riff = le32(d + 4);
    // The RIFF size leaves out its own 8-byte header but includes the "WAVE" tag, hence at least
    // 4. A 144-byte file may state up to 136; bytes past the stated end are ignored.
    if (riff < 4 || riff > n - 8) return SND_ERR_FILE_BAD;
    const std::size_t end = std::size_t(8 + riff);
    std::size_t pos = 12;
    bool have_fmt = false;
    unsigned channels = 0, bits = 0, align = 0;
    std::uint32_t rate = 0;
    // pos never passes end, so the unsigned difference cannot wrap. A tail shorter than a chunk
    // header is ignored.
    while (end - pos >= 8) {
        const std::uint8_t* id = d + pos;
        const std::uint64_t size = le32(d + pos + 4);
        pos += 8;
        if (size > end - pos) return SND_ERR_FILE_BAD;
        const std::uint8_t* body = d + pos;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (have_fmt || size < 16) return SND_ERR_FILE_BAD;
            const unsigned tag = le16(body);
            channels = le16(body + 2);
            rate = le32(body + 4);
            const std::uint32_t byte_rate = le32(body + 8);
            align = le16(body + 12);
            bits = le16(body + 14);
            if (channels == 0 || rate == 0 || bits == 0) return SND_ERR_FILE_BAD;
            // Values that make sense but cannot be played give a format error; contradictory ones
            // give a bad file.
            if (tag != 1 || channels > 2 || rate > unsigned(kMaxRate) || (bits != 8 && bits != 16))
                return SND_ERR_FORMAT;
            // For 16-bit stereo at 44100 Hz, align must be 4 and byte_rate 176400. Passing this
            // also means align is not zero, which the modulo in the data branch needs.
            if (align != channels * bits / 8 || byte_rate != rate * align) return SND_ERR_FILE_BAD;
            have_fmt = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            // The format must come before the data, and the data must be whole frames.
            if (!have_fmt || size == 0 || size % align != 0) return SND_ERR_FILE_BAD;
            const std::size_t samples = std::size_t(size) / (bits / 8);
            out.samples.resize(samples);
            if (bits == 8) {
                // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
                // becomes 32512.
                for (std::size_t i = 0; i < samples; ++i) out.samples[i] = std::int16_t((int(body[i]) - 128) * 256);
            } else {
                for (std::size_t i = 0; i < samples; ++i) out.samples[i] = std::int16_t(le16(body + 2 * i));
            }
            out.info.channels = int(channels);
            out.info.rate = int(rate);
            out.info.frames = samples / channels;
            return SND_OK;
        }
        pos += std::size_t(size);
        // The last chunk may lack its padding byte, so pos is not moved past end.
        if ((size & 1) && pos < end) ++pos; // chunks are padded to even sizes
    }
    return SND_ERR_FILE_BAD; // no data chunk
}

snd_result read_wav(const char* path, std::uint64_t size, Pcm& out) {
    // Checked before the allocation, which takes the whole size at once.
    if (size > kMaxFileBytes) return SND_ERR_FILE_BAD;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return SND_ERR_FILE_NOT_FOUND;
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // The size was taken earlier by probe_file, so a file that has shrunk since then ends up here.
    if (got != bytes.size()) return SND_ERR_FILE_BAD;
    return parse_wav(bytes.data(), bytes.size(), out);
}

// Reads chunks until one comes back short. out.info.channels must already be set.
snd_result decode_all(Decoder& dec, Pcm& out) {
    const std::size_t ch = std::size_t(out.info.channels);
    std::size_t frames = 0;
    for (;;) {
        // Room for a full chunk is required before each read, so stereo must end before 16,777,216
        // frames, about 380 s at 44.1 kHz.
        if ((frames + kStreamChunkFrames) * ch > kMaxDecodedSamples) return SND_ERR_FILE_BAD;
        out.samples.resize((frames + kStreamChunkFrames) * ch);
        const std::size_t n = dec.read(out.samples.data() + frames * ch, kStreamChunkFrames);
        frames += n;
        if (n < kStreamChunkFrames) break;
    }
    out.samples.resize(frames * ch);
    if (frames == 0) return SND_ERR_FILE_BAD;
    out.info.frames = frames; // what really decodes, not what the header claims
    return SND_OK;
}

}  // namespace

std::unique_ptr<Decoder> memory_decoder(std::shared_ptr<const Pcm> pcm) {
    return std::make_unique<MemoryDecoder>(std::move(pcm));
}

// out is set only on success; otherwise the local decoder is destroyed and closes the file. info
// may be partly filled after a failure.
snd_result open_ogg(const char* path, PcmInfo& info, std::unique_ptr<Decoder>& out) {
    auto dec = std::make_unique<OggDecoder>();
    const snd_result r = dec->open(path, info);
    if (r == SND_OK) out = std::move(dec);
    return r;
}

// On failure out may already hold a kind, info or pcm, so the result must be checked first.
// SND_STREAM changes nothing for a .wav here: it is still loaded whole.
snd_result load_file(const char* path, unsigned flags, Loaded& out) {
    std::uint64_t size = 0;
    snd_result r = probe_file(path, out.kind, size);
    if (r != SND_OK) return r;
    auto pcm = std::make_shared<Pcm>();
    if (out.kind == FileKind::wav) {
        r = read_wav(path, size, *pcm);
    } else {
        OggDecoder dec;
        r = dec.open(path, pcm->info);
        // A streamed .ogg only has its layout checked. out.pcm is left alone, and dec closes the
        // file on return.
        if (flags & SND_STREAM) {
            out.info = pcm->info;
            return r; // reopened at each play
        }
        if (r == SND_OK) r = decode_all(dec, *pcm);
    }
    // Copied after decoding, so the frame count is the one decode_all counted.
    out.info = pcm->info;
    out.pcm = std::move(pcm);
    return r;
}

}  // namespace sndimpl
