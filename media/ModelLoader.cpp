#include "media/ModelLoader.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "core/Failure.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "platform/os/Files.h"

namespace Media {

namespace {

constexpr const char* loadPlace = "Media::ModelLoaderObj::loadFromFile";

std::function<bool(const std::wstring&)>& textureCheck()
{
    static std::function<bool(const std::wstring&)> check;
    return check;
}

// The whole file's bytes, not zeroed first; false when it cannot be read.
struct FileText {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    std::string_view view() const { return {bytes.get(), size}; }
};

bool readFile(const std::wstring& path, FileText& text)
{
    try {
        System::File file;
        file.open(path, 0);
        const int64_t size = file.size();
        if (size < 0 || size > int64_t{UINT32_MAX}) return false;
        text.bytes = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size));
        text.size = static_cast<size_t>(size);
        if (size > 0) file.readBlock(text.bytes.get(), static_cast<uint32_t>(size));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Each line without its line end: leading spaces and tabs skipped, the
// keyword (characters from '!' upward) and the rest after one space.
template <class F>
void forEachLine(std::string_view text, F&& f)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t k = i;
        while (k < line.size() && static_cast<unsigned char>(line[k]) >= '!') ++k;
        if (k == i) continue;
        std::string_view rest = line.substr(k);
        if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        f(line.substr(i, k - i), rest);
    }
}

// The next run of characters above the space from `at`, skipping spaces; a
// tab or any other control character ends the list (false).
inline bool nextArgument(std::string_view rest, size_t& at, std::string_view& argument)
{
    size_t i = at;
    while (i < rest.size() && rest[i] == ' ') ++i;
    if (i >= rest.size() || static_cast<unsigned char>(rest[i]) < ' ') return false;
    size_t k = i;
    while (k < rest.size() && static_cast<unsigned char>(rest[k]) > ' ') ++k;
    argument = rest.substr(i, k - i);
    at = k;
    return true;
}

// The arguments of a line, split as nextArgument does.
void arguments(std::string_view rest, std::vector<std::string_view>& out)
{
    out.clear();
    size_t at = 0;
    std::string_view argument;
    while (nextArgument(rest, at, argument)) out.push_back(argument);
}

// The first n arguments; false when the line has fewer.
template <size_t n>
bool firstArguments(std::string_view rest, std::string_view (&out)[n])
{
    size_t at = 0;
    for (std::string_view& argument : out)
        if (!nextArgument(rest, at, argument)) return false;
    return true;
}

// Up to nine decimal digits from p (none: 0), which no int32_t overflows.
int digitsAt(const char*& p, const char* end, int32_t& value)
{
    const char* start = p;
    int32_t v = 0;
    while (p < end && p - start < 9 && static_cast<unsigned>(*p - '0') < 10) v = v * 10 + (*p++ - '0');
    value = v;
    return static_cast<int>(p - start);
}

size_t findSlash(std::string_view text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] == '/') return i;
    return std::string_view::npos;
}

// The standard conversions' readings from the start of a text, with their
// failures; never by the C locale.
float toFloat(std::string_view text)
{
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error == std::errc::invalid_argument) throw std::invalid_argument("invalid stof argument");
    if (error == std::errc::result_out_of_range) throw std::out_of_range("stof argument out of range");
    return v;
}

bool readsAsFloat(std::string_view text)
{
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float v = 0;
    return std::from_chars(text.data(), text.data() + text.size(), v).ec != std::errc::invalid_argument;
}

int32_t toInt(std::string_view text)
{
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error == std::errc::invalid_argument) throw std::invalid_argument("invalid stoi argument");
    if (error == std::errc::result_out_of_range) throw std::out_of_range("stoi argument out of range");
    return v;
}

// A name of the file: UTF-8, or else the ANSI code page.
std::wstring fileText(std::string_view bytes)
{
    return System::String::isValidUtf8(bytes) ? System::String::utf8ToWide(bytes) : System::String::fromAnsi(bytes);
}

}  // namespace

std::shared_ptr<ModelBuffer> loadModelFile(const std::wstring& path, bool flip)
{
    if (!ModelLoaderObj::canLoadFile(path)) return nullptr;
    try {
        ModelLoaderObj loader;
        return loader.loadFromFile(path, flip);
    } catch (const std::exception&) {
        // The builders of the program's own errors have logged them.
        return nullptr;
    }
}

bool ModelLoaderObj::canLoadFile(const std::wstring& path)
{
    return System::FileName::getExtension(path) == L"obj";
}

void ModelLoaderObj::setTextureExtensionCheck(std::function<bool(const std::wstring&)> check)
{
    textureCheck() = std::move(check);
}

ModelLoaderObj::Group& ModelLoaderObj::newGroup()
{
    groups_.emplace_back();
    groups_.back().begin = groups_.back().end = references_.size();
    currentGroup_ = static_cast<int>(groups_.size()) - 1;
    return groups_.back();
}

ModelLoaderObj::Material& ModelLoaderObj::getCurrentMaterial()
{
    if (!currentMaterial_)
        throw System::makeMessageException("Media::ModelLoaderObj::getCurrentMaterial", "invalid material");
    return *currentMaterial_;
}

void ModelLoaderObj::parseFace(std::string_view rest)
{
    auto& refs = refs_;
    refs.clear();
    const char* const base = rest.data();
    const char* const stop = base + rest.size();
    size_t at = 0;
    for (;;) {
        while (at < rest.size() && rest[at] == ' ') ++at;
        if (at >= rest.size() || static_cast<unsigned char>(rest[at]) < ' ') break;
        // Nearly every reference is "p/t/n" or "p//n" in plain digits: read
        // in one pass, it gives what the general reading below gives.
        const char* p = base + at;
        int32_t position = 0, texture = 0, normal = 0;
        if (digitsAt(p, stop, position) > 0 && p < stop && *p++ == '/') {
            const int textureDigits = digitsAt(p, stop, texture);
            if (p < stop && *p++ == '/' && digitsAt(p, stop, normal) > 0 &&
                (p == stop || static_cast<unsigned char>(*p) <= ' ')) {
                refs.push_back({position - 1, textureDigits > 0 ? texture - 1 : -1, normal - 1});
                at = static_cast<size_t>(p - base);
                continue;
            }
        }
        std::string_view a;
        nextArgument(rest, at, a);
        Reference r{};
        const size_t first = findSlash(a, 0);
        r.position = toInt(a.substr(0, first)) - 1;
        // A reference needs its normal: p alone or p/t has none.
        const size_t second = first == std::string_view::npos ? first : findSlash(a, first + 1);
        if (second == std::string_view::npos) throw std::invalid_argument("invalid stoi argument");
        const std::string_view t = a.substr(first + 1, second - first - 1);
        r.texture = t.empty() ? -1 : toInt(t) - 1;
        r.normal = toInt(a.substr(second + 1)) - 1;
        refs.push_back(r);
    }
    if (currentGroup_ < 0) newGroup();
    auto& list = references_;
    for (size_t i = 1; i + 1 < refs.size(); ++i) {
        list.push_back(refs[0]);
        list.push_back(refs[i]);
        list.push_back(refs[i + 1]);
    }
    groups_[static_cast<size_t>(currentGroup_)].end = list.size();
}

void ModelLoaderObj::parseLine(std::string_view keyword, std::string_view rest)
{
    if (keyword == "f") {
        parseFace(rest);
    } else if (keyword == "v" || keyword == "vn") {
        std::string_view args[3];
        if (!firstArguments(rest, args)) return;
        auto& out = keyword == "v" ? positions_ : normals_;
        const float x = toFloat(args[0]), y = toFloat(args[1]), z = toFloat(args[2]);
        // The file's y up is the program's y down.
        out.push_back(x);
        out.push_back(-y);
        out.push_back(z);
    } else if (keyword == "vt") {
        std::string_view args[2];
        if (!firstArguments(rest, args)) return;
        const float u = toFloat(args[0]), v = toFloat(args[1]);
        texcoords_.push_back(u);
        texcoords_.push_back(v);
    } else if (keyword == "mtllib") {
        parseMaterial(keyword, rest);
    } else if (keyword == "g" || keyword == "usemtl") {
        std::string_view args[1];
        if (!firstArguments(rest, args)) return;
        if (currentGroup_ < 0 || !groups_[static_cast<size_t>(currentGroup_)].empty()) newGroup();
        if (keyword == "usemtl") groups_[static_cast<size_t>(currentGroup_)].material = std::string(args[0]);
    }
}

std::string_view ModelLoaderObj::parseMaterialMapOption(std::string_view text)
{
    constexpr const char* place = "Media::ModelLoaderObj::parseMaterialMapOption";
    while (!text.empty() && text.front() == '-') {
        size_t end = text.find(' ');
        const std::string_view name = text.substr(1, end == std::string_view::npos ? end : end - 1);
        if (name != "o" && name != "s" && name != "t") throw System::makeMessageException(place, "invalid map option");
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Up to three values; the first that is no number ends the option.
        for (int k = 0; k < 3; ++k) {
            while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
            end = text.find(' ');
            const std::string_view value = text.substr(0, end);
            if (value.empty() || !readsAsFloat(value)) break;
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        }
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    return text;
}

void ModelLoaderObj::parseMaterial(std::string_view, std::string_view rest)
{
    FileText text;
    const std::wstring path = folder_ + fileText(rest);
    if (!readFile(path, text))
        throw System::makeFormattedNoteException("Media::ModelLoaderObj::parseMaterial", "mtllib file read failed",
                                                 L"%s", path.c_str());
    forEachLine(text.view(), [this](std::string_view keyword, std::string_view line) {
        std::vector<std::string_view> args;
        arguments(line, args);
        if (keyword == "newmtl") {
            if (args.empty())
                throw System::makeMessageException("Media::ModelLoaderObj::parseMaterialNew", "invalid newmtl params");
            // An existing material is continued, not reset.
            currentMaterial_ = &materials_[std::string(args[0])];
        } else if (keyword == "Kd") {
            Material& m = getCurrentMaterial();
            if (args.size() < 3)
                throw System::makeMessageException("Media::ModelLoaderObj::parseMaterialK", "invalid Kd params");
            for (int i = 0; i < 3; ++i) m.color[i] = toFloat(args[static_cast<size_t>(i)]);
        } else if (keyword == "d") {
            Material& m = getCurrentMaterial();
            if (!args.empty()) m.alpha = toFloat(args[0]);
        } else if (keyword == "Tr") {
            Material& m = getCurrentMaterial();
            if (!args.empty()) m.alpha = 1.0f - toFloat(args[0]);
        } else if (keyword == "map_Kd") {
            Material& m = getCurrentMaterial();
            m.texture = std::string(parseMaterialMapOption(line));
        }
    });
}

std::shared_ptr<ModelBuffer> ModelLoaderObj::loadFromFile(const std::wstring& path, bool flip)
{
    const std::wstring expanded = System::FileName::expanded(path);
    folder_ = System::FileName::getFolder(expanded);
    if (!folder_.empty() && folder_.back() != L'/') folder_ += L'/';
    FileText text;
    if (!readFile(expanded, text))
        throw System::makeFormattedNoteException(loadPlace, "obj file read failed", L"%s", expanded.c_str());
    // About one number, or one triangle corner, per eight bytes of a large file.
    positions_.reserve(text.size / 8);
    references_.reserve(text.size / 8);
    forEachLine(text.view(), [this](std::string_view keyword, std::string_view rest) { parseLine(keyword, rest); });
    // Groups without a single triangle draw nothing either: such a file
    // (binary bytes, for one) is no model.
    bool any = false;
    for (const Group& group : groups_) any = any || !group.empty();
    if (!any) throw System::makeMessageException(loadPlace, "no model object");

    auto model = std::make_shared<ModelBuffer>();
    model->meshes.reserve(groups_.size());
    const auto positions = static_cast<int32_t>(positions_.size() / 3);
    const auto normals = static_cast<int32_t>(normals_.size() / 3);
    const auto texcoords = static_cast<int32_t>(texcoords_.size() / 2);
    for (const Group& group : groups_) {
        ModelMesh& mesh = model->meshes.emplace_back();
        if (!group.material.empty()) {
            const auto it = materials_.find(group.material);
            if (it == materials_.end()) throw std::out_of_range("invalid unordered_map<K, T> key");
            const Material& m = it->second;
            for (int i = 0; i < 3; ++i) mesh.color[i] = m.color[i];
            mesh.alpha = m.alpha;
            if (!m.texture.empty()) {
                const std::wstring file = folder_ + fileText(m.texture);
                const auto& check = textureCheck();
                if (check && check(System::FileName::getExtension(file)) &&
                    Platform::Os::fileExists(System::FileName::toNative(file)))
                    mesh.texture = file;
                if (mesh.texture.empty()) System::Log::warnW(loadPlace, L"map file not available : %s", file);
            }
        }
        const Reference* references = references_.data() + group.begin;
        const size_t n = group.end - group.begin;
        mesh.vertices.resize(n * 8);
        float* out = mesh.vertices.data();
        for (size_t k = 0; k < n; ++k) {
            // Mirrored, the order is reversed so the triangles keep their winding.
            const Reference& r = references[flip ? n - 1 - k : k];
            if (r.position < 0 || r.position >= positions)
                throw System::makeFormattedNoteException(loadPlace, "invalid vertex index", L"%d", r.position);
            if (r.normal < 0 || r.normal >= normals)
                throw System::makeFormattedNoteException(loadPlace, "invalid normal index", L"%d", r.normal);
            // -1 is "none"; anything below it came from a 0 or negative index in the file.
            if (r.texture < -1 || r.texture >= texcoords)
                throw System::makeFormattedNoteException(loadPlace, "invalid texture index", L"%d", r.texture);
            const float* p = &positions_[static_cast<size_t>(r.position) * 3];
            const float* q = &normals_[static_cast<size_t>(r.normal) * 3];
            float u = 0, v = 0;
            if (r.texture >= 0) {
                u = texcoords_[static_cast<size_t>(r.texture) * 2];
                v = texcoords_[static_cast<size_t>(r.texture) * 2 + 1];
            }
            const float zSign = flip ? -1.0f : 1.0f;
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2] * zSign;
            out[3] = u;
            out[4] = flip ? 1.0f - v : v;
            out[5] = q[0];
            out[6] = q[1];
            out[7] = q[2] * zSign;
            out += 8;
        }
    }
    return model;
}

}  // namespace Media
