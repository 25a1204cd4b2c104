#version 150
struct Light { vec3 dir; float power[2]; };
uniform Light lights[4];
out vec4 color;
void main() {
    float sum = 0.0, k = 1e-3;
    for (int i = 0; i < 4; ++i) { if (lights[i].power[0] > .5) continue; else sum += -lights[i].power[1]; }
    int n = 3;
    switch (n) { case 1: n <<= 2; break; default: n = n > 2 ? n % 2 : ~n; }
    do { sum *= 0.50; } while (sum > 1.0 && !(n == 0));
    color = vec4(vec3(sum), 1.0) * mat4(1.0)[0].xyzw;
    if (sum < 0.0) discard;
}
