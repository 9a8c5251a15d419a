#pragma once
// install's tests: the fake world with a whole-screen scroll region, keys
// typed as text, and a guard that fails a run which waits past its script
// instead of leaving it hanging on the virtual clock.
#include <functional>
#include <stdexcept>
#include <string_view>

#include "install/menus.h"
#include "testing/fake_world.h"

namespace gw::install {

// Long after any script has run out: a program still polling then is stuck.
inline constexpr double kScriptDeadline = 100000.0;
// Where install runs in the tests: the drop file's default folder.
inline constexpr std::string_view kDoorFolder = "/srv/glyphwall/";

class GuardedKeys : public platform::Keyboard {
 public:
  explicit GuardedKeys(testing::FakeWorld& w) : w_(w) {}
  Text Poll() override {
    if (w_.now > kScriptDeadline) throw std::runtime_error("still waiting for keys after the script:\n" + w_.ScreenDump());
    if (on_poll) on_poll();
    return w_.Poll();
  }
  std::function<void()> on_poll;  // sees the screen as each poll does

 private:
  testing::FakeWorld& w_;
};

struct Harness {
  testing::FakeWorld w;
  GuardedKeys keys{w};
  Installer in{platform::Env{w, w, keys, w.screen, w.files, w, w, w.processes}, Text(kMarginWidth, ' '), {}, 0, Text(kDoorFolder)};

  Harness() { w.screen.SetScrollBottom(kScrollBottom); }

  // Each character a key of its own.
  void Type(std::string_view text) {
    for (char c : text) w.SysopPresses(Text(1, c));
  }
  void Press(const Text& key) { w.SysopPresses(key); }
  // The keys still queued: the program never asked for them.
  bool KeysLeft() {
    w.WaitForInput(10.0);
    return !w.Poll().empty();
  }
  int Run() { return RunInstall(in.env, in.door_folder); }
};

}  // namespace gw::install
