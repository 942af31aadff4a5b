// Programs for the raw OpenGL references of the benchmarks, made without the
// GPU layer: a fragment shader over a strip covering the target, or a
// compute shader.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <string>

namespace Bench {

inline GLuint compileGl(GLenum type, const std::string& text)
{
    const GLuint s = glCreateShader(type);
    const char* p = text.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    return s;
}

inline GLuint quadProgram(const std::string& fragment)
{
    static const std::string vertex = R"(#version 450
const vec2 corners[4] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, 1));
void main() { gl_Position = vec4(corners[gl_VertexID], 0, 1); })";
    const GLuint p = glCreateProgram();
    const GLuint vs = compileGl(GL_VERTEX_SHADER, vertex), fs = compileGl(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    return p;
}

inline GLuint computeProgram(const std::string& text)
{
    const GLuint p = glCreateProgram();
    const GLuint cs = compileGl(GL_COMPUTE_SHADER, text);
    glAttachShader(p, cs);
    glLinkProgram(p);
    glDeleteShader(cs);
    return p;
}

}  // namespace Bench
