#pragma once
// The sample format an audio stream of a RIFF file is read in, shared by the
// AVI and WAVE readers.
namespace Media {
class AudioDecompressor;
}

namespace Plugin {

class InputFile;

// Plain PCM and float pass through as they are; anything else goes through a
// decompressor. Fills the file's sample fields, or clears its audio flag when
// the stream cannot be read.
void setUpAudioStream(InputFile& file, Media::AudioDecompressor& decoder);

}  // namespace Plugin
