// The real desktop window under a virtual X server: it shows the screen, takes a click and closes on Ctrl+Q.
#include <gtest/gtest.h>

#include "process_support.h"

using core_test::quoted;

namespace {

// Starts the demo at scale 2 and waits for its picture. Clicks at screen point (100, 150), where the demo then
// draws a red square, and reads that pixel back from screenshots of the window. Then takes the focus away and clicks
// at (150, 100) in the same breath as giving it back: that click must land too. Then makes the window 1000 x 600 and
// looks for the whole screen in it (the square, the screen's right edge, the navigation bar), and presses Ctrl+Q.
// Every step waits for what it looks for (up to a minute on a loaded machine), never a fixed time.
constexpr const char* Session = R"sh(
demo="$1"; root="$2"; shot="$3"
# Our own X server on a display number it picks itself: it writes the number once it takes connections (two
# tests picking a free number for themselves could pick the same one, and the first to end would take the
# other's display away). An X server resets itself when its last client leaves, and refuses connections until it
# is back: the probe below is such a client, so the server must not reset (-noreset), or a loaded machine lets
# the program knock while it is away.
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$root.display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
# SDL's D-Bus helper leaks a buffer.
echo "leak:libdbus-1.so" > "$root.lsan"
# A real X window under our own Xvfb, whatever video driver the surrounding run asked SDL for.
unset SDL_VIDEODRIVER
# The program starts only once the display takes connections: a server still coming up on a loaded machine
# would make it say there is no display.
deadline=$(( $(date +%s) + 60 ))
until [ -s "$root.display" ] && DISPLAY=":$(head -n 1 "$root.display")" xwininfo -root >/dev/null 2>&1; do
  if [ "$(date +%s)" -ge "$deadline" ]; then echo "the display never took a connection"; exit 0; fi
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$root.display")"
DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent LSAN_OPTIONS="suppressions=$root.lsan" SDL_AUDIODRIVER=dummy \
  "$demo" --scale 2 --root "$root" &
pid=$!
deadline=$(( $(date +%s) + 60 ))
waiting() { [ "$(date +%s)" -lt "$deadline" ] && kill -0 $pid 2>/dev/null; }
wid=""
while waiting; do
  wid=$(xdotool search --name '^Quorble$' 2>/dev/null | head -n 1)
  [ -n "$wid" ] && break
  sleep 0.1
done
if [ -z "$wid" ]; then echo "no window"; kill -9 $pid; exit 0; fi
# xdotool's --sync waits for the window to answer, forever if it has gone: each step is bounded.
xdotool() { timeout 30 xdotool "$@"; }  # timeout runs the program, not this function
pixel() {
  import -window "$wid" "$shot" 2>/dev/null &&
  convert "$shot" -format "%[fx:int(255*p{$1,$2}.r+0.5)],%[fx:int(255*p{$1,$2}.g+0.5)],%[fx:int(255*p{$1,$2}.b+0.5)]" info: 2>/dev/null
}
# Waits until the window's pixel X, Y shows R,G,B; prints NAME=what it last saw.
await() {
  seen=""
  while waiting; do
    seen=$(pixel "$1" "$2")
    [ "$seen" = "$3" ] && break
    sleep 0.1
  done
  echo "$4=$seen"
}
# Click only once the device shows its window's background there: SDL and the program are both up.
await 200 300 "0,0,98" background
xdotool mousemove --sync --window "$wid" 200 300 click 1
await 200 300 "255,0,0" colour
rootwin=$(xwininfo -root | awk '/Window id:/ {print $4}')
xdotool windowfocus --sync "$rootwin"
xdotool mousemove --sync --window "$wid" 300 200
xdotool windowfocus "$wid" click 1
await 300 200 "255,0,0" focusclick
xdotool windowsize --sync "$wid" 1000 600
# At 1000 x 600 the screen is 1.875 times larger, 275 pixels from the left: (150, 100) lies at (557, 188).
await 557 188 "255,0,0" resized
await 724 188 "0,0,98" rightedge
await 557 5 "16,24,65" navbar
xdotool key ctrl+q
# The program ends in its own time (a sanitizer build saves and shuts down slowly); a minute is the limit.
for i in $(seq 1 600); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "still running"; kill -9 $pid; fi
wait $pid
echo "exit=$?"
)sh";

TEST(DesktopWindow, ShowsTheScreenTakesClicksFitsAnySizeAndClosesOnCtrlQ) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "convert", "xwininfo"})
        if (!core_test::onPath(tool)) GTEST_SKIP() << tool << " is not installed";
    core_test::TempFolder folder;
    core_test::writeText(folder.path() / "session.sh", Session);
    const auto result = core_test::runShell(
        "timeout 300 sh " + quoted((folder.path() / "session.sh").string()) + " " +
        quoted(core_test::demoProgram()) + " " + quoted((folder.path() / "root").string()) + " " +
        quoted((folder.path() / "shot.png").string()));
    for (const char* seen : {"colour=255,0,0", "focusclick=255,0,0", "resized=255,0,0", "rightedge=0,0,98",
                             "navbar=16,24,65", "exit=0"})
        EXPECT_NE(result.output.find(seen), std::string::npos) << seen << "\n" << result.output;
}

TEST(DesktopWindow, WithoutADisplayItSaysSoInOneLineAndEnds) {
    core_test::TempFolder folder;
    const auto result = core_test::runShell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 " +
                                            quoted(core_test::demoProgram()) + " --root " +
                                            quoted((folder.path() / "root").string()) + " 2>&1");
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.output.find("quorble: cannot open a window: no display found (is DISPLAY or WAYLAND_DISPLAY set?)"), 0u)
        << result.output;
    EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;  // one line
}

}  // namespace
