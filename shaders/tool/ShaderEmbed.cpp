// Build-time compiler of the built-in shaders: compiles one HLSL entry point
// with the GPU layer's compiler and writes the result as a C++ array, so that
// the program carries its shaders and never compiles them at start-up.
//
//   shader_embed <source.hlsl> <entry> <profile> <symbol> <output.cpp> [NAME=VALUE ...]
//
// The trailing definitions make one variant of a shader whose choices are
// compile-time constants.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gpu/ShaderCompiler.h"
#include "platform/gpu/Types.h"

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::cerr << "usage: shader_embed <source.hlsl> <entry> <profile> <symbol> <output.cpp> [NAME=VALUE ...]\n";
        return 2;
    }
    const std::string sourcePath = argv[1], entry = argv[2], profile = argv[3], symbol = argv[4], outPath = argv[5];
    const std::vector<std::string> defines(argv + 6, argv + argc);
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::cerr << sourcePath << ": cannot be read\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string name = sourcePath.substr(sourcePath.find_last_of('/') + 1);
    // The full path names the source, so that its includes are found beside it.
    const auto output = Platform::Gpu::compileHlsl(sourcePath, text.str(), entry.c_str(), profile.c_str(), defines);
    if (Platform::Gpu::failed(output.result) || output.code.empty()) {
        std::cerr << sourcePath << ": " << (output.errors.empty() ? "compilation failed\n" : output.errors);
        return 1;
    }
    std::ostringstream out;
    std::string variant;
    for (const auto& d : defines) variant += " " + d;
    out << "// Generated from " << name << " (" << entry << ", " << profile << variant << "); do not edit.\n"
        << "#include \"shaders/BuiltinShaders.h\"\n\n"
        << "namespace {\nconst unsigned char code[] = {";
    for (size_t i = 0; i < output.code.size(); ++i) {
        if (i % 20 == 0) out << "\n   ";
        out << ' ' << static_cast<unsigned>(output.code[i]) << ',';
    }
    out << "\n};\n}  // namespace\n\n"
        << "namespace Shaders::Embedded {\nextern const Blob " << symbol << ";\nconst Blob " << symbol
        << " = {code, sizeof(code)};\n}  // namespace Shaders::Embedded\n";
    const std::string temp = outPath + ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.flush()) {
            std::cerr << temp << ": cannot be written\n";
            return 1;
        }
    }
    if (std::rename(temp.c_str(), outPath.c_str()) != 0) {
        std::cerr << outPath << ": cannot be written\n";
        return 1;
    }
    return 0;
}
