#!/usr/bin/env bash
# Writes ERRCODE.BAT: "CALL ERRCODE FILE" writes the last exit code to FILE.
# DOS's IF ERRORLEVEL n means "at least n", and the shell opens a
# redirection even when the IF fails, so each test jumps to its own label.
set -euo pipefail
{
  for i in $(seq 255 -1 0); do printf 'IF ERRORLEVEL %d GOTO E%d\r\n' "$i" "$i"; done
  for i in $(seq 255 -1 0); do printf ':E%d\r\nECHO %d>%%1\r\nGOTO END\r\n' "$i" "$i"; done
  printf ':END\r\n'
} > "$1"
