#version 150
#define SQUARE(x) ((x) * (x))
#define NAME(a, b) a ## b
#if defined(GL_core_profile) && __VERSION__ >= 150 || 0
uniform float NAME(fog, Start);
#elif 1 / 1
#error unreachable
#else
#endif
#undef SQUARE
#line 10
float f(float v) { return SQUARE(v) + __LINE__; }
