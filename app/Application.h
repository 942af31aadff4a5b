#pragma once
// The process entry: start-up in the fixed order, the UI loop, the fatal
// exception path, shutdown in reverse order and the restart.
#include "app/ServiceOrder.h"

namespace App {

inline constexpr const wchar_t* exceptionCaption = L"Toriva Kelmat2 [2.0beta18] : Application Exception";
inline constexpr const wchar_t* exceptionSuffix = L"\n\nプロジェクトをバックアップしてアプリケーションを終了します";

// Runs the program on the calling thread, which becomes the UI thread, until
// the loop ends (the quit message, SIGINT or SIGTERM, or a fatal exception).
// Always returns 0.
int runApplication(const StartOptions& options = {});

// The box of an exception that left the UI loop: its text followed by the
// notice that the project is backed up and the program ends.
void showFatalException(const std::string& ansiText);

}  // namespace App
