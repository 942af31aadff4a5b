#include "objects/TextSource.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "core/StringUtil.h"
#include "edit/EditBox.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/BuiltinCatalogue.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "effect/MovementDirectory.h"
#include "filters/ColorFilters.h"
#include "media/ResourceBuffer.h"
#include "media/TextDraw.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"

namespace Effect {

namespace {

constexpr const char* expandPlace = "Effect::TextInput::expandScript";
constexpr size_t displayNameLimit = 100;  // UTF-16 units

template <class Item>
Item* itemOf(const TextInputEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<Item*>(effect.findItem(name));
    if (!item) throw System::makeNoteException("Effect::TextInput", "item not found.", System::String::toAnsi(name));
    return item;
}

// Through the extended colours while rendering.
Media::ColorF colourOf(const EffectItemColor& item, const Render::ObjectContext* ctx)
{
    const std::array<float, 4> c = ctx ? Filters::getColorF(item, *ctx) : item.getColorF();
    return {c[0], c[1], c[2], c[3]};
}

// The scene's frame rate as rate / scale, with a usable value for a scene
// that has none.
void sceneRate(const Edit::Scene* scene, double& rate, double& scale)
{
    rate = scene && scene->videoRate > 0 ? scene->videoRate : 30;
    scale = scene && scene->videoScale > 0 ? scene->videoScale : 1;
}

// The drawings of this thread's texts, kept across frames so that a layout
// reuses the strings and records of the last; a text drawn while another is
// (a filter on a character rendering text) takes one more.
struct DrawingLease {
    static thread_local std::vector<std::unique_ptr<TextInputEffect::Drawing>> spare;
    std::unique_ptr<TextInputEffect::Drawing> drawing;

    DrawingLease()
    {
        if (spare.empty()) {
            drawing = std::make_unique<TextInputEffect::Drawing>();
        } else {
            drawing = std::move(spare.back());
            spare.pop_back();
        }
    }
    ~DrawingLease()
    {
        // No font is held past the frame (nor past the font service at exit).
        if (drawing->draw) drawing->draw->face = {};
        spare.push_back(std::move(drawing));
    }
    DrawingLease(const DrawingLease&) = delete;
    DrawingLease& operator=(const DrawingLease&) = delete;
};
thread_local std::vector<std::unique_ptr<TextInputEffect::Drawing>> DrawingLease::spare;

}  // namespace

TextInputEffect::Drawing::~Drawing() = default;

TextInputEffect::TextInputEffect()
    : ScriptEffect(L"", EffectBase::kindInput, EffectBase::mediaVideo, L""), warnedFont_(INT32_MIN)
{
    const Catalogue::EffectSpec& entry = Catalogue::effectOfClass(typeName);
    name = entry.name;
    kind = entry.kind;
    media = entry.media;
    target = entry.target;
    category = entry.category;
    className_ = typeName;
    ownName_ = entry.name;
    common_->name = entry.name;
    // Blocks run on the default engine.
    common_->engineKey = L"luaJIT";
    ownedItems_ = makeCatalogueItems(*this, entry);
    size_ = itemOf<EffectItemNumber>(*this, L"サイズ");
    spacing_ = itemOf<EffectItemNumber>(*this, L"字間");
    lineSpacing_ = itemOf<EffectItemNumber>(*this, L"行間");
    speed_ = itemOf<EffectItemNumber>(*this, L"表示速度");
    font_ = itemOf<EffectItemFontSelect>(*this, L"フォント");
    colour_ = itemOf<EffectItemColor>(*this, L"文字色");
    shadowColour_ = itemOf<EffectItemColor>(*this, L"影・縁色");
    decoration_ = itemOf<EffectItemSelect>(*this, L"文字装飾");
    alignment_ = itemOf<EffectItemSelect>(*this, L"文字揃え");
    bold_ = itemOf<EffectItemCheck>(*this, L"B");
    italic_ = itemOf<EffectItemCheck>(*this, L"I");
    text_ = itemOf<EffectItemText>(*this, L"テキスト");
    perCharacter_ = itemOf<EffectItemCheck>(*this, L"文字毎に個別オブジェクト");
    onPath_ = itemOf<EffectItemCheck>(*this, L"移動座標上に表示");
    fitLength_ = itemOf<EffectItemCheck>(*this, L"オブジェクトの長さを自動調節");
    updateItemState();
}

EffectItem* TextInputEffect::findItem(std::wstring_view wanted) const
{
    for (const auto& item : ownedItems_)
        if (item->name == wanted) return item.get();
    return nullptr;
}

std::shared_ptr<EffectBase> TextInputEffect::create()
{
    return std::make_shared<TextInputEffect>();
}

void TextInputEffect::shareResource(EffectBase& other)
{
    auto* prototype = dynamic_cast<TextInputEffect*>(&other);
    if (!prototype || prototype == this) return;
    common_ = prototype->common_;
}

std::wstring_view TextInputEffect::fontFamily()
{
    const int32_t value = font_->value;
    try {
        if (!font_->list) throw std::out_of_range("invalid map<K, T> key");
        return font_->list->getLabel(value);
    } catch (const std::out_of_range&) {
        // A project from another machine names fonts this one lacks: the
        // text still draws, and the value stays for a machine that has it.
        if (warnedFont_.exchange(value) != value)
            System::Log::warn("Effect::TextInput::inputVideo",
                              "font %d is not in the font list; the default font is used", value);
        return {};
    }
}

std::unique_ptr<TextInputEffect::Drawing> TextInputEffect::makeDrawing(const std::wstring& text,
                                                                       const Render::ObjectContext* ctx)
{
    auto drawing = std::make_unique<Drawing>();
    fillDrawing(*drawing, text, ctx);
    return drawing;
}

void TextInputEffect::fillDrawing(Drawing& drawing, const std::wstring& text, const Render::ObjectContext* ctx,
                                  PictureKey* key)
{
    System::String::toUtf16(text, drawing.text);
    ValueContext values;
    double elapsed = 0;
    if (ctx) {
        values = ctx->valueContext();
        if (ctx->object) {
            double rate, scale;
            sceneRate(ctx->scene, rate, scale);
            elapsed = (ctx->time - ctx->object->start) * scale / rate;
        }
    }
    const auto number = [&](const EffectItemNumber* item) { return ctx ? item->getValue(values) : item->valueAt(0); };
    const Media::TextDecoration& decoration = Media::textDecoration(decoration_->value);
    const Media::TextAlignment& alignment = Media::textAlignment(alignment_->value);
    const Media::ColorF colour = colourOf(*colour_, ctx);
    // The plain decoration has no edge of its own: its outline colour is the text's.
    const Media::ColorF shadow = decoration_->value == 0 ? colour : colourOf(*shadowColour_, ctx);
    const float size = static_cast<float>(number(size_)), spacing = static_cast<float>(number(spacing_)),
                lineSpacing = static_cast<float>(number(lineSpacing_));
    const double speed = number(speed_);
    if (key) {
        key->text = drawing.text;
        key->font = fontFamily();
        key->size = size;
        key->edgeRatio = decoration.edgeRatio;
        key->shadowAmount = decoration.shadowAmount;
        key->lineAlign = alignment.lineAlign;
        key->spacing = spacing;
        key->lineSpacing = lineSpacing;
        key->roundJoins = decoration.roundJoins;
        key->bold = bold_->value;
        key->italic = italic_->value;
        key->vertical = alignment.vertical;
        key->speed = speed;
        // Control tags may time the text even when it shows at once.
        key->elapsed = speed > 0 || drawing.text.find(u'<') != std::u16string::npos ? elapsed : 0;
        const float c[4] = {colour.r, colour.g, colour.b, colour.a}, sh[4] = {shadow.r, shadow.g, shadow.b, shadow.a};
        std::copy(c, c + 4, key->colour);
        std::copy(sh, sh + 4, key->shadow);
    }
    if (drawing.draw)
        drawing.draw->reset(drawing.text.c_str(), fontFamily(), size, decoration.edgeRatio, decoration.shadowAmount,
                            decoration.roundJoins, bold_->value, italic_->value, alignment.vertical,
                            alignment.lineAlign, spacing, lineSpacing, elapsed, speed, colour, shadow);
    else
        drawing.draw = std::make_unique<Media::TextDraw>(drawing.text.c_str(), fontFamily(), size, decoration.edgeRatio,
                                                         decoration.shadowAmount, decoration.roundJoins, bold_->value,
                                                         italic_->value, alignment.vertical, alignment.lineAlign,
                                                         spacing, lineSpacing, elapsed, speed, colour, shadow);
}

std::wstring TextInputEffect::expandScript(Render::ObjectContext& ctx, const std::wstring& text)
{
    size_t open = text.find(L"<?");
    if (open == std::wstring::npos) return text;
    std::wstring expanded = text;
    while (open != std::wstring::npos) {
        // The shortest run up to "?>" that holds no NUL, as "<\?([^\x00]*?)\?>"
        // finds it, searched without the recursion a regex engine would
        // need for a long block.
        const size_t close = text.find(L"?>", open + 2);
        if (close == std::wstring::npos) break;
        if (text.find(L'\0', open + 2) < close) {
            open = text.find(L"<?", open + 1);
            continue;
        }
        const std::wstring block = text.substr(open, close + 2 - open);
        std::wstring content = text.substr(open + 2, close - open - 2);
        if (!content.empty() && content[0] == L'=') content = L"mes(" + content.substr(1) + L")";
        std::wstring printed;
        try {
            std::shared_ptr<ScriptEffectEngine> engine = common_ ? common_->engine : nullptr;
            if (!engine && common_) engine = findEngine(common_->engineKey);
            if (!engine) throw std::runtime_error("script engine not available.");
            printed = engine->runMessage(*this, ctx, System::String::wideToUtf8(content));
        } catch (const std::exception& e) {
            System::Log::warn(expandPlace, "script exception: %s", e.what());
            printed.clear();
        }
        System::String::replaceAll(expanded, block, printed);
        open = text.find(L"<?", close + 2);
    }
    return expanded;
}

std::unique_ptr<Media::ResourceBuffer> TextInputEffect::inputVideo(Render::ObjectContext& ctx)
{
    if (text_->text.empty()) return nullptr;
    // Only a text with script blocks is copied to be expanded.
    std::wstring scripted;
    const std::wstring& expanded =
        text_->text.find(L"<?") == std::wstring::npos ? text_->text : (scripted = expandScript(ctx, text_->text));
    if (expanded.empty()) return nullptr;
    DrawingLease lease;
    Drawing* drawing = lease.drawing.get();
    thread_local PictureKey key;
    fillDrawing(*drawing, expanded, &ctx, &key);
    const Media::TextAlignment& alignment = Media::textAlignment(alignment_->value);
    // A text wider than the largest image is cut; its pivot stays on the part drawn.
    const auto pivot = [&](const Media::ResourceBuffer& image) {
        ctx.view.cx = static_cast<float>(image.width) * alignment.anchorX;
        ctx.view.cy = static_cast<float>(image.height) * alignment.anchorY;
    };
    if (!perCharacter_->value) {
        // The GPU lock first, as every other path takes it.
        Platform::Gpu::GpuLock lock;
        std::lock_guard hold(pictureLock_);
        if (picture_ && key == pictureKey_) {
            pivot(*picture_);
            return Media::ResourceBuffer::sharing(*picture_);
        }
    }
    Media::TextDraw& draw = *drawing->draw;
    draw.drawText(nullptr);
    if (perCharacter_->value) {
        drawCharacters(ctx, *drawing);
        return nullptr;
    }
    const int32_t W = draw.pictureWidth(), H = draw.pictureHeight();
    if (W <= 0 || H <= 0) return nullptr;
    std::shared_ptr<Media::ResourceBuffer> image;
    {
        Platform::Gpu::GpuLock lock;
        image = std::make_shared<Media::ResourceBuffer>(static_cast<uint32_t>(W), static_cast<uint32_t>(H));
    }
    pivot(*image);
    draw.drawToBuffer(*image);
    Platform::Gpu::GpuLock lock;
    std::lock_guard hold(pictureLock_);
    pictureKey_ = key;
    picture_ = image;
    return Media::ResourceBuffer::sharing(*image);
}

void TextInputEffect::drawCharacters(Render::ObjectContext& ctx, Drawing& drawing)
{
    Media::TextDraw& draw = *drawing.draw;
    ctx.individualCount = draw.characterCount();
    const int32_t W = draw.pictureWidth(), H = draw.pictureHeight();
    if (W <= 0 || H <= 0) return;
    const Media::TextAlignment& alignment = Media::textAlignment(alignment_->value);
    const float ax = alignment.anchorX, ay = alignment.anchorY;
    const bool vertical = alignment.vertical;
    const bool path = onPath_->value && ctx.object;
    double rate, scale;
    sceneRate(ctx.scene, rate, scale);

    draw.recordCharacters = true;
    draw.characters.reserve(static_cast<size_t>(draw.characterCount()));
    std::unique_ptr<Media::ResourceBuffer> atlas;
    {
        Platform::Gpu::GpuLock lock;
        atlas = std::make_unique<Media::ResourceBuffer>(static_cast<uint32_t>(std::max(draw.atlasPixelWidth(), 1)),
                                                        static_cast<uint32_t>(std::max(draw.atlasPixelHeight(), 1)));
    }
    draw.drawToBuffer(*atlas);

    if (!path) {
        ctx.view.x = -(0.5f + ax) * static_cast<float>(W);
        ctx.view.y = -(0.5f + ay) * static_cast<float>(H);
    }
    // Along the path: where the object's own placement puts it at a fraction of its length.
    double length = vertical ? H : W;
    if (!(length > 1)) length = 1000000;
    const double cross = vertical ? -(ax + 0.5) * W : -(ay + 0.5) * H;
    Render::ObjectContext probe = ctx;
    const auto placeAt = [&](double fraction) {
        const double start = ctx.object->start, end = ctx.object->end;
        probe.time = start + (end - start) * fraction;
        probe.frame = static_cast<int32_t>(std::floor(probe.time));
        probe.sectionTime = Render::computeSectionTime(*ctx.object, probe.frame, probe.time);
        return probe.getOutputView();
    };

    draw.splitCharacters(
        *atlas, [&](std::unique_ptr<Media::ResourceBuffer> image, int32_t index, float t, float x, float y, float z) {
            Render::ObjectContext piece = ctx;
            piece.individualIndex = index;
            piece.individualFrameOffset = static_cast<int32_t>(std::lround(t * rate / scale));
            if (!path) {
                piece.view.x += x;
                piece.view.y += y;
                piece.view.z += z;
            } else {
                const double along = vertical ? y : x;
                const double size = vertical ? image->height : image->width;
                probe.individualIndex = index;
                const Render::OutputView p1 = placeAt(std::clamp(along / length, 0.0, 1.0));
                const Render::OutputView p2 = placeAt(std::clamp((along + size) / length, 0.0, 1.0));
                double offX = vertical ? x + cross : 0, offY = vertical ? 0 : y + cross;
                double angle = 0;
                if (p2.x != p1.x || p2.y != p1.y) {
                    const double b = std::atan2(p2.y - p1.y, p2.x - p1.x);
                    if (vertical) {
                        const double r = x + cross;
                        offX = std::sin(b) * r;
                        offY = -std::cos(b) * r;
                        angle = b - 1.5707963267948966;
                    } else {
                        const double r = y + cross;
                        offX = -std::sin(b) * r;
                        offY = std::cos(b) * r;
                        angle = b;
                    }
                }
                piece.view.x += static_cast<float>(p1.x + offX);
                piece.view.y += static_cast<float>(p1.y + offY);
                piece.view.z += p1.z + z;
                piece.view.rz += static_cast<float>(angle * 57.295776);
                piece.positionDone = true;
            }
            std::unique_ptr<Media::ResourceBuffer> filtered = piece.filterBuffer(std::move(image), nullptr, &ctx);
            if (filtered) piece.outputVideo(filtered);
        });

    if (!path) {
        ctx.view.x = 0;
        ctx.view.y = 0;
        ctx.view.cx = static_cast<float>(W) * ax;
        ctx.view.cy = static_cast<float>(H) * ay;
        ctx.transformDone = true;
        ctx.collectOutputAnchors(W, H);
    } else {
        ctx.fixedSize = true;
        ctx.transformDone = true;
        ctx.collectOutputAnchors(0, 0);
    }
}

std::wstring TextInputEffect::getDisplayName()
{
    const std::wstring& text = text_->text;
    if (text.empty()) return EffectBase::getDisplayName();
    if (!displayName_.empty()) return displayName_;
    const std::u16string units = System::String::toUtf16(text);
    const bool control = std::any_of(units.begin(), units.end(), [](char16_t c) { return c < 32; });
    if (units.size() <= displayNameLimit && !control) return text;
    std::wstring shown;
    if (units.size() <= displayNameLimit) {
        shown = text;
    } else {
        size_t cut = displayNameLimit;
        // A pair is kept whole: half of one is no character.
        if (units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF) --cut;
        shown = System::String::fromUtf16(std::u16string_view(units.data(), cut)) + L"...";
    }
    for (wchar_t& c : shown)
        if (c == L'\n')
            c = L'\u23CE';
        else if (c < 32)
            c = L' ';
    displayName_ = std::move(shown);
    return displayName_;
}

bool TextInputEffect::fitLength(NotifyParam& param)
{
    if (!fitLength_->value || !param.object || !param.object->midPoints.empty()) return false;
    if (speed_->movement != MovementDirectory::noMovePointer()) return false;
    std::unique_ptr<Drawing> drawing = makeDrawing(text_->text, nullptr);
    drawing->draw->drawText(nullptr);
    const double seconds = speed_->valueAt(0) > 0 ? drawing->draw->totalTime() : 0;
    if (!(seconds > 0)) return false;
    std::shared_ptr<Edit::Scene> scene = param.scope ? param.scope->scene : nullptr;
    if (!scene)
        if (auto* edit = Edit::EditService::instance()) scene = edit->getCurrentScene();
    if (!scene) return false;
    double rate, scale;
    sceneRate(scene.get(), rate, scale);
    if (param.code != EffectBase::notifyStartMoved && param.code != EffectBase::notifyEndMoved)
        if (auto* undo = Undo::UndoService::instance()) undo->pushObjectUpdate(param.object);
    if (param.scope) {
        param.scope->notifyObjectChanged = true;
        param.scope->refreshSettingPanel = true;
        param.scope->refreshTimeSetting = true;
        param.scope->refreshColorSetting = true;
        param.scope->updateLayers = true;
    }
    const int64_t frames = std::llround(seconds * rate / scale);
    scene->fitObjectLength(*param.object, static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX)),
                           param.code == EffectBase::notifyStartMoved);
    return true;
}

bool TextInputEffect::command(NotifyParam& param)
{
    switch (param.code) {
        case notifyItemChanged:
            if (param.item == perCharacter_) {
                if (param.scope) param.scope->refreshEffectPanels();
                return true;
            }
            displayName_.clear();
            return fitLength(param);
        case notifyFileDropped: {
            std::wstring read;
            if (!System::File::read(param.path, read)) {
                Edit::postErrorBox(L"ファイルの読み込みに失敗しました");
                return false;
            }
            text_->text = std::move(read);
            // The name shown must follow the new text.
            displayName_.clear();
            return true;
        }
        case notifyStartMoved:
        case notifyEndMoved:
            return fitLength(param);
        default:
            return false;
    }
}

bool TextInputEffect::isDropFileSupported(const std::wstring& path)
{
    return System::FileName::getExtension(path) == L"txt";
}

void TextInputEffect::updateItemState()
{
    onPath_->shown = perCharacter_->value;
}

}  // namespace Effect
