mat2 rotation2(float angle) {
    float s = sin(angle), c = cos(angle);
    return mat2(c, -s, s, c);
}
