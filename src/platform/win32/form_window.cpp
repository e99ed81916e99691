/*
 * Builds the main window from a FormLayout and routes its messages. The constructor registers a
 * main and a page window class and creates the window, and MainProc binds the object to it at
 * WM_NCCREATE. Build then makes, in this order, the fonts, the menu, the status bar, the pages,
 * each designed control and the progress bar, and only after that is the timer started. Menu items
 * and controls get ids from kFirstMenuId and kFirstControlId plus their index in the layout, so a
 * message's id leads straight back to its layout entry. Menu picks, button clicks and timer ticks
 * all reach events_.command by component name, and designed sizes are scaled from 96 dpi to the
 * screen's.
 */
#include "platform/win32/form_window.h"

#include <algorithm>

#include <commctrl.h>

#include <stdexcept>

#include "platform/win32/form_controls.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/status_grid.h"
#include "platform/win32/unicode.h"
#include "platform/win32/window_text.h"

namespace vel::win32 {
namespace {

// Ids are these bases plus a layout index, so the two ranges stay apart while the menu has fewer
// than 1000 entries.
constexpr UINT kFirstMenuId = 1000;
constexpr UINT kFirstControlId = 2000;
constexpr UINT_PTR kTimerId = 1;
constexpr const wchar_t* kPageClass = L"VelFormPage";
// Scaled and passed to FitLabel for every label.
constexpr int kPageWidth = 446;  // a page's designed client width

// Both kinds send BN_CLICKED, which OnCommand turns into a named command.
bool IsButton(ControlKind kind) { return kind == ControlKind::kButton || kind == ControlKind::kSpeedButton; }

}  // namespace

FormWindow::FormWindow(const FormLayout& layout) : layout_(layout) {
  // Registers the list-view, status-bar and progress classes, which must happen before Build
  // creates those controls.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring class_name = Widen(layout.class_name);

  WNDCLASSEXW main_class{};
  main_class.cbSize = sizeof(main_class);
  main_class.lpfnWndProc = &FormWindow::MainProc;
  main_class.hInstance = instance;
  main_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour index plus one stands for that colour's brush in a window class.
  main_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  main_class.lpszClassName = class_name.c_str();
  main_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  RegisterClassExW(&main_class);

  // A copy of the main class, so pages keep the button-face background and arrow cursor but get
  // their own procedure and no icon.
  WNDCLASSEXW page_class = main_class;
  page_class.lpfnWndProc = &FormWindow::PageProc;
  page_class.lpszClassName = kPageClass;
  page_class.hIcon = nullptr;
  RegisterClassExW(&page_class);

  HDC screen = GetDC(nullptr);
  // Read before CreateWindowExW because Scale already sizes the window: at 120 dpi a designed 400
  // becomes MulDiv(400, 120, 96) = 500.
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);

  // Centred on the desktop, not on its work area.
  const int width = Scale(layout.width), height = Scale(layout.height);
  // Passing this lets MainProc store the object at WM_NCCREATE, so hwnd_ is set and creation-time
  // messages reach HandleMain before this call returns.
  CreateWindowExW(WS_EX_CONTROLPARENT, class_name.c_str(), Widen(layout.caption).c_str(),
                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN,
                  (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width,
                  height, nullptr, nullptr, instance, this);
  // hwnd_ is set only by MainProc, so it is still null when creation failed.
  if (!hwnd_) throw std::runtime_error("the main window could not be created");
  Build();
  // Started after Build so the first tick finds every control; WM_DESTROY kills it.
  SetTimer(hwnd_, kTimerId, layout.timer_interval_ms, nullptr);
}

FormWindow::~FormWindow() {
  if (hwnd_) {
    // With the pointer cleared, the destruction messages go to DefWindowProcW instead of
    // HandleMain, so destroying from here posts no quit message.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

int FormWindow::Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

HFONT FormWindow::FontFor(FontLook look) const {
  // kNormal and any other value fall through to the normal font; all three are null until Build
  // makes them.
  switch (look) {
    case FontLook::kBold10:
      return bold_font_.get();
    case FontLook::kSmall7:
      return small_font_.get();
    case FontLook::kNormal:
      break;
  }
  return normal_font_.get();
}

void FormWindow::Build() {
  auto tahoma = [this](int points, int weight) {
    // A negative height asks for the character height in points at dpi_: 8 pt at 96 dpi gives
    // -MulDiv(8, 96, 72) = -11.
    return UniqueFont(CreateFontW(-MulDiv(points, dpi_, 72), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma"));
  };
  normal_font_ = tahoma(8, FW_NORMAL);
  bold_font_ = tahoma(10, FW_BOLD);
  small_font_ = tahoma(7, FW_NORMAL);

  // The fonts exist before any WM_SETFONT, pages before the controls they parent, and controls_ is
  // full length before BuildControl writes into it by index.
  BuildMenu();
  BuildStatusBar();
  BuildPages();
  controls_.assign(layout_.controls.size(), nullptr);
  for (std::size_t i = 0; i < layout_.controls.size(); ++i) BuildControl(i);

  const auto& bar = layout_.progress_bar;
  // A child of the main window rather than of a page, created without WS_VISIBLE so it stays
  // hidden until ProgressBar::SetVisible shows it.
  progress_bar_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD, Scale(bar.left), Scale(bar.top),
                                  Scale(bar.width), Scale(bar.height), hwnd_, nullptr, nullptr, nullptr);
  // Raised above its siblings so the pages do not cover it.
  SetWindowPos(progress_bar_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  progress_ = std::make_unique<ProgressControl>(progress_bar_);
  page_control_ = std::make_unique<PagesControl>(pages_);
  // Places the status bar and pages now that they exist; the WM_SIZE seen during creation found no
  // status bar and did nothing.
  LayOutClientArea();
}

void FormWindow::BuildMenu() {
  menu_bar_.reset(CreateMenu());
  // Entries are flat with a depth: for depths 0, 1, 1, 0 the first becomes a popup pushed as
  // open[1], the next two go into it, and the last resizes open back to the bar alone.
  std::vector<HMENU> open = {menu_bar_.get()};  // the menu at each depth
  for (std::size_t i = 0; i < layout_.menu.size(); ++i) {
    const MenuSpec& item = layout_.menu[i];
    open.resize(static_cast<std::size_t>(item.depth) + 1);
    HMENU parent = open.back();
    // An item has a submenu exactly when the next item is deeper; a popup item sends no command.
    const bool has_children = i + 1 < layout_.menu.size() && layout_.menu[i + 1].depth > item.depth;
    const std::wstring caption = Widen(item.caption);
    if (has_children) {
      HMENU popup = CreatePopupMenu();
      AppendMenuW(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), caption.c_str());
      open.push_back(popup);
    } else if (caption == L"-") {
      AppendMenuW(parent, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(parent, MF_STRING, kFirstMenuId + i, caption.c_str());
    }
  }
  // After SetMenu the window destroys the menu with itself; on failure menu_bar_ keeps it and
  // destroys it.
  if (SetMenu(hwnd_, menu_bar_.get())) menu_bar_.release();  // the window destroys it now
}

void FormWindow::BuildStatusBar() {
  // The bar keeps its designed height whatever the font asks for; LayOutClientArea places it.
  status_bar_ = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr,
                                WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 0, 0, 0,
                                hwnd_, nullptr, nullptr, nullptr);
  SendMessageW(status_bar_, WM_SETFONT, reinterpret_cast<WPARAM>(normal_font_.get()), FALSE);
  std::vector<int> edges;
  int right = 0;
  // SB_SETPARTS takes each part's right edge, so widths are summed: 100 and 150 at 96 dpi give
  // edges 100 and 250.
  for (const auto& panel : layout_.status_panels) edges.push_back(right += Scale(panel.width));
  SendMessageW(status_bar_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  status_ = std::make_unique<StatusControl>(status_bar_, layout_);
}

void FormWindow::BuildPages() {
  for (int i = 0; i < layout_.page_count; ++i) {
    HWND page = CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, nullptr, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, hwnd_,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    // Set after creation, so the page's own creation messages go through PageProc to
    // DefWindowProcW.
    SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    pages_.push_back(page);
  }
}

void FormWindow::BuildControl(std::size_t index) {
  const ControlSpec& design = layout_.controls[index];
  // design.page must name a built page; at() throws std::out_of_range otherwise.
  HWND page = pages_.at(static_cast<std::size_t>(design.page));
  // Labels keep this default class.
  const wchar_t* window_class = L"STATIC";
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD ex_style = 0;
  switch (design.kind) {
    case ControlKind::kLabel:
      style |= (design.centred ? SS_CENTER : SS_LEFT) | SS_NOPREFIX;
      break;
    case ControlKind::kEdit:
      window_class = L"EDIT";
      style |= WS_TABSTOP | ES_AUTOHSCROLL;
      break;
    case ControlKind::kButton:
      window_class = L"BUTTON";
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      break;
    case ControlKind::kSpeedButton:  // takes no focus by tab
      window_class = L"BUTTON";
      style |= BS_PUSHBUTTON;
      break;
    case ControlKind::kGrid:
      window_class = WC_LISTVIEWW;
      // Several rows can be selected (Shift or Ctrl with a click, Ctrl+A) and copied together.
      style |= WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER;
      break;
    case ControlKind::kMemo:
      // No horizontal scrolling, so long lines wrap; the bar itself is shown below.
      window_class = L"EDIT";
      style |= WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
      break;
  }
  const bool framed =
      design.kind == ControlKind::kEdit || design.kind == ControlKind::kGrid || design.kind == ControlKind::kMemo;
  // Only edits, the grid and the memo get a border: flat ones a thin line, the others a sunken
  // edge.
  if (framed && design.flat) style |= WS_BORDER;
  if (framed && !design.flat) ex_style |= WS_EX_CLIENTEDGE;
  HWND control =
      CreateWindowExW(ex_style, window_class, Widen(design.text).c_str(), style, Scale(design.left), Scale(design.top),
                      Scale(design.width), Scale(design.height), page,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index)), nullptr, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(design.font)), FALSE);
  controls_[index] = control;
  // FitLabel gets the same font the label was just sent.
  if (design.kind == ControlKind::kLabel) FitLabel(control, FontFor(design.font), design.centred, Scale(kPageWidth));

  switch (design.kind) {
    case ControlKind::kEdit:
      // Field finds edits by design name; emplace keeps the first control when two edits share a
      // name.
      edits_.emplace(design.name, std::make_unique<EditControl>(control));
      break;
    case ControlKind::kMemo:
      // Shown as designed, idle since lines wrap.
      ShowScrollBar(control, SB_HORZ, TRUE);
      EnableScrollBar(control, SB_HORZ, ESB_DISABLE_BOTH);
      // If the layout holds several memos or grids, the last one built is the one Memo() and
      // Grid() return.
      memo_ = std::make_unique<MemoControl>(control);
      break;
    case ControlKind::kSpeedButton:
      MakeSpeedButton(control);
      break;
    case ControlKind::kGrid:
      // The grid scales its own sizes with this window's dpi_.
      grid_ = std::make_unique<StatusGrid>(control, layout_, [this](int pixels) { return Scale(pixels); });
      break;
    default:
      break;
  }
}

void FormWindow::LayOutClientArea() {
  // WM_SIZE arrives during CreateWindowExW, before Build has made the status bar.
  if (!status_bar_) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int bar_height = Scale(layout_.status_bar_height);
  // Pages take what the bar leaves, never below zero: a 400-high client with a 20 bar at 120 dpi
  // gives pages 375 high and the bar at y 375.
  const int page_height = std::max(0, static_cast<int>(client.bottom) - bar_height);
  MoveWindow(status_bar_, 0, page_height, client.right, bar_height, TRUE);
  // Hidden pages are sized too, so a page switched to later already fits.
  for (HWND page : pages_) {
    MoveWindow(page, 0, 0, client.right, page_height, TRUE);
    FillPage(page);
  }
}

// The grid and the log box follow the page's size.
void FormWindow::FillPage(HWND page) {
  RECT area{};
  GetClientRect(page, &area);
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    const ControlKind kind = layout_.controls[i].kind;
    // Entries are null while Build is still filling controls_; other kinds keep their designed
    // positions.
    if (controls_[i] && GetParent(controls_[i]) == page && (kind == ControlKind::kGrid || kind == ControlKind::kMemo)) {
      MoveWindow(controls_[i], 0, 0, area.right, area.bottom, TRUE);
    }
  }
}

void FormWindow::ShowFirstTime() {
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  // Paints at once instead of waiting for the queued WM_PAINT.
  UpdateWindow(hwnd_);
}

HWND FormWindow::ControlHandle(std::string_view name) const {
  for (std::size_t i = 0; i < layout_.controls.size(); ++i) {
    // The first control with the name wins.
    if (name == layout_.controls[i].name) return controls_[i];
  }
  return nullptr;
}

// The check marks of the opening menu's own items, as they are now.
void FormWindow::CheckItemsOf(HMENU popup) {
  // Without a checked callback the marks are left as they are.
  if (!events_.checked) return;
  for (std::size_t i = 0; i < layout_.menu.size(); ++i) {
    if (!layout_.menu[i].checks) continue;
    const UINT id = kFirstMenuId + static_cast<UINT>(i);
    // GetMenuState returns -1 for an id found neither in this popup nor in its submenus.
    if (GetMenuState(popup, id, MF_BYCOMMAND) == static_cast<UINT>(-1)) continue;
    CheckMenuItem(popup, id, MF_BYCOMMAND | (events_.checked(layout_.menu[i].name) ? MF_CHECKED : MF_UNCHECKED));
  }
}

UINT FormWindow::MenuCommandId(std::string_view name) const {
  for (std::size_t i = 0; i < layout_.menu.size(); ++i) {
    if (name == layout_.menu[i].name) return kFirstMenuId + static_cast<UINT>(i);
  }
  // 0 can never be a real menu id, since they start at kFirstMenuId.
  return 0;
}

TextField& FormWindow::Field(std::string_view name) {
  // The std::less<> comparator lets a string_view search the map without building a std::string.
  auto it = edits_.find(name);
  if (it == edits_.end()) throw std::out_of_range("no text field named " + std::string(name));
  return *it->second;
}

// Grid and Memo need the layout to have held such a control; the other wrappers exist for every
// layout once Build has run.
ValueGrid& FormWindow::Grid() { return *grid_; }
StatusBar& FormWindow::Status() { return *status_; }
ProgressBar& FormWindow::Progress() { return *progress_; }
TextBox& FormWindow::Memo() { return *memo_; }
PageControl& FormWindow::Pages() { return *page_control_; }

std::string FormWindow::Caption() const { return Narrow(WindowText(hwnd_)); }
void FormWindow::SetCaption(std::string_view caption) { SetWindowTextW(hwnd_, Widen(caption).c_str()); }

void FormWindow::StayOnTop() { SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

Rect FormWindow::Bounds() const {
  RECT r{};
  // Screen coordinates of the whole window, frame included.
  GetWindowRect(hwnd_, &r);
  return {r.left, r.top, r.right, r.bottom};
}

void FormWindow::MoveTo(int left, int top) {
  SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect FormWindow::WorkArea() const {
  RECT r{};
  // The primary display's work area.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return {r.left, r.top, r.right, r.bottom};
}

// Paints the window and all its pages and controls before returning.
void FormWindow::Repaint() { RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN); }

void FormWindow::OnCommand(WPARAM wparam, LPARAM lparam) {
  const UINT id = LOWORD(wparam);
  if (!events_.command) return;
  // A menu pick has no control handle and notification code 0; a control's message carries its
  // handle, and only a button's BN_CLICKED becomes a command, so edit notifications are dropped.
  // Id 2003 with BN_CLICKED names layout_.controls[3].
  if (lparam == 0 && HIWORD(wparam) == 0 && id >= kFirstMenuId && id < kFirstMenuId + layout_.menu.size()) {
    events_.command(layout_.menu[id - kFirstMenuId].name);
  } else if (lparam != 0 && HIWORD(wparam) == BN_CLICKED && id >= kFirstControlId &&
             id < kFirstControlId + layout_.controls.size() && IsButton(layout_.controls[id - kFirstControlId].kind)) {
    events_.command(layout_.controls[id - kFirstControlId].name);
  }
}

LRESULT CALLBACK FormWindow::MainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages before WM_NCCREATE find no pointer yet and go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self ? self->HandleMain(message, wparam, lparam) : DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT FormWindow::HandleMain(UINT message, WPARAM wparam, LPARAM lparam) {
  // A registered message has no constant value, so it is checked before the switch.
  if (message == SingleInstance::ShowRequestMessage()) {
    if (events_.show_request) events_.show_request();
    return 0;
  }
  switch (message) {
    case WM_COMMAND:
      OnCommand(wparam, lparam);
      return 0;
    case WM_TIMER:
      if (wparam == kTimerId && events_.command) events_.command(layout_.timer_name);
      return 0;
    case WM_INITMENUPOPUP:
      CheckItemsOf(reinterpret_cast<HMENU>(wparam));
      return 0;
    case WM_THEMECHANGED:
      // Breaks rather than returns so DefWindowProcW still sees the theme change.
      if (progress_) progress_->ThemeChanged();
      break;
    case WM_SIZE:
      LayOutClientArea();
      return 0;
    case WM_CLOSE:
      // Without a close_query callback the window always closes.
      if (!events_.close_query || events_.close_query()) DestroyWindow(hwnd_);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;  // never hold up a log-off or shut-down
    case WM_ENDSESSION:
      // wparam is true only when the session is really ending.
      if (wparam) DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd_, kTimerId);
      // Ends the message loop.
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      // Cleared so the destructor does not destroy the window a second time.
      hwnd_ = nullptr;
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

LRESULT CALLBACK FormWindow::PageProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self ? self->HandlePage(hwnd, message, wparam, lparam) : DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT FormWindow::HandlePage(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // The grid gets the first chance at each page message, and a message it handles returns 0.
  if (grid_ && grid_->HandlePageMessage(page, message, wparam, lparam)) return 0;
  switch (message) {
    // Buttons and edits report to their parent page, so pages route commands the same way the main
    // window does.
    case WM_COMMAND:
      OnCommand(wparam, lparam);
      return 0;
    case WM_CLOSE:
      // A multi-line box sends this to its parent on Esc; a page lives as long as the window.
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      // Labels ask their parent for colours; a control outside the layout's id range gets the
      // background colour only.
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) - static_cast<int>(kFirstControlId);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      if (id >= 0 && id < static_cast<int>(layout_.controls.size())) {
        switch (layout_.controls[static_cast<std::size_t>(id)].color) {
          case ColorLook::kGrey:
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            break;
          case ColorLook::kBlack:
            SetTextColor(dc, RGB(0, 0, 0));
            break;
          case ColorLook::kWindowText:
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            break;
        }
      }
      // A system-owned brush, so nothing has to delete it.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
  }
  return DefWindowProcW(page, message, wparam, lparam);
}

}  // namespace vel::win32
