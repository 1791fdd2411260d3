#pragma once
// The OpenGL the front end draws with: OpenGL 3.3 core on the desktop through libepoxy, OpenGL
// ES 3.0 (WebGL2) in the browser. The shaders are written in the common part of GLSL 3.30 and
// GLSL ES 3.00 and start with GAME_GLSL_PROLOGUE, which names the version and, for ES, the
// precisions it has no default for.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#define GAME_GLSL_PROLOGUE \
    "#version 300 es\n"    \
    "precision highp float;\nprecision highp int;\nprecision highp sampler2DArray;\n"
#define GAME_GLSL_VERSION "#version 300 es"
#else
#include <epoxy/gl.h>
#define GAME_GLSL_PROLOGUE "#version 330 core\n"
#define GAME_GLSL_VERSION "#version 330 core"
#endif
