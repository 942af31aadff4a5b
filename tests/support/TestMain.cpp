// Every test process gets a private program-data folder and home, a fixed time
// zone and a comma-decimal numeric locale, so that nothing depends on the
// machine and locale faults show up.
#include <gtest/gtest.h>

#include <unistd.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    std::string base = (std::filesystem::temp_directory_path() / "toriva-home-XXXXXX").string();
    if (!mkdtemp(base.data())) return 1;
    setenv("HOME", base.c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("TZ", "UTC", 1);
    setenv("LANG", "C.UTF-8", 1);
    // ctest sets it; a test binary started by hand finds its sources too.
    setenv("TORIVA_SOURCE_DIR", TORIVA_TEST_SOURCE_DIR, 0);
    if (!std::getenv("MESA_SHADER_CACHE_DIR")) setenv("MESA_SHADER_CACHE_DIR", (base + "/mesa").c_str(), 1);
    // A comma-decimal locale where one is installed; the program must not care.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    return result;
}
