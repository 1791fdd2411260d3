#pragma once
// A linked OpenGL shader program, and the errors of building one.
#include <string>

#include "frontend/render/gl_api.h"

namespace frontend {

class GlProgram {
  public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; false with `error` holding the driver's log when it fails.
    bool build(const char* vertexSource, const char* fragmentSource, std::string& error);
    GLuint id() const { return id_; }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

  private:
    GLuint id_ = 0;
};

}  // namespace frontend
