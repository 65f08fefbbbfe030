#pragma once

// The one way into OpenGL: epoxy must come before any SDL GL header.
#include <epoxy/gl.h>
