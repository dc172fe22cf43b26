// The child program of the RunProgram test: writes every argument after the
// first into the file the first names, each followed by a zero byte, and
// ends with the number of arguments it wrote as its exit code. What it
// writes is what the system (and, on Windows, the C runtime's splitting of
// the command line) handed it.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 255;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 254;
  for (int i = 2; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
  return std::fclose(out) == 0 ? argc - 2 : 253;
}
