#include "plugin/AviFileReader.h"
#include "plugin/ImageFileReader.h"
#include "plugin/InputService.h"
#include "plugin/WaveFileReader.h"
#include "plugin/WindowsImageReader.h"

namespace Plugin {

// Each reader takes the next priority: this order is the default order in
// which the readers of one extension are tried.
void registerBuiltinReaders(InputService& service)
{
    service.registerReader<ImageFileReader>(ImageFileReader::className);
    service.registerReader<WindowsImageReader>(WindowsImageReader::className);
    service.registerReader<AviFileReader>(AviFileReader::className);
    service.registerReader<WaveFileReader>(WaveFileReader::className);
}

}  // namespace Plugin
