// The hidden window's messages: mouse notices, the pop-up menu, balloon notices, the session
// end and the taskbar rebuild.
#include "tray_fixture.h"

namespace vel::tray::testing {
namespace {

using Cmd = NotifyCommand;

// Mouse notice codes carried in the tray callback's lParam, grouped per button as move, then down,
// up and double for left, right and middle.
constexpr std::intptr_t kMouseMove = 0x200, kLDown = 0x201, kLUp = 0x202, kLDbl = 0x203, kRDown = 0x204, kRUp = 0x205,
                        kRDbl = 0x206, kMDown = 0x207, kMUp = 0x208, kMDbl = 0x209;

// Names set members in the order of the names table joined by "+", so "Shift+Ctrl+Right" below
// follows that order; an empty set reads "-".
std::string Describe(TShiftState s) {
  static const char* const names[] = {"Shift", "Alt", "Ctrl", "Left", "Right", "Middle", "Double"};
  std::string out;
  // Index i is cast to TShift value i, so the names table must follow the enumeration's order.
  for (int i = 0; i < 7; ++i) {
    if (s.Contains(static_cast<TShift>(i))) out += std::string(out.empty() ? "" : "+") + names[i];
  }
  return out.empty() ? "-" : out;
}

// Writes every event into one log so that the order shows.
class EventLog : public TrayFixture {
 protected:
  void SetUp() override {
    TrayFixture::SetUp();
    // Each handler goes through Note, which also checks that the sender passed is this fixture's
    // component.
    tray_->OnClick = [this](TCustomTrayIcon& s) { Note(s, "click"); };
    tray_->OnDblClick = [this](TCustomTrayIcon& s) { Note(s, "dblclick"); };
    tray_->OnMouseDown = [this](TCustomTrayIcon& s, TMouseButton b, TShiftState sh, int x, int y) {
      Note(s, "down " + std::to_string(static_cast<int>(b)) + " " + Describe(sh) + " " + std::to_string(x) + "," +
                  std::to_string(y));
    };
    tray_->OnMouseUp = [this](TCustomTrayIcon& s, TMouseButton b, TShiftState sh, int x, int y) {
      Note(s, "up " + std::to_string(static_cast<int>(b)) + " " + Describe(sh) + " " + std::to_string(x) + "," +
                  std::to_string(y));
    };
    tray_->OnMouseMove = [this](TCustomTrayIcon& s, TShiftState sh, int x, int y) {
      Note(s, "move " + Describe(sh) + " " + std::to_string(x) + "," + std::to_string(y));
    };
  }
  void Note(TCustomTrayIcon& sender, std::string what) {
    EXPECT_EQ(&sender, tray_.get());
    events_.push_back(std::move(what));
  }
  std::vector<std::string> events_;
};

// The log shows the click firing before the mouse-up event on release, the double-click notice
// giving only dblclick, and the release after it giving no click.
TEST_F(EventLog, LeftDoubleClickOrder) {
  for (std::intptr_t n : {kLDown, kLUp, kLDbl, kLUp}) shell_.Notice(n);
  EXPECT_EQ(events_, (std::vector<std::string>{"down 0 Left 120,340", "click", "up 0 Left 120,340", "dblclick",
                                               "up 0 Left 120,340"}));
}

// A release with no remembered press gives the mouse-up event but no click.
TEST_F(EventLog, ReleaseWithoutPressIsNoClick) {
  shell_.Notice(kLUp);
  EXPECT_EQ(events_, (std::vector<std::string>{"up 0 Left 120,340"}));
}

// With no click handler the press is kept through the release; once a handler exists, the next
// release clicks once and clears the press, so the following release does not click again.
TEST_F(EventLog, PressIsRememberedUntilSomeoneListensForClicks) {
  tray_->OnClick = nullptr;
  shell_.Notice(kLDown);
  shell_.Notice(kLUp);
  int clicks = 0;
  tray_->OnClick = [&](TCustomTrayIcon&) { ++clicks; };
  shell_.Notice(kLUp);
  shell_.Notice(kLUp);
  EXPECT_EQ(clicks, 1);
}

// Each row is one notice with the modifier keys the shell reports; each is answered 0 and gives
// exactly one event, and a double click of any button gives only dblclick.
TEST_F(EventLog, ButtonsAndModifierKeys) {
  struct Row {
    const char* name;
    std::intptr_t notice;
    bool shift, control, alt;
    const char* event;
  };
  const Row rows[] = {
      {"left press", kLDown, false, false, false, "down 0 Left 7,-4"},
      {"right press", kRDown, false, false, false, "down 1 Right 7,-4"},
      {"middle press", kMDown, false, false, false, "down 2 Middle 7,-4"},
      {"right release with Shift and Control", kRUp, true, true, false, "up 1 Shift+Ctrl+Right 7,-4"},
      {"middle release with Alt", kMUp, false, false, true, "up 2 Alt+Middle 7,-4"},
      {"move carries only the keys", kMouseMove, true, false, true, "move Shift+Alt 7,-4"},
      {"move without keys", kMouseMove, false, false, false, "move - 7,-4"},
      {"right double click", kRDbl, false, false, false, "dblclick"},
      {"middle double click", kMDbl, false, false, false, "dblclick"},
  };
  // A negative y checks that the cursor position is passed to the events unchanged.
  shell_.cursor = {7, -4};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    events_.clear();
    shell_.shift_down = row.shift;
    shell_.control_down = row.control;
    shell_.alt_down = row.alt;
    EXPECT_EQ(shell_.Notice(row.notice), 0);
    EXPECT_EQ(events_, (std::vector<std::string>{row.event}));
  }
}

TEST_F(EventLog, RightReleaseWithoutMenuFiresOnlyMouseUp) {
  shell_.Notice(kRUp);
  EXPECT_EQ(events_.size(), 1u);
  EXPECT_TRUE(shell_.calls.empty());
}

// The window is brought forward and pending messages are processed before the menu opens at the
// cursor; the component also clears the menu's AutoPopup, sets its PopupComponent to the owner and
// sends no tray command.
TEST_F(EventLog, RightReleaseShowsTheMenuAtTheCursorAfterBringingTheWindowForward) {
  TPopupMenu menu{.Handle = 42};
  tray_->SetPopupMenu(&menu);
  shell_.cursor = {640, 1000};
  shell_.Notice(kRUp);
  EXPECT_EQ(events_, (std::vector<std::string>{"up 1 Right 640,1000"}));
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{"foreground", "process messages", "menu 42 at 640,1000"}));
  EXPECT_FALSE(menu.AutoPopup);
  EXPECT_EQ(menu.PopupComponent, &owner_);
  EXPECT_TRUE(shell_.sent.empty());
}

// If processing pending messages destroys the component, no menu is shown and the menu's AutoPopup
// is left as it was.
TEST_F(EventLog, ComponentDestroyedWhilePendingMessagesRunShowsNoMenu) {
  TPopupMenu menu{.Handle = 42};
  tray_->SetPopupMenu(&menu);
  shell_.on_process_messages = [this] { tray_.reset(); };
  shell_.Notice(kRUp);
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{"foreground", "process messages"}));
  EXPECT_TRUE(menu.AutoPopup);
}

// The program ends from inside the icon's events; whichever event destroys the component, the
// component touches nothing of itself afterwards and fires nothing more (ASan watches).
TEST_F(TrayFixture, ComponentDestroyedFromInsideAnyOfItsEvents) {
  // Zero marks the timer row because no notice code is zero.
  constexpr std::intptr_t kTick = 0;  // an animation tick instead of a notice
  struct Row {
    const char* name;
    std::intptr_t earlier;  // delivered first, destroying nothing (0: none)
    std::intptr_t notice;
    const char* destroyer;
  };
  const Row rows[] = {
      {"click", kLDown, kLUp, "click"},       {"left press", 0, kLDown, "down"},
      {"left release", 0, kLUp, "up"},        {"right release with a menu", 0, kRUp, "up"},
      {"middle press", 0, kMDown, "down"},    {"mouse move", 0, kMouseMove, "move"},
      {"double click", 0, kLDbl, "dblclick"}, {"animation tick", 0, kTick, "animate"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TPopupMenu menu{.Handle = 42};
    tray_.reset();  // before the next one: its window would pass for the new one's
    tray_ = std::make_unique<TTrayIcon>(shell_, &owner_);
    ShowWithPictures();
    tray_->SetPopupMenu(&menu);
    // Animation is switched on so that the timer has a tick to deliver in the animation row.
    tray_->SetAnimate(true);
    std::vector<std::string> fired;
    // Records the event and destroys the component from inside it when the name matches the row's
    // destroyer; each handler holds its own copy of this lambda, which refers to fired and row by
    // reference.
    const auto event = [&](std::string name) {
      fired.push_back(name);
      if (name == row.destroyer) tray_.reset();
    };
    tray_->OnClick = [event](TCustomTrayIcon&) { event("click"); };
    tray_->OnDblClick = [event](TCustomTrayIcon&) { event("dblclick"); };
    tray_->OnMouseDown = [event](TCustomTrayIcon&, TMouseButton, TShiftState, int, int) { event("down"); };
    tray_->OnMouseUp = [event](TCustomTrayIcon&, TMouseButton, TShiftState, int, int) { event("up"); };
    tray_->OnMouseMove = [event](TCustomTrayIcon&, TShiftState, int, int) { event("move"); };
    tray_->OnAnimate = [event](TCustomTrayIcon&) { event("animate"); };
    // The click row needs a press first so that its release produces a click.
    if (row.earlier != 0) shell_.Notice(row.earlier);
    ASSERT_TRUE(tray_ != nullptr);
    // Logs are cleared after setup so that the checks cover only the destroying notice or tick.
    fired.clear();
    shell_.ClearLog();

    if (row.notice == kTick) {
      shell_.Tick();
    } else {
      EXPECT_EQ(shell_.Notice(row.notice), 0);
    }
    EXPECT_TRUE(tray_ == nullptr);
    EXPECT_EQ(fired, (std::vector<std::string>{row.destroyer}));
    EXPECT_FALSE(shell_.window_alive);
    // The delete sent on destruction must be the only command, with no image fetches and no shell
    // calls, which shows the component does nothing once the event that destroyed it returns.
    ASSERT_EQ(shell_.sent.size(), 1u) << "only the removal on destruction";
    EXPECT_EQ(shell_.sent[0].command, Cmd::kDelete);
    EXPECT_EQ(shell_.image_fetches, 0);
    EXPECT_TRUE(shell_.calls.empty()) << "no menu for a component that is gone";
    // AutoPopup still true shows the menu was never prepared, even in the right-release row.
    EXPECT_TRUE(menu.AutoPopup);
  }
}

// Each ShowBalloon sets the info flag; the next icon change keeps it after a clicked or shown
// notice and drops it after a hidden or timed-out one, and no notice sends a command itself.
TEST_F(TrayFixture, BalloonNoticesAndNifInfo) {
  struct Row {
    const char* name;
    std::intptr_t notice;
    bool info_stays;
  };
  const Row rows[] = {{"balloon hidden", 0x403, false},
                      {"balloon timed out", 0x404, false},
                      {"balloon clicked", 0x405, true},
                      {"balloon shown", 0x402, true}};
  ShowWithPictures();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tray_->ShowBalloon();
    ASSERT_NE(Last().record.uFlags & kNifInfo, 0u);
    const std::size_t before = shell_.sent.size();
    shell_.Notice(row.notice);
    EXPECT_EQ(shell_.sent.size(), before) << "a notice sends nothing";
    // Switching the index between 1 and 2 forces an icon change whose record shows whether the
    // info flag is still set.
    tray_->SetIconIndex(tray_->IconIndex() == 1 ? 2 : 1);
    EXPECT_EQ((Last().record.uFlags & kNifInfo) != 0, row.info_stays);
  }
}

// The first message is answered 1 and sends nothing; the second sends nothing when wParam is 0 and
// a delete when wParam is 1, answering 0 either way while Visible stays true.
TEST_F(TrayFixture, SessionEndRemovesTheIconOnlyWhenItGoesAhead) {
  ShowWithPictures();
  EXPECT_EQ(shell_.Send(0x11, 0, 0), 1) << "log-off may go ahead";
  EXPECT_EQ(shell_.Send(0x16, 0, 0), 0);
  EXPECT_TRUE(shell_.sent.empty());

  shell_.refuse_delete = true;  // ignored here
  EXPECT_EQ(shell_.Send(0x16, 1, 0), 0);
  ASSERT_EQ(shell_.sent.size(), 1u);
  EXPECT_EQ(Last().command, Cmd::kDelete);
  EXPECT_TRUE(tray_->Visible());
}

// A hidden icon ignores the taskbar restart message; a visible one is added again with its current
// picture and tip, and the message is answered 0.
TEST_F(TrayFixture, TaskbarRebuildReAddsOnlyAVisibleIcon) {
  tray_->SetIcon(base_);
  shell_.ClearLog();
  shell_.Send(FakeTrayShell::kTaskbarRestart, 0, 0);
  EXPECT_TRUE(shell_.sent.empty());

  tray_->SetVisible(true);
  tray_->SetHint("Запись через интернет");
  shell_.ClearLog();
  shell_.refuse_add = true;  // ignored here
  EXPECT_EQ(shell_.Send(FakeTrayShell::kTaskbarRestart, 0, 0), 0);
  ASSERT_EQ(shell_.sent.size(), 1u);
  EXPECT_EQ(Last().command, Cmd::kAdd);
  EXPECT_EQ(Last().picture, "base");
  EXPECT_EQ(Last().record.szTip, "Запись через интернет");
}

// Unhandled messages, including one with a mouse code in lParam, are answered 0 and send no
// command.
TEST_F(TrayFixture, OtherMessagesAreAnsweredZero) {
  ShowWithPictures();
  for (std::uint32_t message : {0x0001u, 0x0010u, 0x0400u, 0xC000u}) {
    SCOPED_TRACE(message);
    EXPECT_EQ(shell_.Send(message, 1, 0x201), 0);
  }
  EXPECT_TRUE(shell_.sent.empty());
}

}  // namespace
}  // namespace vel::tray::testing
