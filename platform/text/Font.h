#pragma once
// Fonts of the interface, matched through fontconfig: what a face name, a
// character height and a weight resolve to on this machine.
#include <cstdint>
#include <memory>
#include <string>

namespace Platform::Text {

struct FontRequest {
    std::string face;    // UTF-8
    int32_t height = 0;  // negative: character height in pixels; positive: cell height
    int32_t weight = 400;
    bool italic = false;
};

class Font {
public:
    // Null when nothing matches; the thread's last error then holds the reason.
    static std::shared_ptr<Font> create(const FontRequest& request);

    const FontRequest& request() const { return request_; }
    // The family (UTF-8) and file fontconfig chose for the request.
    const std::string& family() const { return family_; }
    const std::string& file() const { return file_; }
    int32_t pixelSize() const { return request_.height < 0 ? -request_.height : request_.height; }

private:
    FontRequest request_;
    std::string family_;
    std::string file_;
};

}  // namespace Platform::Text
