// Writes the reference compositions' inputs into a folder:
//   composition_inputs FOLDER [--small] [--seed N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/compositions/CompositionInputs.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [--small] [--seed N]\n", argv[0]);
        return 2;
    }
    auto sizes = BenchInputs::Sizes::full();
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--small")) {
            const auto seed = sizes.seed;
            sizes = BenchInputs::Sizes::small();
            sizes.seed = seed;
        } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            sizes.seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
    }
    const std::string error = BenchInputs::writeAll(argv[1], sizes);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
