#pragma once
// The RIFF chunk walker of the AVI and WAVE readers. Positions are 64-bit and
// every walk stays inside its parent: a chunk that claims more bytes than its
// parent holds is cut to the parent's end and ends the walk, so that no size
// field can send a walk back to an earlier header or outside the file.
#include <cstdint>

#include "media/WinTypes.h"

namespace System {
class File;
}

namespace Media {

// Upper-cases each byte in 'a' to 'z' and maps "DIB " and "\0DIB" to 0 (uncompressed).
uint32_t normalizeFourCC(uint32_t code);
bool compareFourCC(uint32_t a, uint32_t b);

class RiffFile {
public:
    struct Chunk {
        uint64_t size = 0;    // bytes of payload
        uint64_t start = 0;   // file position of the payload
        uint64_t cursor = 0;  // file position of the next chunk header to look at
        uint64_t end() const { return start + size; }
        void reset() { cursor = start; }
    };

    explicit RiffFile(System::File& file) : file_(file) {}

    // The RIFF payload after the form type; false for another form. Throws
    // "invalid RIFF file." when the file does not start with "RIFF".
    bool getRiffChunk(uint32_t formType, Chunk& out);
    // The next chunk of the id, or list of the list type, from the parent's
    // cursor on; the cursor moves past every header looked at.
    bool findChunk(uint32_t id, Chunk& out, Chunk& parent);
    // Reads the next chunk header inside the parent (id and payload); false at
    // the parent's end or at a chunk that runs past it.
    bool nextChunk(Chunk& parent, uint32_t& id, Chunk& out);

private:
    System::File& file_;
};

}  // namespace Media
