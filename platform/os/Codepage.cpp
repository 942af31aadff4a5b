#include "platform/os/Codepage.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace Platform::Os {

namespace {

// iconv descriptors carry shift state, so each direction is used under a lock.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }

    // Converts the input, calling onBad with the output when one input
    // character cannot be converted; bad is how many input bytes to skip.
    template <class OnBad>
    std::string run(std::string_view in, size_t badWidth, OnBad onBad)
    {
        std::string out;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return out;
        std::lock_guard lock(mutex_);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<size_t>(dst - buffer));
            if (r != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (truncated): replace one character and go on.
            size_t skip = badWidth ? badWidth : utf8Width(static_cast<unsigned char>(*src));
            if (skip > srcLeft) skip = srcLeft;
            onBad(out);
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    static size_t utf8Width(unsigned char c)
    {
        if (c >= 0xF0) return 4;
        if (c >= 0xE0) return 3;
        if (c >= 0xC0) return 2;
        return 1;
    }

    iconv_t cd_;
    std::mutex mutex_;
};

Converter& toAnsi()
{
    static Converter c("CP932", "UTF-8");
    return c;
}

Converter& fromAnsi()
{
    static Converter c("UTF-8", "CP932");
    return c;
}

}  // namespace

std::string utf8ToAnsi(std::string_view utf8)
{
    return toAnsi().run(utf8, 0, [](std::string& out) { out.push_back('?'); });
}

std::string ansiToUtf8(std::string_view ansi)
{
    return fromAnsi().run(ansi, 1, [](std::string& out) { out.append("\xEF\xBF\xBD"); });
}

}  // namespace Platform::Os
