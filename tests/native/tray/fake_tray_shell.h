/*
 * Stands in for the platform tray shell in tests. Every NotifyIcon call is logged with its record
 * and with the name its hIcon carried at that moment, and other shell calls are logged as strings
 * in calls. Icons are counters mapped to names in live_: NewIcon, CopyIcon and ImageIcon add
 * entries, and DestroyIcon erases them, counting unknown handles in double_frees, so a test can
 * check for leaks and repeated frees. The component under test hands over its message handler and
 * timer tick through CreateHiddenWindow and CreateTimer, and the test then drives it with Send,
 * Notice and Tick. The window and timer objects handed out hold a reference to the shell and only
 * flip its flags when destroyed, so they must not outlive it.
 */
#pragma once
// A tray shell that records every command with the record it carried, names each picture
// by where it came from, and lets a test deliver messages and timer ticks.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/tray_shell.h"

namespace vel::tray::testing {

struct SentCommand {
  NotifyCommand command;
  NotifyIconRecord record;
  std::string picture;  // name of the picture hIcon named when it was sent
};

class FakeTrayShell : public TrayShell {
 public:
  static constexpr WindowHandle kWindow = 0x5A10;
  static constexpr ImageListHandle kStateList = 0x77;
  static constexpr int kStateCount = 3;

  // The application icon is made first, so it takes handle 0x1000 and stays live for the fake's
  // whole life; it is the one icon the fixture allows to remain at teardown.
  FakeTrayShell() { application_icon_ = NewIcon("app"); }

  // --- what the test sets up
  bool refuse_add = false;
  bool refuse_delete = false;
  std::string title = "Запись на прием";
  Point cursor{120, 340};
  bool shift_down = false, control_down = false, alt_down = false;
  // Runs inside ProcessMessages, so a test can act while the component waits for pending messages,
  // for example by destroying the component.
  std::function<void()> on_process_messages;

  // --- what the test reads
  std::vector<SentCommand> sent;
  std::vector<std::string> calls;  // shell calls other than commands, in order
  int image_fetches = 0;
  bool window_alive = false;
  MessageHandler handler;
  // Mirrors only the last timer created: CreateTimer replaces the whole struct, so a later timer's
  // tick overwrites an earlier one's.
  struct FakeTimerState {
    bool enabled = false;
    std::uint32_t interval = 0;
    std::function<void()> tick;
    bool alive = false;
  } timer;

  // Handles only ever increase, so a freed handle is never reused and NameOf reports it as
  // "<freed>" rather than as a newer picture.
  IconHandle NewIcon(const std::string& name) {
    const IconHandle h = next_icon_++;
    live_[h] = name;
    return h;
  }
  // Handle 0 reads as no picture (""), and an unknown or destroyed handle reads as "<freed>".
  std::string NameOf(IconHandle h) const {
    if (h == 0) return "";
    auto it = live_.find(h);
    return it == live_.end() ? "<freed>" : it->second;
  }
  std::size_t LiveIcons() const { return live_.size(); }
  // Counts DestroyIcon calls on handles that are not live, whether they were freed before or never
  // made.
  int double_frees = 0;

  // Calls the handler stored by CreateHiddenWindow directly, so a window must have been created
  // first.
  std::intptr_t Send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return handler(message, wParam, lParam);
  }
  // Delivers a tray callback with wParam 0 and the mouse or balloon notice code in lParam.
  std::intptr_t Notice(std::intptr_t lParam) { return Send(kTrayCallbackMessage, 0, lParam); }
  // Runs the last timer's tick whether or not that timer is enabled.
  void Tick() { timer.tick(); }
  void ClearLog() {
    sent.clear();
    calls.clear();
    image_fetches = 0;
  }

  // --- TrayShell
  bool NotifyIcon(NotifyCommand command, const NotifyIconRecord& record) override {
    // The picture name is read now because the icon may be freed or replaced after the call.
    sent.push_back({command, record, NameOf(record.hIcon)});
    // Only add and delete can be made to fail; every other command reports success.
    if (command == NotifyCommand::kAdd) return !refuse_add;
    if (command == NotifyCommand::kDelete) return !refuse_delete;
    return true;
  }

  std::unique_ptr<HiddenWindow> CreateHiddenWindow(MessageHandler h) override {
    handler = std::move(h);
    window_alive = true;
    return std::make_unique<Window>(*this);
  }
  std::uint32_t TaskbarRestartMessage() const override { return kTaskbarRestart; }
  static constexpr std::uint32_t kTaskbarRestart = 0xC123;

  std::unique_ptr<Timer> CreateTimer(std::function<void()> tick) override {
    // A new timer starts disabled, with interval 0 and marked alive until its FakeTimer is
    // destroyed.
    timer = FakeTimerState{false, 0, std::move(tick), true};
    return std::make_unique<FakeTimer>(*this);
  }

  // A copy is a new handle with the same name, so it needs its own DestroyIcon.
  IconHandle CopyIcon(IconHandle icon) override { return NewIcon(NameOf(icon)); }
  void DestroyIcon(IconHandle icon) override {
    if (live_.erase(icon) == 0) ++double_frees;
  }
  int ImageCount(ImageListHandle list) override { return list == kStateList ? kStateCount : 0; }
  IconHandle ImageIcon(ImageListHandle list, int index) override {
    ++image_fetches;
    // Other lists and out-of-range indexes return 0 and make no icon, but they still count as a
    // fetch.
    if (list != kStateList || index < 0 || index >= kStateCount) return 0;
    return NewIcon("state" + std::to_string(index));
  }

  Point CursorPos() override { return cursor; }
  bool KeyDown(ModifierKey key) override {
    switch (key) {
      case ModifierKey::kShift:
        return shift_down;
      case ModifierKey::kControl:
        return control_down;
      case ModifierKey::kAlt:
        return alt_down;
    }
    return false;
  }

  std::string ApplicationTitle() override { return title; }
  IconHandle ApplicationIcon() override { return application_icon_; }
  void SetApplicationWindowForeground() override { calls.push_back("foreground"); }
  void ProcessMessages() override {
    calls.push_back("process messages");
    if (on_process_messages) on_process_messages();
  }
  void ShowPopupMenu(MenuHandle menu, Point at, MenuAlignment) override {
    calls.push_back("menu " + std::to_string(menu) + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
  }

 private:
  class Window : public HiddenWindow {
   public:
    explicit Window(FakeTrayShell& shell) : shell_(shell) {}
    // Destroying the window handed out marks window_alive false, which tests read to see that the
    // component released it.
    ~Window() override { shell_.window_alive = false; }
    WindowHandle Handle() const override { return kWindow; }

   private:
    FakeTrayShell& shell_;
  };
  class FakeTimer : public Timer {
   public:
    explicit FakeTimer(FakeTrayShell& shell) : shell_(shell) {}
    ~FakeTimer() override { shell_.timer.alive = false; }
    void SetEnabled(bool enabled) override { shell_.timer.enabled = enabled; }
    bool Enabled() const override { return shell_.timer.enabled; }
    void SetInterval(std::uint32_t ms) override { shell_.timer.interval = ms; }
    std::uint32_t Interval() const override { return shell_.timer.interval; }

   private:
    FakeTrayShell& shell_;
  };

  // Counting starts at 0x1000 so that no handle is 0, which NameOf treats as no picture.
  IconHandle next_icon_ = 0x1000;
  std::map<IconHandle, std::string> live_;
  IconHandle application_icon_ = 0;
};

}  // namespace vel::tray::testing
