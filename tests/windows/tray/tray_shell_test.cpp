// The tray component over the real shell and window system.
#include "platform/win32/tray_shell.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <memory>

#include <shellapi.h>

#include <vector>

#include "platform/win32/popup_menu.h"
#include "platform/win32/tray_pictures.h"
#include "tray/tray_icon.h"

namespace vel::win32 {
namespace {

using tray::NotifyCommand;

// The real shell, with every command's answer written down.
class RecordingShell : public Win32TrayShell {
 public:
  using Win32TrayShell::Win32TrayShell;
  // One entry for each NotifyIcon call, in order, with whether the shell accepted it.
  struct Answer {
    NotifyCommand command;
    bool ok;
  };
  bool NotifyIcon(NotifyCommand command, const tray::NotifyIconRecord& record) override {
    // Forwards to the real shell first, so the recorded answer is the real one.
    const bool ok = Win32TrayShell::NotifyIcon(command, record);
    answers.push_back({command, ok});
    return ok;
  }
  int Count(NotifyCommand command) const {
    int n = 0;
    for (const Answer& a : answers) n += a.command == command ? 1 : 0;
    return n;
  }
  std::vector<Answer> answers;
};

// Runs the message loop until `done` holds or the time is up.
template <typename Done>
bool PumpUntil(Done done, int milliseconds = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // After draining every waiting message, it waits up to 20 ms for new input. So done is tested
    // about every 20 ms, and the time limit can overrun by about that much.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

class RealTray : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = LoadBaseIcon(GetModuleHandleW(nullptr));
    ASSERT_TRUE(base_);
    states_ = BuildStateImageList(GetModuleHandleW(nullptr));
    // The shell gets a failure handler that collects texts in failures_, which TearDown requires
    // to be empty.
    shell_ = std::make_unique<RecordingShell>(TrayApplication{"Запись на прием", base_.get(), nullptr},
                                              [this](std::string_view text) { failures_.emplace_back(text); });
    // The icon is built on *shell_. Being declared after it, the icon is destroyed first, and
    // TearDown also resets it explicitly.
    trayico_ = std::make_unique<tray::TTrayIcon>(*shell_, this);
    trayico_->SetHint("Запись через интернет");
    trayico_->SetIcon(ToIconHandle(base_.get()));
    trayico_->SetIcons(ToImageListHandle(states_.get()));
  }
  void TearDown() override {
    // Resetting first lets anything reported while the icon is torn down still reach failures_
    // before the check.
    trayico_.reset();
    EXPECT_TRUE(failures_.empty());
  }
  HWND Hidden() const { return ToHwnd(trayico_->ShellRecord().hWnd); }
  void PostNotice(LPARAM notice) {
    // Posts what the shell would send for a mouse event: the icon's id in wParam and the mouse
    // message in lParam. It is handled only once the loop is pumped.
    PostMessageW(Hidden(), tray::kTrayCallbackMessage, trayico_->ShellRecord().uID, notice);
  }

  UniqueIcon base_;
  UniqueImageList states_;
  std::unique_ptr<RecordingShell> shell_;
  std::unique_ptr<tray::TTrayIcon> trayico_;
  std::vector<std::string> failures_;
};

TEST_F(RealTray, HiddenWindowIsTopLevelAndNeverShown) {
  const HWND hidden = Hidden();
  ASSERT_TRUE(IsWindow(hidden));
  EXPECT_EQ(GetAncestor(hidden, GA_PARENT), GetDesktopWindow()) << "a message-only window misses broadcasts";
  trayico_->SetVisible(true);
  // Even with the icon shown, the window itself stays invisible.
  EXPECT_FALSE(IsWindowVisible(hidden));
}

TEST_F(RealTray, AddModifyDeleteAnswerSuccess) {
  trayico_->SetVisible(true);
  ASSERT_FALSE(shell_->answers.empty());
  EXPECT_EQ(shell_->answers.back().command, NotifyCommand::kAdd);
  EXPECT_TRUE(shell_->answers.back().ok);

  // Each index change must go to the shell as a modify; the sequence 1, 2, then 0 also covers a
  // move back to the first picture.
  for (int index : {1, 2, 0}) {
    SCOPED_TRACE(index);
    trayico_->SetIconIndex(index);
    EXPECT_EQ(shell_->answers.back().command, NotifyCommand::kModify);
    EXPECT_TRUE(shell_->answers.back().ok);
    EXPECT_NE(trayico_->ShownImage(), 0u);
  }

  EXPECT_NO_THROW(trayico_->SetVisible(false));
  EXPECT_EQ(shell_->answers.back().command, NotifyCommand::kDelete);
  EXPECT_TRUE(shell_->answers.back().ok);
}

TEST_F(RealTray, TaskbarRestartBroadcastReAddsAVisibleIcon) {
  trayico_->SetVisible(true);
  // Take the icon away behind the component's back, as a crashed taskbar does.
  NOTIFYICONDATAW gone{};
  // The removal names the icon's own window and id, so the shell drops that very icon while the
  // component still counts it as visible.
  gone.cbSize = NOTIFYICONDATAW_V2_SIZE;
  gone.hWnd = Hidden();
  gone.uID = trayico_->ShellRecord().uID;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));

  const int adds = shell_->Count(NotifyCommand::kAdd);
  // The message is posted to every top-level window, not sent, so the re-add can happen only while
  // PumpUntil dispatches.
  PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return shell_->Count(NotifyCommand::kAdd) > adds; }));
  EXPECT_TRUE(shell_->answers.back().ok);
  // It is there again: the shell accepts a change to it.
  trayico_->SetIconIndex(1);
  EXPECT_TRUE(shell_->answers.back().ok);
}

TEST_F(RealTray, TaskbarRestartLeavesAHiddenIconAway) {
  const std::size_t before = shell_->answers.size();
  // SendMessageW runs the handler before returning, so an unchanged count right after it proves
  // that no add was tried for a hidden icon.
  SendMessageW(Hidden(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_EQ(shell_->answers.size(), before);
}

TEST_F(RealTray, LeftPressAndReleaseFireOnClickOnce) {
  trayico_->SetVisible(true);
  int clicks = 0;
  std::vector<std::string> order;
  trayico_->OnClick = [&](tray::TCustomTrayIcon&) {
    ++clicks;
    order.push_back("click");
  };
  trayico_->OnMouseUp = [&](tray::TCustomTrayIcon&, tray::TMouseButton b, tray::TShiftState s, int, int) {
    EXPECT_EQ(b, tray::TMouseButton::mbLeft);
    EXPECT_TRUE(s.Contains(tray::TShift::ssLeft));
    order.push_back("up");
  };
  PostNotice(WM_LBUTTONDOWN);
  PostNotice(WM_LBUTTONUP);
  ASSERT_TRUE(PumpUntil([&] { return order.size() >= 2; }));
  // Another 100 ms of pumping after both events, so a second click from the same press would show
  // in the count.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(clicks, 1);
  // The click must be reported before the mouse-up.
  EXPECT_EQ(order, (std::vector<std::string>{"click", "up"}));
}

TEST_F(RealTray, FailureInAnEventStopsAtTheWindowEdge) {
  // The failure thrown here must reach the shell's failure handler with its text, instead of
  // leaving the dispatch.
  trayico_->OnClick = [](tray::TCustomTrayIcon&) { throw Failure("HTTP/1.1 404 Not Found"); };
  PostNotice(WM_LBUTTONDOWN);
  PostNotice(WM_LBUTTONUP);
  ASSERT_TRUE(PumpUntil([&] { return !failures_.empty(); }));
  EXPECT_EQ(failures_, (std::vector<std::string>{"HTTP/1.1 404 Not Found"}));
  // Cleared so that TearDown's check passes.
  failures_.clear();
}

// Chooses the first item of the menu that is open now, as the keyboard would: the menu's
// own loop reads the thread's keyboard messages.
void CALLBACK ChooseFirstItem(HWND, UINT, UINT_PTR timer, DWORD) {
  // The timer is killed on its first call, so the keys are sent only once.
  KillTimer(nullptr, timer);
  const DWORD thread = GetCurrentThreadId();
  // Down highlights the first item and Return chooses it. Both are posted to the thread, where the
  // menu's own loop reads them.
  PostThreadMessageW(thread, WM_KEYDOWN, VK_DOWN, 0);
  PostThreadMessageW(thread, WM_KEYDOWN, VK_RETURN, 0);
}

TEST_F(RealTray, PopupMenuItemRunsItsCallbackAfterTheMenuCloses) {
  bool exit_chosen = false;
  bool menu_closed_first = false;
  PopupMenu pmenu({{"N20", "Выход", [&] { exit_chosen = true; }}},
                  [this](std::string_view text) { failures_.emplace_back(text); });
  trayico_->SetPopupMenu(&pmenu.Menu());
  trayico_->OnMouseUp = [&](tray::TCustomTrayIcon&, tray::TMouseButton, tray::TShiftState, int, int) {
    // The timer, set when the mouse-up event runs, fires 300 ms later inside the menu's loop and
    // makes the choice.
    SetTimer(nullptr, 0, 300, ChooseFirstItem);
  };
  trayico_->SetVisible(true);

  // The handler returns only once the menu has closed; the choice runs after that.
  SendMessageW(Hidden(), tray::kTrayCallbackMessage, trayico_->ShellRecord().uID, WM_RBUTTONUP);
  // Read right after the synchronous send: a value still false means the choice had not run before
  // the menu closed.
  menu_closed_first = !exit_chosen;
  EXPECT_FALSE(pmenu.Menu().AutoPopup);
  EXPECT_EQ(pmenu.Menu().PopupComponent, this);
  ASSERT_TRUE(PumpUntil([&] { return exit_chosen; }));
  EXPECT_TRUE(menu_closed_first);
  // Detached before pmenu goes out of scope at the end of the test.
  trayico_->SetPopupMenu(nullptr);
}

TEST_F(RealTray, PopupMenuTableHoldsTheCaptions) {
  int chosen = 0;
  // No failure handler is given here.
  PopupMenu pmenu({{"N20", "Выход", [&] { ++chosen; }}}, nullptr);
  ASSERT_EQ(GetMenuItemCount(pmenu.get()), 1);
  wchar_t caption[32]{};
  GetMenuStringW(pmenu.get(), 0, caption, 32, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(caption), L"Выход");
  EXPECT_EQ(PopupMenu::FromHandle(pmenu.get()), &pmenu);
  pmenu.Click("N20");
  // An unknown name runs nothing, so the count stays at one.
  pmenu.Click("N21");
  EXPECT_EQ(chosen, 1);
}

}  // namespace
}  // namespace vel::win32
