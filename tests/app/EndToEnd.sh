#!/usr/bin/env bash
# Runs the real application binary: under the test's virtual display it
# must show its 530 by 220 window, paint it, and end with status 0 when the
# window is closed; without a display it must say so and fail.
#   EndToEnd.sh <application> <xwindow-tool> <output folder>
set -u
app=$1
tool=$2
out=$3
mkdir -p "$out"
rm -f "$out/screenshot.png"

passed=0
failed=0
check() {
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $check_name"; fi
}

"$tool" atoms
"$app" >"$out/app.log" 2>&1 &
pid=$!

check_name="the window appears at 530x220"
geometry=$("$tool" wait "VELORN " 60)
echo "window: $geometry"
check [ "${geometry%%+*}" = "530x220" ]

# The window paints asynchronously: take screenshots until it shows.
check_name="the screenshot is not blank"
colours=0
for _ in $(seq 1 100); do
  import -window root "$out/screenshot.png" 2>/dev/null
  colours=$(convert "$out/screenshot.png" -format %k info: 2>/dev/null || echo 0)
  [ "$colours" -gt 16 ] && break
  sleep 0.1
done
echo "screenshot colours: $colours"
check [ "$colours" -gt 16 ]

check_name="closing the window ends the program with status 0"
"$tool" close "VELORN "
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null
wait "$pid"
status=$?
check [ "$status" -eq 0 ]

check_name="without a display it fails with a message"
env -u DISPLAY "$app" >"$out/no-display.log" 2>&1
status=$?
cat "$out/no-display.log"
check [ "$status" -ne 0 ]
check grep -q "no display" "$out/no-display.log"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
