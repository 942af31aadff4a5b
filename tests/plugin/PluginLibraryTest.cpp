#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "plugin/GuardedCall.h"
#include "plugin/PluginLibrary.h"
#include "plugin/sdk/InputPluginTable.h"
#include "tests/support/TestSupport.h"

namespace {

std::wstring fixture(const char* name)
{
    return System::String::fromAnsi(std::string(TORIVA_FIXTURE_PLUGIN_DIR) + "/" + name);
}

const char* place = "Plugin::ExternalInputPlugin::ExternalInputPlugin";

std::string failureOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no failure";
}

TEST(PluginLibrary, RefusesWhatCannotBeLoadedOrStarted)
{
    TestSupport::LogCapture log;
    const std::string missing = failureOf([] { Plugin::PluginLibrary library(fixture("Absent.tvi2"), place); });
    EXPECT_NE(missing.find("LoadLibrary"), std::string::npos) << missing;
    EXPECT_NE(missing.find(place), std::string::npos) << missing;
    bool reasonLogged = false;
    for (const auto& line : log.lines) reasonLogged |= line.text.find("Absent.tvi2") != std::string::npos;
    EXPECT_TRUE(reasonLogged);

    const std::wstring refusing = fixture("InitFailsPlugin.tvi2");
    const std::string refused = failureOf([&] { Plugin::PluginLibrary library(refusing, place); });
    EXPECT_NE(refused.find("initialize plugin failed"), std::string::npos) << refused;
    EXPECT_NE(refused.find("Plugin: " + System::String::toAnsi(refusing)), std::string::npos) << refused;

    // Without InitializePlugin it loads; the missing entry point is its own failure.
    Plugin::PluginLibrary plain(fixture("NoEntryPlugin.tvi2"), place);
    EXPECT_NE(plain.module(), nullptr);
    EXPECT_NE(plain.find("not_an_entry_point"), nullptr);
    const std::string noEntry = failureOf([&] { plain.entryPoint("GetInputPluginTable", place); });
    EXPECT_NE(noEntry.find("GetProcAddress"), std::string::npos) << noEntry;
}

TEST(PluginLibrary, UnloadingCallsUninitialize)
{
    const std::wstring path = fixture("FaultyPlugin.tvi2");
    Plugin::PluginLibrary keeper(path, place);
    auto count = reinterpret_cast<int (*)()>(keeper.find("uninitialize_count"));
    ASSERT_NE(count, nullptr);
    const int before = count();
    {
        Plugin::PluginLibrary second(path, place);
    }
    // The same object is shared by both loads, so its counter survives.
    EXPECT_EQ(count(), before + 1);
    Plugin::PluginLibrary none;
    EXPECT_EQ(none.module(), nullptr);
}

struct FaultCase {
    const char16_t* file;
    const char* code;
};

TEST(GuardedCall, FaultsInPluginCodeBecomeReportsOnEveryThread)
{
    Plugin::PluginLibrary library(fixture("FaultyPlugin.tvi2"), place);
    auto get = reinterpret_cast<INPUT_PLUGIN_TABLE* (*)()>(library.entryPoint("GetInputPluginTable", place));
    const INPUT_PLUGIN_TABLE* table = Plugin::guardedCall([&] { return get(); }, "proc", place, library.path());
    const std::wstring information = System::String::fromUtf16(table->information);
    const FaultCase cases[] = {
        {u"N.flt", "Code: 0xC0000005"},
        {u"D.flt", "Code: 0xC0000094"},
        {u"I.flt", "Code: 0xC000001D"},
    };
    const char* readPlace = "Plugin::ExternalInputPlugin::ExternalInputFile::open";
    auto run = [&](const FaultCase& c) {
        return failureOf([&] {
            Plugin::guardedCall([&] { return table->func_open(c.file); }, "table.func_open", readPlace, information);
        });
    };
    for (const FaultCase& c : cases) {
        for (int onWorker = 0; onWorker < 2; ++onWorker) {
            std::string text;
            if (onWorker) {
                std::thread worker([&] { text = run(c); });
                worker.join();
            } else {
                text = run(c);
            }
            SCOPED_TRACE(std::string(c.code) + (onWorker ? " on a worker" : " on the UI thread"));
            EXPECT_EQ(text.rfind("table.func_open() structured exception", 0), 0u) << text;
            EXPECT_NE(text.find(c.code), std::string::npos) << text;
            EXPECT_NE(text.find("Module: FaultyPlugin.tvi2"), std::string::npos) << text;
            EXPECT_NE(text.find(std::string("[Place]\n") + readPlace + "()"), std::string::npos) << text;
            EXPECT_NE(text.find("\n\n[Plugin]\nfaulty plug-in"), std::string::npos) << text;
        }
    }
    // The plug-in still answers after its faults.
    EXPECT_EQ(Plugin::guardedCall([&] { return table->func_open(u"fine.flt"); }, "table.func_open", readPlace),
              nullptr);
}

int throwingCallback(int value)
{
    return Plugin::callbackBoundary(
        [&]() -> int {
            if (value < 0) throw std::runtime_error("host failure");
            return value * 2;
        },
        0);
}

TEST(GuardedCall, HostExceptionsThroughCallbacksArriveAsTheCppExceptionCode)
{
    Plugin::PluginLibrary library(fixture("FaultyPlugin.tvi2"), place);
    auto trampoline = reinterpret_cast<int (*)(int (*)(int), int)>(library.find("host_trampoline"));
    ASSERT_NE(trampoline, nullptr);
    EXPECT_EQ(Plugin::guardedCall([&] { return trampoline(throwingCallback, 4); }, "callback", "here"), 9);
    const std::string text =
        failureOf([&] { Plugin::guardedCall([&] { return trampoline(throwingCallback, -1); }, "callback", "here"); });
    EXPECT_EQ(text.rfind("callback() structured exception", 0), 0u) << text;
    EXPECT_NE(text.find("Code: 0xE06D7363"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Plugin]"), std::string::npos) << text;
    // A callback called outside any guard swallows its failure.
    EXPECT_EQ(throwingCallback(-1), 0);
}

}  // namespace
