// yex_effect_names: writes the page's list of effects (effects.js) from the
// logic's table, in its order, so that the page can check ?effect= before the
// module is loaded and ask a run for an effect by its place.
#include <cstdio>

#include "effects/effects.h"

int main() {
  std::printf("// Made by yex_effect_names from src/effects/effects.cpp: the effects by\n"
              "// their places in the table, the place yex_run takes.\n"
              "export const kEffectNames = [");
  for (int i = 0; i < EffectCount; ++i) std::printf("%s'%s'", i == 0 ? "" : ", ", Effects[i].name);
  std::printf("];\n");
  return 0;
}
