// A modal box centred on the screen: the application title, no icon, the text wrapped at half
// the screen's width, one OK that Enter and Esc press, and a taskbar button of its own so it
// can be found while the main window sits hidden in the notification area.
#include <windows.h>

#include <string>

#include "platform/win32/dialogs.h"
#include "platform/win32/handles.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

// All sizes here are pixels passed straight to CreateWindowExW, not dialog units.
constexpr int kTextId = 100;
constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

// CR, LF and CR LF each start a new line.
std::wstring WithWindowsLineBreaks(std::wstring_view text) {
  // "a\r\nb\nc\r" becomes "a\r\nb\r\nc\r\n": a CR LF pair is kept as one break.
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' || text[i] == L'\n') {
      if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      out += L"\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

// Lives on ShowInformationDialog's stack for the whole modal loop, so the font outlives the
// controls that use it and is deleted when that call returns.
struct DialogState {
  std::wstring text;
  UniqueFont font;
};

UniqueFont MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  return UniqueFont(CreateFontIndirectW(&metrics.lfMessageFont));
}

void LayOut(HWND dialog, DialogState& state) {
  state.font = MessageFont();
  // DT_CALCRECT with DT_WORDBREAK wraps within this width and sets bottom to the wrapped height:
  // on a 1920-wide screen, lines wrap at 960.
  const int max_width = GetSystemMetrics(SM_CXSCREEN) / 2;
  RECT text_rect{0, 0, max_width, 0};
  {
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, state.font.get());
    DrawTextW(dc, state.text.c_str(), -1, &text_rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
  }
  // At least the button plus margins: text 60 wide becomes 99, the client 123 wide, and OK sits at
  // x = (123 - 75) / 2 = 24.
  const int text_width = std::max<int>(text_rect.right, kButtonWidth + 2 * kMargin);
  // At least 13 high, so empty text still leaves one line of room.
  const int text_height = std::max<int>(text_rect.bottom, 13);
  const int client_width = text_width + 2 * kMargin;
  const int client_height = kMargin + text_height + kMargin + kButtonHeight + kMargin;

  HWND label = CreateWindowExW(0, L"STATIC", state.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kMargin,
                               kMargin, text_width, text_height, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextId)), nullptr, nullptr);
  HWND ok =
      CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                      (client_width - kButtonWidth) / 2, client_height - kMargin - kButtonHeight, kButtonWidth,
                      kButtonHeight, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(state.font.get()), FALSE);
  SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(state.font.get()), FALSE);

  RECT outer{0, 0, client_width, client_height};
  // Turns the client size into a window size for the dialog's own styles, so the client area comes
  // out exactly as computed.
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  SetWindowPos(dialog, HWND_TOP, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, 0);
  SetWindowTextW(dialog, ApplicationTitleW());
  SetFocus(ok);
}

INT_PTR CALLBACK InformationDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      LayOut(dialog, *reinterpret_cast<DialogState*>(lparam));
      SetForegroundWindow(dialog);
      // Returning TRUE would let the dialog manager move the focus to a control of its own
      // choosing.
      return FALSE;  // focus already set on OK
    case WM_COMMAND:
      // Esc and the close box send IDCANCEL; both end the dialog as IDOK.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

void ShowInformationDialog(HWND owner, std::string_view text) {
  // An empty in-memory template; the controls are made to measure in WM_INITDIALOG.
  struct alignas(DWORD) Template {
    DLGTEMPLATE header;
    WORD menu, window_class, title;
  } dialog_template{};
  dialog_template.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  dialog_template.header.dwExtendedStyle = WS_EX_APPWINDOW | WS_EX_DLGMODALFRAME;
  // Dialog units, replaced by the pixel size LayOut computes.
  dialog_template.header.cx = 100;
  dialog_template.header.cy = 50;
  DialogState state{WithWindowsLineBreaks(Widen(text)), {}};
  // Blocks until EndDialog; state reaches WM_INITDIALOG as its lparam.
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialog_template.header, owner, InformationDialogProc,
                          reinterpret_cast<LPARAM>(&state));
}

}  // namespace vel::win32
