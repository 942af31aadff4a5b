#include "tests/output/AviProbe.h"

#include <cstring>
#include <fstream>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace OutputTest {

AviProbe probeWithLibav(const std::string& path)
{
    AviProbe probe;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) {
        probe.error = "open";
        return probe;
    }
    if (avformat_find_stream_info(ctx, nullptr) < 0) probe.error = "stream info";
    probe.opened = true;
    int videoIndex = -1, audioIndex = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodecParameters* p = ctx->streams[i]->codecpar;
        StreamProbe* s = nullptr;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
            videoIndex = static_cast<int>(i);
            s = &probe.video;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0) {
            audioIndex = static_cast<int>(i);
            s = &probe.audio;
        }
        if (!s) continue;
        s->codec = avcodec_get_name(p->codec_id);
        s->width = p->width;
        s->height = p->height;
        s->bitsPerCodedSample = p->bits_per_coded_sample;
        s->sampleRate = p->sample_rate;
        s->channels = p->ch_layout.nb_channels;
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(ctx, packet) >= 0) {
        StreamProbe* s = packet->stream_index == videoIndex   ? &probe.video
                         : packet->stream_index == audioIndex ? &probe.audio
                                                              : nullptr;
        if (s) {
            ++s->packets;
            s->packetSizes.push_back(packet->size);
            if (s == &probe.audio) {
                const int bytes =
                    av_get_bits_per_sample(ctx->streams[audioIndex]->codecpar->codec_id) / 8 * std::max(1, s->channels);
                if (bytes > 0) s->samples += packet->size / bytes;
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&ctx);
    return probe;
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

uint32_t read32(const std::string& bytes, uint64_t at)
{
    uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

uint16_t read16(const std::string& bytes, uint64_t at)
{
    uint16_t v = 0;
    if (at + 2 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 2);
    return v;
}

uint64_t read64(const std::string& bytes, uint64_t at)
{
    uint64_t v = 0;
    if (at + 8 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 8);
    return v;
}

namespace {

void walk(const std::string& bytes, uint64_t begin, uint64_t end, int depth, std::vector<Chunk>& out)
{
    uint64_t at = begin;
    while (at + 8 <= end) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = read32(bytes, at + 4);
        if (id == "RIFF" || id == "LIST") {
            out.push_back({id + ":" + bytes.substr(at + 8, 4), at, size, depth});
            walk(bytes, at + 12, std::min<uint64_t>(end, at + 8 + size), depth + 1, out);
        } else {
            out.push_back({id, at, size, depth});
        }
        at += 8 + size + (size & 1);
    }
}

}  // namespace

std::vector<Chunk> walkRiff(const std::string& bytes)
{
    std::vector<Chunk> chunks;
    walk(bytes, 0, bytes.size(), 0, chunks);
    return chunks;
}

}  // namespace OutputTest
