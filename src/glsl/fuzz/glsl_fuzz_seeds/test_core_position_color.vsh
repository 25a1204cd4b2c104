#version 330 core

#moj_import <transforms.glsl>

layout(location = 0) in vec3 Position;
layout(location = 1) in vec4 Color;

flat out vec4 vertexColor;
out vec3 sample;

void main() {
    gl_Position = ProjMat * ModelViewMat * vec4(Position, 1.0);
    vertexColor = Color;
    sample = -Position.xyz;
}
