#pragma once
// OpenGL entry points: the compatibility profile that SDL2 creates (Mesa gives 4.5), with the
// functions of later versions declared too.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>
