#include "media/RiffFile.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/File.h"

namespace Media {

namespace {

constexpr uint32_t riffId = TORIVA_FOURCC('R', 'I', 'F', 'F');
constexpr uint32_t listId = TORIVA_FOURCC('L', 'I', 'S', 'T');

}  // namespace

uint32_t normalizeFourCC(uint32_t code)
{
    if (code == TORIVA_FOURCC('D', 'I', 'B', ' ') || code == TORIVA_FOURCC('\0', 'D', 'I', 'B')) return 0;
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = static_cast<uint8_t>(code >> (8 * i));
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
        out |= static_cast<uint32_t>(c) << (8 * i);
    }
    return out;
}

bool compareFourCC(uint32_t a, uint32_t b)
{
    return normalizeFourCC(a) == normalizeFourCC(b);
}

bool RiffFile::getRiffChunk(uint32_t formType, Chunk& out)
{
    uint32_t header[2] = {};
    file_.seek(0);
    file_.readBlock(header, sizeof header);
    if (header[0] != riffId) throw System::makeMessageException("Media::RiffFile::getRiffChunk", "invalid RIFF file.");
    uint32_t form = 0;
    file_.readBlock(&form, sizeof form);
    if (form != formType) return false;
    // An interrupted recording leaves a size past the end: the file's bytes bound it.
    const int64_t fileSize = file_.size();
    const uint64_t held = fileSize > 12 ? static_cast<uint64_t>(fileSize) - 12 : 0;
    const uint64_t size = header[1] >= 4 ? header[1] - 4u : 0;
    out.size = std::min(size, held);
    out.start = 12;
    out.cursor = 12;
    return true;
}

bool RiffFile::nextChunk(Chunk& parent, uint32_t& id, Chunk& out)
{
    const uint64_t end = parent.end();
    if (parent.cursor < parent.start || parent.cursor >= end || end - parent.cursor < 8) {
        parent.cursor = end;
        return false;
    }
    const uint64_t position = parent.cursor;
    uint32_t header[2] = {};
    file_.seek(static_cast<int64_t>(position));
    file_.readBlock(header, sizeof header);
    id = header[0];
    out.start = position + 8;
    out.cursor = out.start;
    const uint64_t payloadEnd = out.start + header[1];
    if (payloadEnd > end) {
        // Cut to the parent; nothing after it can be found.
        out.size = end - out.start;
        parent.cursor = end;
        return true;
    }
    out.size = header[1];
    parent.cursor = std::min(end, payloadEnd + (header[1] & 1u));
    return true;
}

bool RiffFile::findChunk(uint32_t id, Chunk& out, Chunk& parent)
{
    // Each step moves the cursor forward by at least a header, so the walk ends.
    while (parent.cursor < parent.end()) {
        uint32_t found = 0;
        Chunk chunk;
        if (!nextChunk(parent, found, chunk)) return false;
        if (found == id) {
            out = chunk;
            return true;
        }
        if (found == listId && chunk.size >= 4) {
            uint32_t listType = 0;
            file_.readBlock(&listType, sizeof listType);
            if (listType == id) {
                out.size = chunk.size - 4;
                out.start = chunk.start + 4;
                out.cursor = out.start;
                return true;
            }
        }
    }
    return false;
}

}  // namespace Media
