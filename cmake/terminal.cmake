# The terminal host: half-block graphics, raw keys, and the terminal given
# back however the run ends.
target_sources(yex_host PRIVATE
  src/host/term/halfblock.cpp
  src/host/term/keys.cpp
  src/host/term/tty.cpp)
