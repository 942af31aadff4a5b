#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "platform/ui/MessageBox.h"

using namespace Platform::Ui;

TEST(MessageBoxTest, HeadlessBoxesGoToStandardErrorAndAnswerWithTheDefaultButton)
{
    setHeadless(true);
    struct Case {
        uint32_t type;
        int answer;
    };
    const Case cases[] = {
        {MbOk | MbIconError, IdOk},
        {MbOkCancel, IdOk},
        {MbOkCancel | MbDefButton2, IdCancel},
        {MbYesNo | MbIconQuestion, IdYes},
        {MbYesNo | MbDefButton2, IdNo},
        {MbYesNoCancel | MbDefButton3, IdCancel},
        // A default past the last button falls back to the first.
        {MbYesNo | MbDefButton3, IdYes},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(messageBox(L"上書きしますか？\nfile", L"Toriva Kelmat2", c.type), c.answer) << c.type;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Toriva Kelmat2\n上書きしますか？\nfile\n");
    }
    setHeadless(false);
}

namespace {

struct Seen {
    std::string title;
    std::string text;
    std::string icon;
    int press = IdNo;
};

std::string iconOf(GtkWidget* widget)
{
    if (GTK_IS_IMAGE(widget)) {
        const gchar* name = nullptr;
        gtk_image_get_icon_name(GTK_IMAGE(widget), &name, nullptr);
        if (name) return name;
    }
    if (!GTK_IS_CONTAINER(widget)) return {};
    std::string found;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c && found.empty(); c = c->next) found = iconOf(GTK_WIDGET(c->data));
    g_list_free(children);
    return found;
}

gboolean answerDialog(gpointer data)
{
    auto* seen = static_cast<Seen*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        if (!GTK_IS_MESSAGE_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
        seen->title = gtk_window_get_title(GTK_WINDOW(w->data));
        gchar* text = nullptr;
        g_object_get(w->data, "text", &text, nullptr);
        seen->text = text ? text : "";
        g_free(text);
        seen->icon = gtk_widget_get_mapped(GTK_WIDGET(w->data)) ? iconOf(GTK_WIDGET(w->data)) : "(not mapped)";
        gtk_dialog_response(GTK_DIALOG(w->data), seen->press);
        g_list_free(windows);
        return G_SOURCE_REMOVE;
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
}

}  // namespace

TEST(MessageBoxTest, WithADisplayTheBoxIsAModalGtkDialog)
{
    if (!hasDisplay()) GTEST_SKIP() << "no display";
    Seen seen;
    g_timeout_add(20, answerDialog, &seen);
    EXPECT_EQ(messageBox(L"保存しますか？", L"Toriva Kelmat2", MbYesNoCancel | MbIconQuestion), IdNo);
    EXPECT_EQ(seen.title, "Toriva Kelmat2");
    EXPECT_EQ(seen.text, "保存しますか？");
}

TEST(MessageBoxTest, EachKindOfBoxShowsItsStandardIcon)
{
    if (!hasDisplay()) GTEST_SKIP() << "no display";
    const std::pair<uint32_t, const char*> cases[] = {
        {MbOk | MbIconError, "dialog-error"},
        {MbOkCancel | MbIconWarning, "dialog-warning"},
        {MbYesNo | MbIconQuestion, "dialog-question"},
        {MbOk | MbIconInformation, "dialog-information"},
        {MbOk, ""},
    };
    for (const auto& [type, icon] : cases) {
        Seen seen;
        seen.press = IdOk;
        g_timeout_add(20, answerDialog, &seen);
        messageBox(L"text", L"Toriva Kelmat2", type);
        EXPECT_EQ(seen.icon, icon) << type;
    }
}

namespace {

gboolean endBoxes(gpointer)
{
    GList* windows = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* w = windows; w; w = w->next)
        shown = shown || (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)));
    g_list_free(windows);
    if (!shown) return G_SOURCE_CONTINUE;
    endMessageBoxes();
    return G_SOURCE_REMOVE;
}

}  // namespace

TEST(MessageBoxTest, ATerminationRequestEndsTheBoxAsCancelAndAnswersLaterBoxesAtOnce)
{
    if (!hasDisplay()) GTEST_SKIP() << "no display";
    g_timeout_add(20, endBoxes, nullptr);
    EXPECT_EQ(messageBox(L"復元しますか？", L"Toriva Kelmat2", MbOkCancel | MbIconQuestion), IdCancel);
    // Nobody answers any more: the text goes to standard error.
    testing::internal::CaptureStderr();
    EXPECT_EQ(messageBox(L"保存しますか？", L"Toriva Kelmat2", MbYesNo | MbIconQuestion), IdNo);
    EXPECT_EQ(messageBox(L"失敗しました", L"Toriva Kelmat2", MbOk | MbIconError), IdOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Toriva Kelmat2\n保存しますか？\nToriva Kelmat2\n失敗しました\n");
    endMessageBoxes(false);
}
