#version 150
#define ALPHA_CUTOUT 0.1
#define PER_FACE_LIGHTING

#moj_import <fog.glsl>
#moj_import <transforms.glsl>

uniform sampler2D Sampler0;

in float vertexDistance;
in vec4 vertexColor;
in vec4 lightMapColor;
in vec4 overlayColor;
in vec2 texCoord0;

out vec4 fragColor;

void main() {
    vec4 color = texture(Sampler0, texCoord0);
#if defined(ALPHA_CUTOUT) && !defined(NO_CUTOUT)
    if (color.a < ALPHA_CUTOUT) {
        discard;
    }
#endif
    color *= vertexColor * ColorModulator;
#if defined(NO_OVERLAY)
    color.rgb = color.rgb;
#elif __VERSION__ >= 150
    color.rgb = mix(overlayColor.rgb, color.rgb, overlayColor.a);
#else
    color.rgb = overlayColor.rgb;
#endif
#ifndef EMISSIVE
    color *= lightMapColor;
#endif
    fragColor = apply_fog(color, vertexDistance);
}
