#version 150

#moj_import <fog.glsl>
#moj_import "helpers.glsl"
#moj_import <util/matrix.glsl>

uniform sampler2D Sampler0;

in float vertexDistance;
in vec2 texCoord0;
in vec4 vertexColor;

out vec4 fragColor;

struct Sparkle {
    vec2 offset;
    float strength[2];
};

const Sparkle SPARKLES[2] = Sparkle[2](Sparkle(vec2(0.25, -0.5), float[2](1.0, 0.5)),
                                        Sparkle(vec2(-0.125, 0.0625), float[2](0.75, 0.25)));

void main() {
    vec4 color = texture(Sampler0, texCoord0) * vertexColor;
    for (int i = 0; i < 2; ++i) {
        vec2 uv = rotation2(float(i) * 0.5) * (texCoord0 - SPARKLES[i].offset);
        color.rgb += vec3(SPARKLES[i].strength[i & 1] * max(0.0, 1.0 - length(uv)));
    }
    if (luminance(color.rgb) < 0.01 || color.a < 0.1) {
        discard;
    }
    switch (int(color.a * 4.0)) {
    case 0:
        color.a = 0.25;
        break;
    default:
        break;
    }
    fragColor = apply_fog(color, vertexDistance);
}
