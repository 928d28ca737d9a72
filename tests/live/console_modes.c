/* The console's modes and code pages on one line, written to the file
 * given, for the Wine test to compare before and after a run that changes
 * them (the run clears the console's screen). */
#include <windows.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                          OPEN_EXISTING, 0, NULL);
  HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
  DWORD inMode = 0, outMode = 0;
  if (!GetConsoleMode(in, &inMode) || !GetConsoleMode(out, &outMode)) return 1;
  FILE* f = fopen(argv[1], "w");
  if (f == NULL) return 1;
  fprintf(f, "in=%lx out=%lx cp=%u outcp=%u\n", inMode, outMode, GetConsoleCP(), GetConsoleOutputCP());
  return fclose(f) == 0 ? 0 : 1;
}
