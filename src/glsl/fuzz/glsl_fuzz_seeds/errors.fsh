#version 150
void main() { float x = ; }
