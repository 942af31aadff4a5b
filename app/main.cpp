// Process entry of the editor.
#include <cstdio>
#include <string>

#include "app/Application.h"
#include "platform/ui/MessageBox.h"

int main()
{
    // Without a screen the program could only wait, unseen and unreachable.
    if (!Platform::Ui::hasDisplay()) {
        const std::string name = Platform::Ui::displayName();
        if (name.empty())
            std::fputs("toriva2: no display to open (DISPLAY is not set)\n", stderr);
        else
            std::fprintf(stderr, "toriva2: cannot open display %s\n", name.c_str());
        return 1;
    }
    return App::runApplication();
}
