/* A stand-in for ffmpeg.exe, for the Windows program's test: it writes the
   arguments it was given but the last, one a line, and then how many bytes
   came on its standard input, into the file the last argument names (after
   "file:"). What the program quoted into its command line is then seen as
   ffmpeg's C runtime split it. */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  const char* out = argv[argc - 1];
  if (strncmp(out, "file:", 5) == 0) out += 5;
  _setmode(_fileno(stdin), _O_BINARY);
  char buffer[65536];
  unsigned long long total = 0;
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, stdin)) > 0) total += n;
  FILE* f = fopen(out, "wb");
  if (f == NULL) {
    perror(out);
    return 1;
  }
  for (int i = 1; i < argc - 1; ++i) fprintf(f, "%s\n", argv[i]);
  fprintf(f, "stdin %llu\n", total);
  return fclose(f) == 0 ? 0 : 1;
}
