// Distance fog shared by the world shaders.
layout(std140) uniform Fog {
    vec4 FogColor;
    float FogStart;
    float FogEnd;
    float FogSkyEnd;
};

float linear_fog_value(float vertexDistance, float fogStart, float fogEnd) {
    if (vertexDistance <= fogStart) {
        return 0.0;
    } else if (vertexDistance >= fogEnd) {
        return 1.0;
    }
    return (vertexDistance - fogStart) / (fogEnd - fogStart);
}

vec4 apply_fog(vec4 inColor, float vertexDistance) {
    float amount = linear_fog_value(vertexDistance, FogStart, FogEnd) * FogColor.a;
    return vec4(mix(inColor.rgb, FogColor.rgb, amount), inColor.a);
}

float fog_distance(vec3 pos, int shape) {
    if (shape == 0) {
        return length(pos);
    } else {
        float distXZ = length(pos.xz);
        float distY = abs(pos.y);
        return max(distXZ, distY);
    }
}
