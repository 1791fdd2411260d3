/*
 * Compiles two shaders and links them into a program that the object owns and deletes. Failures
 * come back as false with the driver's log in the error text, and no half-built program is kept.
 */
#include "frontend/render/gl_program.h"

#include <algorithm>
#include <vector>

namespace frontend {

namespace {

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // A driver may report a log length of 0. The buffer then still has one zeroed character, so
    // its data reads as an empty string.
    std::vector<char> log(std::size_t(std::max(length, 1)));
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    return log.data();
}

// Returns 0 on failure, a name OpenGL never gives a shader. The log must be read before the shader
// is deleted.
GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " shader does not compile: " + shaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

bool GlProgram::build(const char* vertexSource, const char* fragmentSource, std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // OpenGL only marks an attached shader for deletion, so the program keeps both until it is
    // deleted itself.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(std::size_t(std::max(length, 1)));
        glGetProgramInfoLog(id_, GLsizei(log.size()), nullptr, log.data());
        error = std::string("shader program does not link: ") + log.data();
        glDeleteProgram(id_);
        // Clearing the id keeps the destructor from deleting the program a second time.
        id_ = 0;
        return false;
    }
    return true;
}

}  // namespace frontend
