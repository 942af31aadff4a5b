#include "tests/support/TestImages.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

namespace Fixtures {

namespace {

void fail(const char* what)
{
    throw std::runtime_error(std::string("test image: ") + what);
}

std::string bmpFile(uint32_t infoSize, const std::string& info, const std::string& extra, const std::string& rows)
{
    std::string s = "BM";
    const uint32_t offset = 14 + infoSize + static_cast<uint32_t>(extra.size());
    put32(s, offset + static_cast<uint32_t>(rows.size()));
    put32(s, 0);
    put32(s, offset);
    std::string header = info;
    header.resize(infoSize, '\0');
    return s + header + extra + rows;
}

std::string infoHeader(uint32_t infoSize, uint32_t width, int32_t height, int bits, uint32_t compression,
                       uint32_t sizeImage, uint32_t colours)
{
    std::string s;
    put32(s, infoSize);
    put32(s, width);
    put32(s, static_cast<uint32_t>(height));
    put16(s, 1);
    put16(s, static_cast<uint32_t>(bits));
    put32(s, compression);
    put32(s, sizeImage);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, colours);
    put32(s, 0);
    return s;
}

void pngWriteToString(png_structp png, png_bytep data, size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void pngNoFlush(png_structp) {}

struct PngRead {
    const std::string* bytes;
    size_t position;
};
void pngReadFromString(png_structp png, png_bytep out, size_t n)
{
    auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
    if (r->bytes->size() - r->position < n) png_error(png, "short");
    std::memcpy(out, r->bytes->data() + r->position, n);
    r->position += n;
}

int gifWriteToString(GifFileType* gif, const GifByteType* data, int n)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), n);
    return n;
}

}  // namespace

std::string bmpIndexed(uint32_t width, uint32_t height, int bits, const std::vector<uint8_t>& indices,
                       const std::vector<std::array<uint8_t, 4>>& palette, uint32_t compression)
{
    std::string rows;
    if (compression == 0) {
        const uint32_t stride = (width * bits + 31) / 32 * 4;
        for (uint32_t i = 0; i < height; ++i) {
            const uint32_t y = height - 1 - i;
            std::string row(stride, '\0');
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t v = indices[y * width + x];
                const uint32_t bit = x * bits;
                row[bit / 8] = static_cast<char>(row[bit / 8] | (v << (8 - bits - bit % 8)));
            }
            rows += row;
        }
    } else {
        // One run per pixel pair of equal indices, bottom-up, then the end.
        for (uint32_t i = 0; i < height; ++i) {
            const uint32_t y = height - 1 - i;
            for (uint32_t x = 0; x < width;) {
                uint32_t n = 1;
                while (x + n < width && n < 255 && indices[y * width + x + n] == indices[y * width + x]) ++n;
                const uint8_t v = indices[y * width + x];
                rows += static_cast<char>(n);
                rows += static_cast<char>(compression == 2 ? (v << 4) | v : v);
                x += n;
            }
            rows += std::string("\0\0", 2);
        }
        rows += std::string("\0\1", 2);
    }
    std::string colours;
    for (const auto& c : palette) {
        colours += static_cast<char>(c[2]);
        colours += static_cast<char>(c[1]);
        colours += static_cast<char>(c[0]);
        colours += '\0';
    }
    return bmpFile(40,
                   infoHeader(40, width, static_cast<int32_t>(height), bits, compression,
                              static_cast<uint32_t>(rows.size()), static_cast<uint32_t>(palette.size())),
                   colours, rows);
}

std::string bmpMasks(const Picture& p, int bits, const std::array<uint32_t, 4>& masks, uint32_t infoSize,
                     uint32_t compression)
{
    const uint32_t bpp = bits / 8;
    const uint32_t stride = (p.width * bpp + 3) / 4 * 4;
    std::string rows;
    for (uint32_t i = 0; i < p.height; ++i) {
        const uint32_t y = p.height - 1 - i;
        std::string row;
        for (uint32_t x = 0; x < p.width; ++x) {
            const uint8_t* c = p.pixel(x, y);
            uint32_t v = 0;
            for (int k = 0; k < 4; ++k) {
                if (!masks[k]) continue;
                const int shift = std::countr_zero(masks[k]);
                const uint32_t max = masks[k] >> shift;
                v |= ((c[k] * max + 127) / 255) << shift;
            }
            if (bpp == 2)
                put16(row, v);
            else
                put32(row, v);
        }
        row.resize(stride, '\0');
        rows += row;
    }
    std::string info = infoHeader(infoSize, p.width, static_cast<int32_t>(p.height), bits, compression,
                                  static_cast<uint32_t>(rows.size()), 0);
    std::string extra;
    std::string& target = infoSize > 40 ? info : extra;
    for (int k = 0; k < (infoSize > 40 || compression == 6 ? 4 : 3); ++k) put32(target, masks[k]);
    return bmpFile(infoSize, info, extra, rows);
}

Picture throughMasks(const Picture& p, const std::array<uint32_t, 4>& masks)
{
    Picture out = p;
    for (size_t i = 0; i < out.rgba.size(); i += 4)
        for (int k = 0; k < 4; ++k) {
            if (!masks[k]) {
                out.rgba[i + k] = k == 3 ? 255 : 0;
                continue;
            }
            const uint32_t max = masks[k] >> std::countr_zero(masks[k]);
            const uint32_t stored = (p.rgba[i + k] * max + 127) / 255;
            out.rgba[i + k] = static_cast<uint8_t>((stored * 255 + max / 2) / max);
        }
    return out;
}

Picture expectedPng(const Picture& p, PngForm form)
{
    Picture out = p;
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
        if (form == PngForm::Rgb8 || form == PngForm::Grey8) out.rgba[i + 3] = 255;
        if (form == PngForm::Grey8 || form == PngForm::GreyAlpha8) out.rgba[i + 1] = out.rgba[i + 2] = out.rgba[i];
    }
    return out;
}

struct PngLayout {
    uint32_t width, height;
    int depth, colourType;
    bool interlaced;
    const std::vector<png_color>* palette;
    const std::vector<png_byte>* alphas;
    std::vector<std::vector<uint8_t>>* rows;
};

void writePng(png_structp png, png_infop info, const PngLayout& layout, std::string& out)
{
    if (setjmp(png_jmpbuf(png))) fail("png");
    png_set_write_fn(png, &out, pngWriteToString, pngNoFlush);
    png_set_IHDR(png, info, layout.width, layout.height, layout.depth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, layout.palette->data(), static_cast<int>(layout.palette->size()));
        png_set_tRNS(png, info, layout.alphas->data(), static_cast<int>(layout.alphas->size()), nullptr);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (auto& r : *layout.rows) pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

std::string png(const Picture& p, PngForm form)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::vector<uint8_t>> rows(p.height);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    std::map<uint32_t, uint8_t> indexOf;
    const int colourType = form == PngForm::Rgb8         ? PNG_COLOR_TYPE_RGB
                           : form == PngForm::Palette    ? PNG_COLOR_TYPE_PALETTE
                           : form == PngForm::Grey8      ? PNG_COLOR_TYPE_GRAY
                           : form == PngForm::GreyAlpha8 ? PNG_COLOR_TYPE_GRAY_ALPHA
                                                         : PNG_COLOR_TYPE_RGB_ALPHA;
    const int depth = form == PngForm::Rgba16 ? 16 : 8;
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) {
            const uint8_t* c = p.pixel(x, y);
            auto& row = rows[y];
            switch (form) {
                case PngForm::Rgb8:
                    row.insert(row.end(), c, c + 3);
                    break;
                case PngForm::Grey8:
                    row.push_back(c[0]);
                    break;
                case PngForm::GreyAlpha8:
                    row.push_back(c[0]);
                    row.push_back(c[3]);
                    break;
                case PngForm::Palette: {
                    uint32_t key;
                    std::memcpy(&key, c, 4);
                    auto [it, added] = indexOf.try_emplace(key, static_cast<uint8_t>(palette.size()));
                    if (added) {
                        palette.push_back({c[0], c[1], c[2]});
                        alphas.push_back(c[3]);
                    }
                    row.push_back(it->second);
                    break;
                }
                case PngForm::Rgba16:
                    for (int k = 0; k < 4; ++k) {
                        // Not a plain repeat of the byte, so that rounding shows.
                        const uint32_t v = c[k] * 257u + (c[k] < 200 ? 100u : 0u);
                        row.push_back(static_cast<uint8_t>(v >> 8));
                        row.push_back(static_cast<uint8_t>(v & 0xFF));
                    }
                    break;
                default:
                    row.insert(row.end(), c, c + 4);
            }
        }
    const PngLayout layout{p.width, p.height, depth, colourType, form == PngForm::Interlaced, &palette, &alphas, &rows};
    writePng(png, info, layout, out);
    return out;
}

std::string jpeg(const Picture& p, int quality, bool grey)
{
    tjhandle tj = tjInitCompress();
    std::vector<uint8_t> source;
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        if (grey)
            source.push_back(p.rgba[i]);
        else
            source.insert(source.end(), p.rgba.begin() + i, p.rgba.begin() + i + 3);
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj, source.data(), p.width, 0, p.height, grey ? TJPF_GRAY : TJPF_RGB, &buffer, &size,
                    grey ? TJSAMP_GRAY : TJSAMP_444, quality, 0) != 0)
        fail("jpeg");
    std::string out(reinterpret_cast<const char*>(buffer), size);
    tjFree(buffer);
    tjDestroy(tj);
    return out;
}

Picture decodeJpegReference(const std::string& bytes)
{
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (tjDecompressHeader3(tj, data, bytes.size(), &w, &h, &sub, &cs) != 0) fail("jpeg header");
    Picture p{static_cast<uint32_t>(w), static_cast<uint32_t>(h), std::vector<uint8_t>(size_t(w) * h * 4)};
    if (tjDecompress2(tj, data, bytes.size(), p.rgba.data(), w, 0, h, TJPF_RGBA, 0) != 0) fail("jpeg decode");
    tjDestroy(tj);
    return p;
}

std::string gif(uint32_t screenWidth, uint32_t screenHeight, const std::vector<GifFrame>& frames, bool interlaced)
{
    std::string out;
    int error = 0;
    GifFileType* g = EGifOpen(&out, gifWriteToString, &error);
    if (!g) fail("gif open");
    EGifSetGifVersion(g, true);
    // One global palette of every colour of every frame; the last entry is
    // the transparent one.
    std::vector<GifColorType> colours;
    std::map<uint32_t, int> indexOf;
    for (const auto& f : frames)
        for (size_t i = 0; i < f.picture.rgba.size(); i += 4) {
            if (f.picture.rgba[i + 3] == 0) continue;
            const uint32_t key = f.picture.rgba[i] | (f.picture.rgba[i + 1] << 8) | (f.picture.rgba[i + 2] << 16);
            if (indexOf.try_emplace(key, static_cast<int>(colours.size())).second)
                colours.push_back({f.picture.rgba[i], f.picture.rgba[i + 1], f.picture.rgba[i + 2]});
        }
    const int transparent = static_cast<int>(colours.size());
    colours.push_back({0, 0, 0});
    while (colours.size() < 256) colours.push_back({0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    if (EGifPutScreenDesc(g, screenWidth, screenHeight, 8, 0, map) == GIF_ERROR) fail("gif screen");
    for (const auto& f : frames) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = transparent;
        gcb.DelayTime = 10;
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
        if (EGifPutImageDesc(g, f.left, f.top, f.picture.width, f.picture.height, interlaced, nullptr) == GIF_ERROR)
            fail("gif image");
        std::vector<std::vector<GifPixelType>> lines(f.picture.height);
        for (uint32_t y = 0; y < f.picture.height; ++y)
            for (uint32_t x = 0; x < f.picture.width; ++x) {
                const uint8_t* c = f.picture.pixel(x, y);
                lines[y].push_back(c[3] == 0 ? transparent : indexOf.at(c[0] | (c[1] << 8) | (c[2] << 16)));
            }
        static const int start[] = {0, 4, 2, 1};
        static const int step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
            for (uint32_t y = interlaced ? start[pass] : 0; y < f.picture.height; y += interlaced ? step[pass] : 1)
                if (EGifPutLine(g, lines[y].data(), f.picture.width) == GIF_ERROR) fail("gif line");
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(g, &error) == GIF_ERROR) fail("gif close");
    return out;
}

void writeTiff(const std::string& path, const std::vector<Picture>& pages, bool grey16)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) fail("tiff open");
    for (const auto& p : pages) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
        if (grey16) {
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        } else {
            const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        if (pages.size() > 1) TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        for (uint32_t y = 0; y < p.height; ++y) {
            std::vector<uint8_t> line;
            for (uint32_t x = 0; x < p.width; ++x) {
                const uint8_t* c = p.pixel(x, y);
                if (grey16) {
                    const uint16_t v = static_cast<uint16_t>(c[0] * 257);
                    line.push_back(static_cast<uint8_t>(v & 0xFF));
                    line.push_back(static_cast<uint8_t>(v >> 8));
                } else {
                    line.insert(line.end(), c, c + 4);
                }
            }
            if (TIFFWriteScanline(tif, line.data(), y, 0) < 0) fail("tiff line");
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

std::string webpLossless(const Picture& p)
{
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = static_cast<int>(p.width);
    picture.height = static_cast<int>(p.height);
    WebPPictureImportRGBA(&picture, p.rgba.data(), static_cast<int>(p.width * 4));
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    if (!WebPEncode(&config, &picture)) fail("webp");
    std::string out(reinterpret_cast<const char*>(writer.mem), writer.size);
    WebPMemoryWriterClear(&writer);
    WebPPictureFree(&picture);
    return out;
}

std::string webpAnimated(const std::vector<Picture>& frames)
{
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder =
        WebPAnimEncoderNew(static_cast<int>(frames[0].width), static_cast<int>(frames[0].height), &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;
    int timestamp = 0;
    for (const auto& f : frames) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = static_cast<int>(f.width);
        picture.height = static_cast<int>(f.height);
        WebPPictureImportRGBA(&picture, f.rgba.data(), static_cast<int>(f.width * 4));
        if (!WebPAnimEncoderAdd(encoder, &picture, timestamp, &config)) fail("webp frame");
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder, &data)) fail("webp assemble");
    std::string out(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return out;
}

Decoded readPng(const std::string& bytes)
{
    Decoded d;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngRead reader{&bytes, 0};
    if (setjmp(png_jmpbuf(png))) fail("png read");
    png_set_read_fn(png, &reader, pngReadFromString);
    png_read_info(png, info);
    d.picture.width = png_get_image_width(png, info);
    d.picture.height = png_get_image_height(png, info);
    d.hasAlpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0;
    png_uint_32 xRes = 0, yRes = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER) {
        d.dpiX = xRes * 0.0254;
        d.dpiY = yRes * 0.0254;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    d.picture.rgba.resize(size_t(d.picture.width) * d.picture.height * 4);
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < d.picture.height; ++y)
        rows.push_back(d.picture.rgba.data() + size_t(y) * d.picture.width * 4);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return d;
}

Decoded readJpeg(const std::string& bytes)
{
    Decoded d;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) fail("jpeg header");
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    d.picture.width = cinfo.output_width;
    d.picture.height = cinfo.output_height;
    if (cinfo.saw_JFIF_marker && cinfo.density_unit == 1) {
        d.dpiX = cinfo.X_density;
        d.dpiY = cinfo.Y_density;
    }
    d.picture.rgba.resize(size_t(d.picture.width) * d.picture.height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = d.picture.rgba.data() + size_t(cinfo.output_scanline) * d.picture.width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return d;
}

}  // namespace Fixtures
