#version 330 core
#extension GL_ARB_explicit_attrib_location : enable
#pragma optimize(on)
#moj_import <fog.glsl>
#moj_import "local/light.glsl"
layout(location = 0) in vec3 Position;
void main() { gl_Position = vec4(Position, 1.0); }
