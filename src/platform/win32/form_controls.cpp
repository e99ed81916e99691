/*
 * Win32 controls behind the widget interfaces: each wraps a window handle and turns calls into
 * messages, widening UTF-8 at the edge.
 */
#include "platform/win32/form_controls.h"

#include <algorithm>
#include <climits>

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include "platform/win32/unicode.h"
#include "platform/win32/window_text.h"

namespace vel::win32 {
namespace {

LRESULT CALLBACK SpeedButtonProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id, DWORD_PTR) {
  // A button given focus hands it straight back to the window that lost it, so clicking leaves the
  // focus where it was.
  if (message == WM_SETFOCUS && wparam != 0 && IsWindow(reinterpret_cast<HWND>(wparam))) {
    SetFocus(reinterpret_cast<HWND>(wparam));
    return 0;
  }
  // The subclass removes itself as the button is destroyed.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &SpeedButtonProc, id);
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

}  // namespace

void MakeSpeedButton(HWND button) { SetWindowSubclass(button, &SpeedButtonProc, 0, 0); }

std::string EditControl::Text() const { return Narrow(WindowText(hwnd_)); }
void EditControl::SetText(std::string_view text) { SetWindowTextW(hwnd_, Widen(text).c_str()); }

StatusControl::StatusControl(HWND hwnd, const FormLayout& layout)
    : hwnd_(hwnd), layout_(layout), texts_(layout.status_panels.size()) {
  for (std::size_t i = 0; i < texts_.size(); ++i) SetPanelText(static_cast<int>(i), layout.status_panels[i].text);
}

void StatusControl::SetPanelText(int panel, std::string_view text) {
  // at throws for a panel number outside the layout before the layout vector is indexed.
  texts_.at(static_cast<std::size_t>(panel)) = text;
  // A leading tab centres a status bar part's text.
  std::wstring shown = (layout_.status_panels[panel].centred ? L"\t" : L"") + Widen(text);
  SendMessageW(hwnd_, SB_SETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(shown.c_str()));
}

void ProgressControl::SetRange(long long maximum) {
  // The control takes a 32-bit range, so large totals are divided down. For example, a maximum of
  // 5,000,000,000 gives a divisor of 3 and a range of 1,666,666,666. Positions are divided by the
  // divisor the last SetRange chose.
  divisor_ = maximum > INT_MAX ? maximum / INT_MAX + 1 : 1;
  SendMessageW(hwnd_, PBM_SETRANGE32, 0, static_cast<LPARAM>(std::max(0LL, maximum / divisor_)));
}

void ProgressControl::SetPosition(long long position) {
  SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position / divisor_), 0);
}

int ProgressControl::Width() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  const auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  // Measured again only when the client rectangle has changed.
  if (measured_for_ && same(*measured_for_, client)) return width_;
  measured_for_ = client;
  RECT bar = client;
  if (HTHEME theme = GetWindowTheme(hwnd_)) {
    // With a visual style the bar's content area comes from the theme; without one, a one-pixel
    // border on each side is assumed.
    GetThemeBackgroundContentRect(theme, nullptr, PP_BAR, 0, &client, &bar);
  } else {
    InflateRect(&bar, -1, -1);
  }
  width_ = std::max(0, static_cast<int>(bar.right - bar.left));
  return width_;
}

// A limit of 0 lifts the edit control's text limit to its maximum.
MemoControl::MemoControl(HWND hwnd) : hwnd_(hwnd) { SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0); }

std::string MemoControl::Text() const { return Narrow(WindowText(hwnd_)); }

void MemoControl::Append(std::string_view text) {
  // Places an empty selection at the end and replaces it, so the existing text stays untouched.
  const LRESULT end = SendMessageW(hwnd_, WM_GETTEXTLENGTH, 0, 0);
  SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(end), end);
  SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

void PagesControl::ShowPage(int index) {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    ShowWindow(pages_[i], static_cast<int>(i) == index ? SW_SHOW : SW_HIDE);
  }
  current_ = index;
}

}  // namespace vel::win32
