/* A board for one caller, as a Windows board starts a door (and, built for
 * Linux, as a Linux one does, for the same run to compare): it listens on
 * 127.0.0.1, writes the port to PORTFILE, accepts the caller, asks for
 * character mode (WILL ECHO, WILL SUPPRESS-GO-AHEAD), writes DIR/door32.sys
 * with the accepted socket's handle, made inheritable, starts DOOR with
 * `door DIR/door32.sys ARGS...` and that handle inherited, waits for it,
 * then writes one line of its own to the caller on the same socket, closes
 * it and exits with the door's exit code.
 * Usage: door_board PORTFILE DIR DOOR [ARGS...] */
#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>
typedef SOCKET board_socket;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
typedef int board_socket;
extern char** environ;
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int fail(const char* what) {
  fprintf(stderr, "door_board: %s\n", what);
  return 100;
}

int main(int argc, char** argv) {
  if (argc < 4) return fail("usage: door_board PORTFILE DIR DOOR [ARGS...]");
#if defined(_WIN32)
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return fail("no Winsock");
  /* Not inherited: only the caller's socket goes to the door. */
  board_socket listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, NULL, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (listener == INVALID_SOCKET) return fail("no socket");
#else
  board_socket listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return fail("no socket");
#endif
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (bind(listener, (struct sockaddr*)&a, sizeof a) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, (struct sockaddr*)&a, &size) != 0) {
    return fail("cannot listen on 127.0.0.1");
  }
  /* The port, whole or not at all. */
  char temp[4096];
  snprintf(temp, sizeof temp, "%s.new", argv[1]);
  FILE* port = fopen(temp, "w");
  if (port == NULL) return fail("cannot write the port file");
  fprintf(port, "%d\n", ntohs(a.sin_port));
  fclose(port);
#if defined(_WIN32)
  if (!MoveFileExA(temp, argv[1], MOVEFILE_REPLACE_EXISTING)) return fail("cannot write the port file");
#else
  if (rename(temp, argv[1]) != 0) return fail("cannot write the port file");
#endif

  board_socket caller = accept(listener, NULL, NULL);
#if defined(_WIN32)
  if (caller == INVALID_SOCKET) return fail("no caller");
  /* Sockets are not inherited unless the board says so. */
  if (!SetHandleInformation((HANDLE)caller, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return fail("cannot make the caller's socket inheritable");
  }
  long long handle = (long long)caller;
#else
  if (caller < 0) return fail("no caller");
  long long handle = caller;
#endif
  const char negotiation[] = "\xFF\xFB\x01\xFF\xFB\x03";
  send(caller, negotiation, 6, 0);

  char drop[4096];
  snprintf(drop, sizeof drop, "%s/door32.sys", argv[2]);
  FILE* f = fopen(drop, "wb");
  if (f == NULL) return fail("cannot write door32.sys");
  fprintf(f, "2\r\n%lld\r\n115200\r\nYEX test board 1.0\r\n1\r\nTest Caller\r\ntester\r\n100\r\n60\r\n1\r\n1\r\n",
          handle);
  fclose(f);

  int code = -1;
#if defined(_WIN32)
  /* The command line, each argument quoted for the C runtime. */
  static char line[32768];
  size_t at = 0;
  const char* args[256];
  int count = 0;
  args[count++] = argv[3];
  args[count++] = "door";
  args[count++] = drop;
  for (int i = 4; i < argc && count < 255; ++i) args[count++] = argv[i];
  for (int i = 0; i < count; ++i) {
    line[at++] = '"';
    for (const char* c = args[i]; *c != '\0' && at + 4 < sizeof line; ++c) {
      if (*c == '"') line[at++] = '\\';
      line[at++] = *c;
    }
    line[at++] = '"';
    line[at++] = i + 1 < count ? ' ' : '\0';
  }
  STARTUPINFOA start;
  PROCESS_INFORMATION process;
  memset(&start, 0, sizeof start);
  start.cb = sizeof start;
  if (!CreateProcessA(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process)) {
    return fail("cannot start the door");
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  code = (int)exitCode;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
#else
  char* args[256];
  int count = 0;
  args[count++] = argv[3];
  args[count++] = (char*)"door";
  args[count++] = drop;
  for (int i = 4; i < argc && count < 255; ++i) args[count++] = argv[i];
  args[count] = NULL;
  pid_t pid;
  if (posix_spawn(&pid, argv[3], NULL, NULL, args, environ) != 0) return fail("cannot start the door");
  int status = 0;
  waitpid(pid, &status, 0);
  code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif

  /* The door left the socket open: the board's line on it. */
  char farewell[128];
  int n = snprintf(farewell, sizeof farewell, "\r\nBack at the YEX test board: the door ended with %d.\r\n", code);
  send(caller, farewell, n, 0);
#if defined(_WIN32)
  shutdown(caller, SD_SEND);
  closesocket(caller);
#else
  shutdown(caller, SHUT_WR);
  close(caller);
#endif
  return code;
}
