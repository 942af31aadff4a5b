#include "panels/preview/PlayerNavigateControl.h"

#include <algorithm>
#include <utility>

#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "panels/preview/PreviewControl.h"
#include "panels/preview/PreviewEditComponent.h"
#include "render/MoviePlayerService.h"
#include "window/Menu.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

using Icon = Media::RenderTarget::Icon;
using Line = Icon::Line;
using Platform::Draw::Point;
using Platform::Draw::Rect;

constexpr Point playTriangle[3] = {{0.3f, 0.2f}, {0.3f, 0.8f}, {0.75f, 0.5f}};
constexpr Line pauseLines[2] = {{0.35f, 0.28f, 0.35f, 0.72f, 0.1f}, {0.65f, 0.28f, 0.65f, 0.72f, 0.1f}};
constexpr Rect stopRectangle{0.25f, 0.25f, 0.75f, 0.75f};
constexpr Point previousTriangle[3] = {{0.6f, 0.2f}, {0.6f, 0.8f}, {0.2f, 0.5f}};
constexpr Rect previousBar{0.7f, 0.2f, 0.8f, 0.8f};
constexpr Point nextTriangle[3] = {{0.4f, 0.2f}, {0.4f, 0.8f}, {0.8f, 0.5f}};
constexpr Rect nextBar{0.2f, 0.2f, 0.3f, 0.8f};
constexpr Line previousSectionLines[4] = {{0.5f, 0.25f, 0.25f, 0.5f, 0.1f},
                                          {0.25f, 0.5f, 0.5f, 0.75f, 0.1f},
                                          {0.75f, 0.25f, 0.5f, 0.5f, 0.1f},
                                          {0.5f, 0.5f, 0.75f, 0.75f, 0.1f}};
constexpr Line nextSectionLines[4] = {{0.25f, 0.25f, 0.5f, 0.5f, 0.1f},
                                      {0.5f, 0.5f, 0.25f, 0.75f, 0.1f},
                                      {0.5f, 0.25f, 0.75f, 0.5f, 0.1f},
                                      {0.75f, 0.5f, 0.5f, 0.75f, 0.1f}};
constexpr Point rangeStartTriangle[3] = {{0.25f, 0.5f}, {0.55f, 0.2f}, {0.55f, 0.8f}};
constexpr Line rangeStartLines[2] = {{0.5f, 0.5f, 0.82f, 0.5f, 0.1f}, {0.22f, 0.22f, 0.22f, 0.78f, 0.1f}};
constexpr Point rangeEndTriangle[3] = {{0.75f, 0.5f}, {0.45f, 0.2f}, {0.45f, 0.8f}};
constexpr Line rangeEndLines[2] = {{0.18f, 0.5f, 0.5f, 0.5f, 0.1f}, {0.78f, 0.22f, 0.78f, 0.78f, 0.1f}};

constexpr Icon playIcon{playTriangle, nullptr, nullptr, 0};
constexpr Icon pauseIcon{nullptr, nullptr, pauseLines, 2};

Render::MoviePlayerService* player()
{
    return PreviewEditComponent::player();
}

void play(bool waitForBuffer)
{
    if (Render::MoviePlayerService* p = player()) p->play(waitForBuffer);
}

void stop(bool returnToStart)
{
    if (Render::MoviePlayerService* p = player()) p->stop(returnToStart);
}

bool scenePlaying(const Edit::EditService& edit)
{
    const auto& scene = edit.getCurrentScene();
    return scene && scene->playing.load();
}

}  // namespace

std::function<void()>& PlayerNavigateControl::repaintTimeRuler()
{
    static std::function<void()> hook;
    return hook;
}

PlayerNavigateControl::PlayerNavigateControl(Window::WindowControlHost& host, Edit::EditService& edit_,
                                             PreviewControl& preview, int32_t x, int32_t y, int32_t width,
                                             int32_t height)
    : WindowControlRenderTarget(host, x, y, width, height),
      edit(edit_),
      barHeight(height),
      row(*this, 6, 0, -6, 0),
      counter(row, edit_, 0, 0, TimeCounterControl::counterWidth(), 0),
      seekBar(row, TimeCounterControl::counterWidth() + 8, 0, 76 - 10 * height, 0),
      buttonRow(row, 82 - 10 * height, 6, 28 - 2 * height, -6),
      playButton(buttonRow, 0 * (height - 6), 0, height - 12, 0, playIcon),
      stopButton(buttonRow, 1 * (height - 6), 0, height - 12, 0, Icon{nullptr, &stopRectangle, nullptr, 0}),
      previousFrameButton(buttonRow, 2 * (height - 6), 0, height - 12, 0,
                          Icon{previousTriangle, &previousBar, nullptr, 0}),
      nextFrameButton(buttonRow, 3 * (height - 6), 0, height - 12, 0, Icon{nextTriangle, &nextBar, nullptr, 0}),
      previousSectionButton(buttonRow, 4 * (height - 6), 0, height - 12, 0,
                            Icon{nullptr, nullptr, previousSectionLines, 4}),
      nextSectionButton(buttonRow, 5 * (height - 6), 0, height - 12, 0, Icon{nullptr, nullptr, nextSectionLines, 4}),
      rangeStartButton(buttonRow, 6 * (height - 6), 0, height - 12, 0,
                       Icon{rangeStartTriangle, nullptr, rangeStartLines, 2}),
      rangeEndButton(buttonRow, 7 * (height - 6), 0, height - 12, 0, Icon{rangeEndTriangle, nullptr, rangeEndLines, 2}),
      rightRow(row, 34 - 2 * height, 10, 0, -10),
      volume(rightRow, 0, 0, height - 20, 0, nullptr),
      zoom(rightRow, height - 14, 0, height - 20, 0, preview)
{
    contextMenuFlag = true;
    volume.contextMenuFlag = true;
    volume.backgroundBrush = zoom.backgroundBrush = Control::brushBackground;
    volume.bitmap = images->image(6);
    zoom.bitmap = images->image(7);
    volume.toolTip = L"プレビュー再生の音量を変更";
    zoom.toolTip = L"プレビュー表示の拡大率を変更";
    playButton.toolTip = L"プレビュー再生";
    stopButton.toolTip = L"プレビュー停止";
    previousFrameButton.toolTip = L"前のフレームに移動";
    nextFrameButton.toolTip = L"次のフレームに移動";
    previousSectionButton.toolTip = L"前のセクションに移動";
    nextSectionButton.toolTip = L"次のセクションに移動";
    rangeStartButton.toolTip = L"範囲選択の開始フレームに設定";
    rangeEndButton.toolTip = L"範囲選択の終了フレームに設定";

    playButton.onClick = [](Control::ButtonControl&) {
        if (Render::MoviePlayerService* p = player(); p && p->isPlaying())
            p->stop(false);
        else
            play(false);
    };
    stopButton.onClick = [](Control::ButtonControl&) { stop(true); };
    const auto step = [this](int32_t delta) {
        const auto& scene = edit.getCurrentScene();
        if (scene) edit.setCursorFrame(scene->cursorFrame + delta);
    };
    previousFrameButton.onClick = [step](Control::ButtonControl&) { step(-1); };
    nextFrameButton.onClick = [step](Control::ButtonControl&) { step(1); };
    previousSectionButton.onClick = [this](Control::ButtonControl&) { Edit::EditCommand::movePreviousSection(edit); };
    nextSectionButton.onClick = [this](Control::ButtonControl&) { Edit::EditCommand::moveNextSection(edit); };
    rangeStartButton.onClick = [this](Control::ButtonControl&) { setRangeStart(); };
    rangeEndButton.onClick = [this](Control::ButtonControl&) { setRangeEnd(); };
    seekBar.onChange = [this](Control::TrackBarControl&, int32_t frame) { edit.setCursorFrame(frame); };

    events_.add(events_->cursorFrameChanged, [this](int32_t) { update(); });
    events_.add(events_->visibleRangeChanged, [this](int32_t start, int32_t count) {
        if (start == seekBar.trackStart && start + count == seekBar.trackEnd) return;
        seekBar.setTrackRange(start, start + count);
        shown_.trackStart = seekBar.trackStart;
        shown_.trackEnd = seekBar.trackEnd;
        seekBar.paint();
    });
    events_.add(events_->selectedRangeChanged, [this](int32_t start, int32_t end) {
        if (start == shown_.selectStart && end == shown_.selectEnd) return;
        seekBar.setSelectRange(start, end);
        shown_.selectStart = start;
        shown_.selectEnd = end;
        seekBar.paint();
    });
    events_.add(events_->focusObjectChanged, [this](const std::shared_ptr<Edit::Object>&) { updateButtonStates(); });
    events_.add(events_->currentSceneChanged, [this](int32_t) { update(); });
    events_.add(events_->objectChanged, [this](const std::shared_ptr<Edit::Object>&) { update(); });
    events_.add(events_->playingChanged, [this](bool playing) { showPlaying(playing); });
    update();
}

PlayerNavigateControl::~PlayerNavigateControl() = default;

PlayerNavigateControl::SeekState PlayerNavigateControl::gather() const
{
    SeekState s;
    const auto& scene = edit.getCurrentScene();
    if (!scene) return s;
    s.last = scene->lastFrame;
    s.playing = scene->playing.load();
    s.cursor = s.playing ? scene->playStartFrame.load() : scene->cursorFrame;
    if (!s.playing) {
        s.trackStart = scene->displayFrame;
        s.trackEnd = scene->displayFrame + scene->displayFrameCount;
    }
    s.selectStart = scene->frameRangeStart;
    s.selectEnd = scene->frameRangeEnd;
    return s;
}

void PlayerNavigateControl::update()
{
    const SeekState s = gather();
    if (shownValid_ && s == shown_) return;
    shown_ = s;
    shownValid_ = true;
    seekBar.setMaximum(s.last);
    seekBar.setPosition(s.cursor);
    seekBar.setTrackRange(s.trackStart, s.trackEnd);
    seekBar.setSelectRange(s.selectStart, s.selectEnd);
    if (Control::nothingVisible(*this)) {
        updateButtonStates();
        return;
    }
    const Window::MouseRect& v = visibleRect;
    DrawSection section(*this, v.x, v.y, v.x + v.width, v.y + v.height);
    seekBar.paint();
    counter.paint();
    updateButtonStates();
}

void PlayerNavigateControl::updateButtonStates()
{
    const auto& scene = edit.getCurrentScene();
    if (!scene) return;
    const int32_t c = scene->cursorFrame;
    const std::shared_ptr<Edit::Object>& focus = scene->focusObject;
    const bool onLayer = focus && focus->layer != -1;
    const std::pair<Control::ButtonControl*, bool> states[] = {
        {&previousFrameButton, c != 0},
        {&nextFrameButton, c != scene->lastFrame},
        {&previousSectionButton, onLayer && focus->start < c},
        {&nextSectionButton, onLayer && c < focus->end},
    };
    for (const auto& [button, on] : states) {
        if (button->enabled == on) continue;
        button->enabled = on;
        button->paint();
    }
}

void PlayerNavigateControl::showPlaying(bool playing)
{
    playButton.icon = playing ? pauseIcon : playIcon;
    playButton.toolTip = playing ? L"プレビュー一時停止" : L"プレビュー再生";
    playButton.paint();
}

void PlayerNavigateControl::setRange(int32_t start, int32_t end)
{
    Edit::Scene& scene = *edit.getCurrentScene();
    if (scene.frameRangeStart == start && scene.frameRangeEnd == end) return;
    scene.frameRangeStart = start;
    scene.frameRangeEnd = end;
    if (repaintTimeRuler()) repaintTimeRuler()();
    if (Event::EventService* events = edit.getEventService()) events->selectedRangeChanged.notify(start, end);
}

void PlayerNavigateControl::setRangeStart()
{
    const auto& scene = edit.getCurrentScene();
    if (!scene) return;
    const int32_t f = scene->cursorFrame;
    int32_t start = f;
    int32_t end = scene->frameRangeEnd >= 0 && scene->frameRangeEnd >= f ? scene->frameRangeEnd : scene->lastFrame;
    if (end < f) std::swap(start, end);
    setRange(start, end);
}

void PlayerNavigateControl::setRangeEnd()
{
    const auto& scene = edit.getCurrentScene();
    if (!scene) return;
    const int32_t f = scene->cursorFrame;
    const int32_t start = scene->frameRangeStart >= 0 && scene->frameRangeStart <= f ? scene->frameRangeStart : 0;
    setRange(start, f);
}

void PlayerNavigateControl::clearRange()
{
    const auto& scene = edit.getCurrentScene();
    if (!scene || (scene->frameRangeStart == -1 && scene->frameRangeEnd == -1)) return;
    setRange(-1, -1);
}

void PlayerNavigateControl::contextMenu(int, int)
{
    const bool playing = scenePlaying(edit);
    const auto& scene = edit.getCurrentScene();
    const bool ranged = scene && scene->frameRangeStart != -1 && scene->frameRangeEnd != -1;
    Window::PopupMenu menu;
    menu.insertItem(L"再生", [] { play(false); }).enable(!playing);
    menu.insertItem(L"一時停止", [] { stop(false); }).enable(playing);
    menu.insertItem(L"停止", [] { stop(true); }).enable(playing);
    menu.insertSeparator();
    menu.insertItem(L"再生バッファの最大まで取得して再生", [] { play(true); }).enable(!playing);
    menu.insertSeparator();
    menu.insertItem(L"指定時間に移動", [this] { Edit::EditCommand::showMoveFrameDialog(edit); });
    menu.insertItem(L"フレーム範囲選択を解除", [this] { clearRange(); }).enable(ranged);
    menu.show();
}

void PlayerNavigateControl::paint()
{
    if (Control::nothingVisible(*this) || controlRect.width <= 0 || controlRect.height <= 0) return;
    Control::PaintSection section(*this);
    fillRectangle(0, 0, static_cast<float>(controlRect.width), static_cast<float>(controlRect.height),
                  *brushes->brush(Control::brushBackground));
    counter.paint();
    seekBar.paint();
    for (Control::ButtonControl* b : std::initializer_list<Control::ButtonControl*>{
             &playButton, &stopButton, &previousFrameButton, &nextFrameButton, &previousSectionButton,
             &nextSectionButton, &rangeStartButton, &rangeEndButton, &volume, &zoom})
        b->paint();
}

}  // namespace Component
