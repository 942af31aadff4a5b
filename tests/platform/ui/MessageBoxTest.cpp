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
    int press = IdNo;
};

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
