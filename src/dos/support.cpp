// What the compiler expects from a C library and a C++ runtime, for a
// program that has neither.
#include <stddef.h>
#include <stdint.h>

extern "C" {

// A double word a step with the string instructions: the frames copy and
// clear whole 64,000-byte screens (the compiler turns those loops into
// these calls), and a string instruction moves four bytes in the time a
// byte loop takes for one. Offsets are 32-bit (ES is flat, like DS).
void* memset(void* d, int c, size_t n) {
  uint32_t fill = (uint8_t)c * 0x01010101u;
  void* p = d;
  size_t words = n / 4;
  __asm__ volatile("addr32 rep stosl\n\tmovl %3, %%ecx\n\taddr32 rep stosb"
                   : "+D"(p), "+c"(words)
                   : "a"(fill), "r"((uint32_t)(n % 4))
                   : "memory");
  return d;
}

void* memcpy(void* d, const void* s, size_t n) {
  void* p = d;
  size_t words = n / 4;
  __asm__ volatile("addr32 rep movsl\n\tmovl %3, %%ecx\n\taddr32 rep movsb"
                   : "+D"(p), "+S"(s), "+c"(words)
                   : "r"((uint32_t)(n % 4))
                   : "memory");
  return d;
}

// The compiler also makes copies into memmove where it cannot tell that
// the two sides never overlap; only a copy down into itself goes a byte at
// a time, from the end.
void* memmove(void* d, const void* s, size_t n) {
  uint8_t* p = (uint8_t*)d;
  const uint8_t* q = (const uint8_t*)s;
  if (p <= q || p >= q + n) return memcpy(d, s, n);
  for (size_t i = n; i > 0; --i) p[i - 1] = q[i - 1];
  return d;
}

int memcmp(const void* a, const void* b, size_t n) {
  const uint8_t* p = (const uint8_t*)a;
  const uint8_t* q = (const uint8_t*)b;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
  }
  return 0;
}

void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void __cxa_pure_virtual() {
  for (;;) {
  }
}
}
