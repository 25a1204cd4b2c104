#include <cstdio>

int main() {
  std::fputs("marrowkit: the command-line front end is not built yet\n", stderr);
  return 70;
}
