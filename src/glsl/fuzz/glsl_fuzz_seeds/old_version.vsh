#version 110
attribute vec4 sample;
varying vec2 uv;
void main() { uv = sample.xy; gl_Position = ftransform(); }
