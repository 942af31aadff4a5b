// Process entry of the editor.
#include "app/Application.h"

int main()
{
    return App::runApplication();
}
