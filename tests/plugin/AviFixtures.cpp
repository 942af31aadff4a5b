#include "tests/plugin/AviFixtures.h"

#include <fcntl.h>
#include <unistd.h>
#include <stdexcept>

namespace AviFixtures {

std::string le16(uint16_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
std::string le64(uint64_t v)
{
    return le32(static_cast<uint32_t>(v)) + le32(static_cast<uint32_t>(v >> 32));
}
std::string chunk(const std::string& id, const std::string& payload)
{
    std::string s = id + le32(static_cast<uint32_t>(payload.size())) + payload;
    if (payload.size() & 1) s.push_back('\0');
    return s;
}
std::string list(const std::string& type, const std::string& body)
{
    return "LIST" + le32(static_cast<uint32_t>(body.size() + 4)) + type + body;
}

namespace {

struct Item {
    std::string id;  // "00dc", "01wb", ...
    std::string bytes;
    bool key = true;
    int stream = 0;
};

std::string streamId(int n, const char* kind)
{
    return std::string{'0', static_cast<char>('0' + n)} + kind;
}

std::string streamHeader(const char* type, uint32_t handler, uint32_t scale, uint32_t rate, uint32_t length,
                         uint32_t sampleSize)
{
    std::string h = std::string(type) + le32(handler) + le32(0) + le16(0) + le16(0) + le32(0) + le32(scale) +
                    le32(rate) + le32(0) + le32(length) + le32(0) + le32(0xFFFFFFFF) + le32(sampleSize);
    h += std::string(8, '\0');
    return h;
}

void writeAt(int fd, uint64_t position, const std::string& bytes)
{
    if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(position)) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("fixture write failed");
}

constexpr int superEntries = 64;

}  // namespace

void writeAvi(const std::string& path, const Avi& avi)
{
    const bool openDml = avi.index == Index::OpenDml;
    const bool odmlList = openDml || avi.index == Index::OdmlWithoutIndx;
    const int streams = static_cast<int>(avi.video.size() + avi.audio.size());
    // Chunks in playing order: frames interleaved with the audio chunks.
    std::vector<Item> items;
    size_t longest = 0;
    for (const auto& v : avi.video) longest = std::max(longest, v.frames.size());
    for (const auto& a : avi.audio) longest = std::max(longest, a.chunks.size());
    for (size_t i = 0; i < longest; ++i) {
        int n = 0;
        for (const auto& v : avi.video) {
            if (i < v.frames.size())
                items.push_back({streamId(n, v.frames[i].key ? "db" : "dc"), v.frames[i].bytes, v.frames[i].key, n});
            ++n;
        }
        for (const auto& a : avi.audio) {
            if (i < a.chunks.size()) items.push_back({streamId(n, "wb"), a.chunks[i], true, n});
            ++n;
        }
    }
    // Segments: the items each RIFF holds.
    std::vector<std::vector<size_t>> segments(1);
    uint64_t used = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const uint64_t size = 8 + items[i].bytes.size() + (items[i].bytes.size() & 1);
        if (openDml && used > 0 && used + size > avi.segmentBytes) {
            segments.emplace_back();
            used = 0;
        }
        segments.back().push_back(i);
        used += size;
    }

    // Pass 1 lays out the file with placeholder super indexes of a fixed size,
    // pass 2 writes it with the real offsets.
    std::vector<std::vector<std::pair<uint64_t, uint32_t>>> super(streams);  // offset, size of each ix chunk
    std::string file0;
    struct Placed {
        uint64_t position;
        std::string bytes;
    };
    std::vector<Placed> pieces;
    for (int pass = 0; pass < 2; ++pass) {
        pieces.clear();
        std::vector<std::vector<std::pair<uint64_t, uint32_t>>> found(streams);
        // hdrl
        std::string strls;
        int n = 0;
        auto indx = [&](int stream, const std::string& id) {
            std::string body = le16(4) + std::string(1, '\0') + std::string(1, '\0') +
                               le32(static_cast<uint32_t>(super[stream].size())) + id + std::string(12, '\0');
            for (int e = 0; e < superEntries; ++e) {
                const auto entry =
                    e < static_cast<int>(super[stream].size()) ? super[stream][e] : std::pair<uint64_t, uint32_t>{0, 0};
                body += le64(entry.first) + le32(entry.second) + le32(0);
            }
            return chunk("indx", body);
        };
        for (const auto& v : avi.video) {
            const uint32_t length =
                v.length >= 0 ? static_cast<uint32_t>(v.length) : static_cast<uint32_t>(v.frames.size());
            std::string body =
                chunk("strh", streamHeader("vids", v.handler, v.scale, v.rate, length, 0)) + chunk("strf", v.format);
            if (openDml) body += indx(n, streamId(n, "dc"));
            strls += list("strl", body);
            ++n;
        }
        for (const auto& a : avi.audio) {
            uint64_t bytes = 0;
            for (const auto& c : a.chunks) bytes += c.size();
            const uint32_t length =
                a.length >= 0 ? static_cast<uint32_t>(a.length) : static_cast<uint32_t>(bytes / a.blockAlign);
            std::string body =
                chunk("strh", streamHeader("auds", 0, a.scale, a.rate, length, a.sampleSize)) + chunk("strf", a.format);
            if (openDml) body += indx(n, streamId(n, "wb"));
            strls += list("strl", body);
            ++n;
        }
        std::string hdrl = chunk("avih", std::string(56, '\0')) + strls;
        if (odmlList) hdrl += list("odml", chunk("dmlh", le32(static_cast<uint32_t>(items.size()))));
        std::string head = list("hdrl", hdrl);

        uint64_t position = 12 + head.size();
        std::string riff0Body = head;
        for (size_t s = 0; s < segments.size(); ++s) {
            if (s == 1 && avi.holeBeforeSecondSegment > 0) {
                // JUNK chunks over the hole: headers only, the rest is never written.
                uint64_t left = avi.holeBeforeSecondSegment;
                uint64_t at = position;
                while (left > 0) {
                    const uint64_t payload = std::min<uint64_t>(left - 8, 0x7FFFFFF0u);
                    pieces.push_back({at, "JUNK" + le32(static_cast<uint32_t>(payload))});
                    at += 8 + payload;
                    left -= 8 + payload;
                }
                position = at;
            }
            const uint64_t riffStart = position;
            // Inside the segment: "LIST" size "movi", then the chunks, then the ix chunks.
            const uint64_t listAt = s == 0 ? position : riffStart + 12;
            uint64_t at = listAt + 12;
            std::string movi;
            std::vector<std::vector<std::pair<uint32_t, uint32_t>>> entries(streams);  // offset from base, size
            for (size_t i : segments[s]) {
                const Item& item = items[i];
                const uint64_t data = at + 8;
                entries[item.stream].push_back(
                    {static_cast<uint32_t>(data - listAt),
                     static_cast<uint32_t>(item.bytes.size()) | (item.key ? 0u : 0x80000000u)});
                const std::string c = chunk(item.id, item.bytes);
                movi += c;
                at += c.size();
            }
            if (openDml) {
                for (int st = 0; st < streams; ++st) {
                    if (entries[st].empty()) continue;
                    const bool video = st < static_cast<int>(avi.video.size());
                    std::string body = le16(2) + std::string(1, '\0') + std::string(1, 1) +
                                       le32(static_cast<uint32_t>(entries[st].size())) +
                                       streamId(st, video ? "dc" : "wb") + le64(listAt) + le32(0);
                    for (const auto& e : entries[st]) body += le32(e.first) + le32(e.second);
                    const std::string id = "ix" + std::string{'0', static_cast<char>('0' + st)};
                    const std::string ixChunk = chunk(id, body);
                    found[st].push_back({at, static_cast<uint32_t>(ixChunk.size())});
                    movi += ixChunk;
                    at += ixChunk.size();
                }
            }
            const std::string moviList = list("movi", movi);
            if (s == 0) {
                riff0Body += moviList;
                position += moviList.size();
                if (avi.index == Index::Idx1Relative || avi.index == Index::Idx1Absolute || openDml ||
                    avi.index == Index::OdmlWithoutIndx) {
                    std::string idx1;
                    uint64_t c = listAt + 12;
                    size_t listed = 0;
                    for (size_t i : segments[0]) {
                        const Item& item = items[i];
                        const uint32_t offset = avi.index == Index::Idx1Absolute
                                                    ? static_cast<uint32_t>(c)
                                                    : static_cast<uint32_t>(c - listAt - 8);
                        // An OpenDML file's idx1 lists only its first frames: using it would be visible.
                        if (!openDml || listed < 2)
                            idx1 += item.id + le32(item.key ? 0x10 : 0) + le32(offset) +
                                    le32(static_cast<uint32_t>(item.bytes.size()));
                        ++listed;
                        c += 8 + item.bytes.size() + (item.bytes.size() & 1);
                    }
                    const std::string idx = chunk("idx1", idx1);
                    riff0Body += idx;
                    position += idx.size();
                }
                pieces.push_back({0, "RIFF" + le32(static_cast<uint32_t>(riff0Body.size() + 4)) + "AVI " + riff0Body});
            } else {
                pieces.push_back(
                    {riffStart, "RIFF" + le32(static_cast<uint32_t>(moviList.size() + 4)) + "AVIX" + moviList});
                position = riffStart + 12 + moviList.size();
            }
        }
        super = found;
    }
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) throw std::runtime_error("fixture open failed");
    uint64_t end = 0;
    for (const Placed& p : pieces) {
        writeAt(fd, p.position, p.bytes);
        end = std::max<uint64_t>(end, p.position + p.bytes.size());
    }
    if (::ftruncate(fd, static_cast<off_t>(end)) != 0) throw std::runtime_error("fixture truncate failed");
    ::close(fd);
}

std::string pcmFormat(uint16_t tag, int channels, int rate, int bits, int blockAlign)
{
    const int align = blockAlign >= 0 ? blockAlign : channels * bits / 8;
    return le16(tag) + le16(static_cast<uint16_t>(channels)) + le32(static_cast<uint32_t>(rate)) +
           le32(static_cast<uint32_t>(rate * (channels * bits / 8))) + le16(static_cast<uint16_t>(align)) +
           le16(static_cast<uint16_t>(bits)) + le16(0);
}

std::string wave(const std::string& format, const std::string& data, int64_t dataSize)
{
    std::string body = "WAVE" + chunk("fmt ", format);
    body += "data" + le32(static_cast<uint32_t>(dataSize >= 0 ? dataSize : static_cast<int64_t>(data.size()))) + data;
    if (data.size() & 1) body.push_back('\0');
    return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

}  // namespace AviFixtures
