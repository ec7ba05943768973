// The real desktop window under a virtual X server: it shows the screen, takes a click and closes on Ctrl+Q.
#include <gtest/gtest.h>

#include "process_support.h"

using core_test::quoted;

namespace {

// Starts the demo at scale 2, clicks at screen point (100, 150) where the demo then draws a red square, reads
// that pixel back from a screenshot of the window, then presses Ctrl+Q. Prints "colour=R,G,B" and "exit=N".
constexpr const char* Session = R"sh(
demo="$1"; root="$2"; shot="$3"
# Software rendering keeps GL driver threads out of sanitizer builds; SDL's D-Bus helper leaks a buffer.
echo "leak:libdbus-1.so" > "$root.lsan"
DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent LSAN_OPTIONS="suppressions=$root.lsan" SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
  "$demo" --scale 2 --root "$root" &
pid=$!
wid=""
for i in $(seq 1 50); do
  wid=$(xdotool search --name '^Quorble$' 2>/dev/null | head -n 1)
  [ -n "$wid" ] && break
  sleep 0.1
done
if [ -z "$wid" ]; then echo "no window"; kill -9 $pid; exit 0; fi
pixel() {
  import -window "$wid" "$shot" 2>/dev/null &&
  convert "$shot" -format '%[fx:int(255*p{200,300}.r+0.5)],%[fx:int(255*p{200,300}.g+0.5)],%[fx:int(255*p{200,300}.b+0.5)]' info: 2>/dev/null
}
# Click only once the device shows its window's background there: SDL and the program are both up.
for i in $(seq 1 20); do [ "$(pixel)" = "0,0,98" ] && break; sleep 0.1; done
xdotool mousemove --window "$wid" 200 300
sleep 0.2
xdotool click 1
colour=""
for i in $(seq 1 10); do
  sleep 0.1
  colour=$(pixel)
  [ "$colour" = "255,0,0" ] && break
done
echo "colour=$colour"
xdotool key ctrl+q
for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "still running"; kill -9 $pid; fi
wait $pid
echo "exit=$?"
)sh";

TEST(DesktopWindow, ShowsTheScreenTakesAClickAndClosesOnCtrlQ) {
    for (const char* tool : {"xvfb-run", "xdotool", "import", "convert"})
        if (!core_test::onPath(tool)) GTEST_SKIP() << tool << " is not installed";
    core_test::TempFolder folder;
    core_test::writeText(folder.path() / "session.sh", Session);
    const auto result = core_test::runShell(
        "timeout 30 xvfb-run -a -s '-screen 0 1024x768x24' sh " + quoted((folder.path() / "session.sh").string()) + " " +
        quoted(core_test::demoProgram()) + " " + quoted((folder.path() / "root").string()) + " " +
        quoted((folder.path() / "shot.png").string()));
    EXPECT_NE(result.output.find("colour=255,0,0"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("exit=0"), std::string::npos) << result.output;
}

}  // namespace
