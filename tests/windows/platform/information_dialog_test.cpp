// The information dialog as the operator meets it: looked at and answered from a timer that runs
// inside its modal loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "platform/win32/dialogs.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

// Seen collects what the timer callback recorded. If `found` stays false, the box never appeared.
// If `closed_by_deadline` is true, the posted key did not close the box.
struct Seen {
  bool found = false;
  std::wstring caption, text;
  LONG_PTR ex_style = 0, style = 0;
  RECT bounds{};
  int buttons = 0;
  bool has_icon = false;
  bool closed_by_deadline = false;
};

// A key that fails to close the box must fail the test instead of holding the Wine prefix until
// the test's time runs out: past this deadline the box is ended from inside its own loop.
constexpr UINT kDeadlineMs = 10000;

// These are globals because a thread timer with no window gets no context pointer. ShowAndAnswer
// sets them before each box.
std::function<void(HWND)> g_inspect;
WPARAM g_key = VK_RETURN;
bool g_closed_by_deadline = false;

// Runs every 50 ms from inside the dialog's modal loop until the box exists. It then kills its own
// timer so that it answers only once, inspects the box, and posts the key to the focused control,
// or to the dialog if nothing has focus.
void CALLBACK FindAndAnswer(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(L"#32770", ApplicationTitleW());
  if (!dialog) return;
  KillTimer(nullptr, timer);
  g_inspect(dialog);
  HWND focus = GetFocus();
  PostMessageW(focus ? focus : dialog, WM_KEYDOWN, g_key, 0);
}

void CALLBACK CloseAtDeadline(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(L"#32770", ApplicationTitleW());
  if (!dialog) return;  // not up yet: the next tick tries again
  KillTimer(nullptr, timer);
  g_closed_by_deadline = true;
  EndDialog(dialog, IDCANCEL);
}

// Counts Button children. A Static with SS_ICON marks an icon; for any other Static, its text is
// kept, so the last such Static wins. Returning TRUE continues the enumeration.
BOOL CALLBACK CountChild(HWND child, LPARAM seen_pointer) {
  auto& seen = *reinterpret_cast<Seen*>(seen_pointer);
  wchar_t class_name[64] = {};
  GetClassNameW(child, class_name, 64);
  wchar_t text[1024] = {};
  GetWindowTextW(child, text, 1024);
  if (lstrcmpiW(class_name, L"Button") == 0) ++seen.buttons;
  if (lstrcmpiW(class_name, L"Static") == 0) {
    if (GetWindowLongPtrW(child, GWL_STYLE) & SS_ICON)
      seen.has_icon = true;
    else
      seen.text = text;
  }
  return TRUE;
}

Seen ShowAndAnswer(const std::string& text, WPARAM key) {
  Seen seen;
  g_key = key;
  // The lambda captures `seen` by reference, which is valid only while this call runs.
  g_inspect = [&seen](HWND dialog) {
    seen.found = true;
    wchar_t caption[256] = {};
    GetWindowTextW(dialog, caption, 256);
    seen.caption = caption;
    seen.style = GetWindowLongPtrW(dialog, GWL_STYLE);
    seen.ex_style = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
    GetWindowRect(dialog, &seen.bounds);
    EnumChildWindows(dialog, CountChild, reinterpret_cast<LPARAM>(&seen));
  };
  g_closed_by_deadline = false;
  const UINT_PTR answer = SetTimer(nullptr, 0, 50, FindAndAnswer);
  const UINT_PTR deadline = SetTimer(nullptr, 0, kDeadlineMs, CloseAtDeadline);
  // Blocks until the box closes. The timers fire meanwhile through its modal loop on this thread.
  ShowInformationDialog(nullptr, text);
  // Both timers are killed here in case one of them never fired.
  KillTimer(nullptr, answer);
  KillTimer(nullptr, deadline);
  seen.closed_by_deadline = g_closed_by_deadline;
  return seen;
}

TEST(InformationDialog, CentredCaptionedWithOneButtonAndATaskbarButton) {
  const Seen seen = ShowAndAnswer("Авторизация прошла успешно!", VK_RETURN);
  ASSERT_TRUE(seen.found);
  EXPECT_FALSE(seen.closed_by_deadline) << "Enter did not close the box";
  EXPECT_EQ(seen.caption, L"Запись на прием");
  EXPECT_EQ(seen.text, L"Авторизация прошла успешно!");
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_FALSE(seen.has_icon);
  EXPECT_TRUE(seen.ex_style & WS_EX_APPWINDOW);
  const int centre_x = (seen.bounds.left + seen.bounds.right) / 2;
  const int centre_y = (seen.bounds.top + seen.bounds.bottom) / 2;
  // Integer halving allows a pixel or two of rounding.
  EXPECT_NEAR(centre_x, GetSystemMetrics(SM_CXSCREEN) / 2, 2);
  EXPECT_NEAR(centre_y, GetSystemMetrics(SM_CYSCREEN) / 2, 2);
}

TEST(InformationDialog, EscapeClosesItToo) {
  const Seen seen = ShowAndAnswer("Обновлений не найдено", VK_ESCAPE);
  ASSERT_TRUE(seen.found);
  EXPECT_FALSE(seen.closed_by_deadline) << "Esc did not close the box";
}

TEST(InformationDialog, LongTextWrapsAtHalfTheScreenAndLineBreaksAreKept) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "слово ";
  // The 60 words make a line long enough to wrap. The lone \r and the lone \n must each appear as
  // \r\n in the shown text.
  text += "\rвторая строка\nтретья";
  const Seen seen = ShowAndAnswer(text, VK_RETURN);
  ASSERT_TRUE(seen.found);
  EXPECT_FALSE(seen.closed_by_deadline) << "Enter did not close the box";
  // The width may be at most half the screen plus a 60-pixel allowance.
  EXPECT_LE(seen.bounds.right - seen.bounds.left, GetSystemMetrics(SM_CXSCREEN) / 2 + 60);
  EXPECT_NE(seen.text.find(L"\r\nвторая строка\r\nтретья"), std::wstring::npos);
}

}  // namespace
}  // namespace vel::win32
