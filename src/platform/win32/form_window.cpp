#include "platform/win32/form_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

#include "platform/win32/clipboard.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

constexpr UINT kFirstMenuId = 1000;
constexpr UINT kFirstControlId = 2000;
constexpr UINT_PTR kTimerId = 1;
constexpr const wchar_t* kPageClass = L"VelFormPage";
constexpr const wchar_t* kCopyItemText = L"Копировать";  // the grid's context menu
constexpr int kPageWidth = 446;  // a page's designed client width

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool IsButton(ControlKind kind) { return kind == ControlKind::kButton || kind == ControlKind::kSpeedButton; }

// A speed button never keeps the focus: a click leaves it where it was.
LRESULT CALLBACK SpeedButtonProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id, DWORD_PTR) {
  if (message == WM_SETFOCUS && wparam != 0 && IsWindow(reinterpret_cast<HWND>(wparam))) {
    SetFocus(reinterpret_cast<HWND>(wparam));
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &SpeedButtonProc, id);
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

SIZE TextSize(HWND control, HFONT font, const std::wstring& text, int wrap_width) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, font);
  RECT box{0, 0, wrap_width, 0};
  DrawTextW(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_NOPREFIX | (wrap_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {box.right, box.bottom};
}

// The designer's labels size themselves to their text. Where the drawn face is wider than the
// designed one (Wine's Tahoma is), a label whose text no longer fits its box is grown so nothing
// is cut: a one-line label in width (about its centre when centred), a wrapped one downwards.
void FitLabel(HWND label, HFONT font, bool centred, int page_width) {
  RECT box{};
  GetWindowRect(label, &box);
  MapWindowPoints(nullptr, GetParent(label), reinterpret_cast<POINT*>(&box), 2);
  const std::wstring text = WindowText(label);
  const int width = box.right - box.left, height = box.bottom - box.top;
  const int wrapped_height = TextSize(label, font, text, width).cy;
  if (wrapped_height <= height) return;
  const SIZE line = TextSize(label, font, text, 0);
  if (height >= 2 * line.cy) {
    MoveWindow(label, box.left, box.top, width, wrapped_height, FALSE);
    return;
  }
  const int needed = std::min(static_cast<int>(line.cx), page_width);
  const int left = centred ? std::max(0, static_cast<int>(box.left) - (needed - width) / 2) : box.left;
  MoveWindow(label, std::min(left, page_width - needed), box.top, needed, height, FALSE);
}

// The names' column is at least as wide as its longest name in the drawn face, so no name ends
// in an ellipsis; what it takes beyond its designed width comes off the next column, so the grid
// keeps its designed width.
void FitNameColumn(HWND list) {
  const auto designed = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
  const auto needed = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
  const int width = std::max(designed, needed);
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, width);
  const auto next = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, std::max(0, next - (width - designed)));
}

int RowHeight(HWND list) {
  RECT row{};
  row.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  return row.bottom - row.top;
}

// A list view's rows are as high as its font or its small pictures, whichever is higher; an
// empty picture list of the right height sets the designed height. One correction step makes up
// for the padding the control adds.
void SetRowHeight(HWND list, int height) {
  int asked = height;
  for (int attempt = 0; attempt < 2 && asked > 0; ++attempt) {
    HIMAGELIST pictures = ImageList_Create(1, asked, ILC_COLOR, 0, 1);
    UniqueImageList old(reinterpret_cast<HIMAGELIST>(
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(pictures))));
    const int got = RowHeight(list);
    if (got == height) return;
    asked -= got - height;
  }
}

}  // namespace

class FormWindow::EditControl : public TextField {
 public:
  explicit EditControl(HWND hwnd) : hwnd_(hwnd) {}
  std::string Text() const override { return Narrow(WindowText(hwnd_)); }
  void SetText(std::string_view text) override { SetWindowTextW(hwnd_, Widen(text).c_str()); }

 private:
  HWND hwnd_;
};

class FormWindow::GridControl : public ValueGrid {
 public:
  GridControl(HWND hwnd, const FormLayout& layout) : hwnd_(hwnd), layout_(layout) {}
  // Rows are addressed by their own number, which travels with a row the operator drags
  // elsewhere, so a moved row keeps its name and its value together.
  std::string Cell(int column, int row) const override {
    if (row == 0) return column < static_cast<int>(layout_.grid_columns.size()) ? layout_.grid_columns[column].title : "";
    const int index = IndexOf(row);
    return index < 0 ? "" : Narrow(ItemText(index, column));
  }
  void SetCell(int column, int row, std::string_view text) override {
    const int index = row < 1 ? -1 : IndexOf(row);
    if (index < 0) throw std::out_of_range("grid row");
    std::wstring wide = Widen(text);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = wide.data();
    SendMessageW(hwnd_, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  }
  int RowCount() const override { return ItemCount() + 1; }
  HWND Handle() const { return hwnd_; }

  // The selected rows as the operator sees them, one "name: value" line each, for support.
  std::wstring SelectedRowsText() const {
    std::wstring text;
    for (int index = -1; (index = static_cast<int>(SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(index),
                                                                LVNI_SELECTED))) >= 0;) {
      const std::wstring name = ItemText(index, 0);
      if (name.empty()) continue;  // the last row is never written
      if (!text.empty()) text += L"\r\n";
      text += name + L": " + ItemText(index, 1);
    }
    return text;
  }
  void CopySelectedRows() const {
    const std::wstring text = SelectedRowsText();
    if (!text.empty()) PutTextOnClipboard(GetAncestor(hwnd_, GA_ROOT), text);
  }

  // Moves the row shown at position `from` to position `to` (positions count from 0 below the
  // title row).
  void MoveRow(int from, int to) {
    const int count = ItemCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    LVITEMW number{};
    number.mask = LVIF_PARAM;
    number.iItem = from;
    SendMessageW(hwnd_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&number));
    std::vector<std::wstring> texts;
    for (std::size_t c = 0; c < layout_.grid_columns.size(); ++c) texts.push_back(ItemText(from, static_cast<int>(c)));
    SendMessageW(hwnd_, LVM_DELETEITEM, static_cast<WPARAM>(from), 0);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = to;
    item.lParam = number.lParam;
    item.pszText = texts[0].data();
    const auto index = static_cast<WPARAM>(SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    for (std::size_t c = 1; c < texts.size(); ++c) {
      LVITEMW cell{};
      cell.iSubItem = static_cast<int>(c);
      cell.pszText = texts[c].data();
      SendMessageW(hwnd_, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&cell));
    }
  }

  // The position a point in the grid's client area drops onto: above the rows the first, below
  // them the last.
  int PositionAt(POINT at) const {
    LVHITTESTINFO hit{};
    hit.pt = at;
    const int index = static_cast<int>(SendMessageW(hwnd_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (index >= 0) return index;
    RECT first{};
    first.left = LVIR_BOUNDS;
    SendMessageW(hwnd_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    return at.y < first.top ? 0 : ItemCount() - 1;
  }

 private:
  int ItemCount() const { return static_cast<int>(SendMessageW(hwnd_, LVM_GETITEMCOUNT, 0, 0)); }
  int IndexOf(int row) const {
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = row;
    return static_cast<int>(SendMessageW(hwnd_, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
  }
  std::wstring ItemText(int index, int column) const {
    wchar_t buffer[4096] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = static_cast<int>(std::size(buffer));
    SendMessageW(hwnd_, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return buffer;
  }


  HWND hwnd_;
  const FormLayout& layout_;
};

class FormWindow::StatusControl : public StatusBar {
 public:
  StatusControl(HWND hwnd, const FormLayout& layout) : hwnd_(hwnd), layout_(layout), texts_(layout.status_panels.size()) {
    for (std::size_t i = 0; i < texts_.size(); ++i) SetPanelText(static_cast<int>(i), layout.status_panels[i].text);
  }
  std::string PanelText(int panel) const override { return texts_.at(static_cast<std::size_t>(panel)); }
  void SetPanelText(int panel, std::string_view text) override {
    texts_.at(static_cast<std::size_t>(panel)) = text;
    // A leading tab centres a status bar part's text.
    std::wstring shown = (layout_.status_panels[panel].centred ? L"\t" : L"") + Widen(text);
    SendMessageW(hwnd_, SB_SETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(shown.c_str()));
  }

 private:
  HWND hwnd_;
  const FormLayout& layout_;
  std::vector<std::string> texts_;
};

class FormWindow::ProgressControl : public ProgressBar {
 public:
  explicit ProgressControl(HWND hwnd) : hwnd_(hwnd) {}
  void SetVisible(bool visible) override { ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE); }
  // The control counts in int: larger totals are scaled down.
  void SetRange(long long maximum) override {
    divisor_ = maximum > INT_MAX ? maximum / INT_MAX + 1 : 1;
    SendMessageW(hwnd_, PBM_SETRANGE32, 0, static_cast<LPARAM>(std::max(0LL, maximum / divisor_)));
  }
  void SetPosition(long long position) override {
    SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position / divisor_), 0);
  }

 private:
  HWND hwnd_;
  long long divisor_ = 1;
};

class FormWindow::MemoControl : public TextBox {
 public:
  explicit MemoControl(HWND hwnd) : hwnd_(hwnd) { SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0); }
  std::string Text() const override { return Narrow(WindowText(hwnd_)); }
  void Clear() override { SetWindowTextW(hwnd_, L""); }
  void Append(std::string_view text) override {
    const LRESULT end = SendMessageW(hwnd_, WM_GETTEXTLENGTH, 0, 0);
    SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Widen(text).c_str()));
  }

 private:
  HWND hwnd_;
};

class FormWindow::PagesControl : public PageControl {
 public:
  explicit PagesControl(const std::vector<HWND>& pages) : pages_(pages) {}
  void ShowPage(int index) override {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      ShowWindow(pages_[i], static_cast<int>(i) == index ? SW_SHOW : SW_HIDE);
    }
    current_ = index;
  }
  int CurrentPage() const override { return current_; }

 private:
  const std::vector<HWND>& pages_;
  int current_ = -1;
};

FormWindow::FormWindow(const FormLayout& layout) : layout_(layout) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring class_name = Widen(layout.class_name);

  WNDCLASSEXW main_class{};
  main_class.cbSize = sizeof(main_class);
  main_class.lpfnWndProc = &FormWindow::MainProc;
  main_class.hInstance = instance;
  main_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  main_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  main_class.lpszClassName = class_name.c_str();
  main_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  RegisterClassExW(&main_class);

  WNDCLASSEXW page_class = main_class;
  page_class.lpfnWndProc = &FormWindow::PageProc;
  page_class.lpszClassName = kPageClass;
  page_class.hIcon = nullptr;
  RegisterClassExW(&page_class);

  HDC screen = GetDC(nullptr);
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);

  // Centred on the desktop, not on its work area.
  const int width = Scale(layout.width), height = Scale(layout.height);
  CreateWindowExW(WS_EX_CONTROLPARENT, class_name.c_str(), Widen(layout.caption).c_str(),
                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN,
                  (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width,
                  height, nullptr, nullptr, instance, this);
  if (!hwnd_) throw std::runtime_error("the main window could not be created");
  Build();
  SetTimer(hwnd_, kTimerId, layout.timer_interval_ms, nullptr);
}

FormWindow::~FormWindow() {
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

int FormWindow::Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

HFONT FormWindow::FontFor(FontLook look) const {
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
    return UniqueFont(CreateFontW(-MulDiv(points, dpi_, 72), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma"));
  };
  normal_font_ = tahoma(8, FW_NORMAL);
  bold_font_ = tahoma(10, FW_BOLD);
  small_font_ = tahoma(7, FW_NORMAL);

  BuildMenu();
  BuildStatusBar();
  BuildPages();
  controls_.assign(layout_.controls.size(), nullptr);
  for (std::size_t i = 0; i < layout_.controls.size(); ++i) BuildControl(i);

  const auto& bar = layout_.progress_bar;
  progress_bar_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD, Scale(bar.left), Scale(bar.top),
                                  Scale(bar.width), Scale(bar.height), hwnd_, nullptr, nullptr, nullptr);
  SetWindowPos(progress_bar_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  progress_ = std::make_unique<ProgressControl>(progress_bar_);
  page_control_ = std::make_unique<PagesControl>(pages_);
  LayOutClientArea();
}

void FormWindow::BuildMenu() {
  menu_bar_.reset(CreateMenu());
  std::vector<HMENU> open = {menu_bar_.get()};  // the menu at each depth
  for (std::size_t i = 0; i < layout_.menu.size(); ++i) {
    const MenuSpec& item = layout_.menu[i];
    open.resize(static_cast<std::size_t>(item.depth) + 1);
    HMENU parent = open.back();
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
  if (SetMenu(hwnd_, menu_bar_.get())) menu_bar_.release();  // the window destroys it now
}

void FormWindow::BuildStatusBar() {
  // The bar keeps its designed height whatever the font asks for; LayOutClientArea places it.
  status_bar_ = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr,
                                WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 0, 0,
                                0, hwnd_, nullptr, nullptr, nullptr);
  SendMessageW(status_bar_, WM_SETFONT, reinterpret_cast<WPARAM>(normal_font_.get()), FALSE);
  std::vector<int> edges;
  int right = 0;
  for (const auto& panel : layout_.status_panels) edges.push_back(right += Scale(panel.width));
  SendMessageW(status_bar_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  status_ = std::make_unique<StatusControl>(status_bar_, layout_);
}

void FormWindow::BuildPages() {
  for (int i = 0; i < layout_.page_count; ++i) {
    HWND page = CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, nullptr, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    pages_.push_back(page);
  }
}

void FormWindow::BuildControl(std::size_t index) {
  const ControlSpec& design = layout_.controls[index];
  HWND page = pages_.at(static_cast<std::size_t>(design.page));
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
      style |= WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER;
      break;
    case ControlKind::kMemo:
      // No horizontal scrolling, so long lines wrap; the bar itself is shown below.
      window_class = L"EDIT";
      style |= WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
      break;
  }
  const bool framed = design.kind == ControlKind::kEdit || design.kind == ControlKind::kGrid ||
                      design.kind == ControlKind::kMemo;
  if (framed && design.flat) style |= WS_BORDER;
  if (framed && !design.flat) ex_style |= WS_EX_CLIENTEDGE;
  HWND control = CreateWindowExW(ex_style, window_class, Widen(design.text).c_str(), style, Scale(design.left),
                                 Scale(design.top), Scale(design.width), Scale(design.height), page,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index)), nullptr,
                                 nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(design.font)), FALSE);
  controls_[index] = control;
  if (design.kind == ControlKind::kLabel) FitLabel(control, FontFor(design.font), design.centred, Scale(kPageWidth));

  switch (design.kind) {
    case ControlKind::kEdit:
      edits_.emplace(design.name, std::make_unique<EditControl>(control));
      break;
    case ControlKind::kMemo:
      // Shown as designed, idle since lines wrap.
      ShowScrollBar(control, SB_HORZ, TRUE);
      EnableScrollBar(control, SB_HORZ, ESB_DISABLE_BOTH);
      memo_ = std::make_unique<MemoControl>(control);
      break;
    case ControlKind::kSpeedButton:
      SetWindowSubclass(control, &SpeedButtonProc, 0, 0);
      break;
    case ControlKind::kGrid: {
      // Columns keep their order: no header drag and drop, which some list views offer anyway.
      SendMessageW(control, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
      const auto header = reinterpret_cast<HWND>(SendMessageW(control, LVM_GETHEADER, 0, 0));
      SetWindowLongPtrW(header, GWL_STYLE, GetWindowLongPtrW(header, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_DRAGDROP));
      for (std::size_t c = 0; c < layout_.grid_columns.size(); ++c) {
        std::wstring title = Widen(layout_.grid_columns[c].title);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = Scale(layout_.grid_columns[c].width);
        column.pszText = title.data();
        column.iSubItem = static_cast<int>(c);
        SendMessageW(control, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
      }
      for (std::size_t r = 0; r < layout_.grid_rows.size(); ++r) {
        std::wstring name = Widen(layout_.grid_rows[r].name);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(r);
        item.lParam = static_cast<LPARAM>(r + 1);  // the row's number
        item.pszText = name.data();
        SendMessageW(control, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      }
      SetRowHeight(control, Scale(layout_.grid_row_height));
      FitNameColumn(control);
      grid_ = std::make_unique<GridControl>(control, layout_);
      break;
    }
    default:
      break;
  }
}

void FormWindow::LayOutClientArea() {
  if (!status_bar_) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int bar_height = Scale(layout_.status_bar_height);
  const int page_height = std::max(0, static_cast<int>(client.bottom) - bar_height);
  MoveWindow(status_bar_, 0, page_height, client.right, bar_height, TRUE);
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
    if (controls_[i] && GetParent(controls_[i]) == page && (kind == ControlKind::kGrid || kind == ControlKind::kMemo)) {
      MoveWindow(controls_[i], 0, 0, area.right, area.bottom, TRUE);
    }
  }
}

void FormWindow::ShowFirstTime() {
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
}

HWND FormWindow::ControlHandle(std::string_view name) const {
  for (std::size_t i = 0; i < layout_.controls.size(); ++i) {
    if (name == layout_.controls[i].name) return controls_[i];
  }
  return nullptr;
}

UINT FormWindow::MenuCommandId(std::string_view name) const {
  for (std::size_t i = 0; i < layout_.menu.size(); ++i) {
    if (name == layout_.menu[i].name) return kFirstMenuId + static_cast<UINT>(i);
  }
  return 0;
}

TextField& FormWindow::Field(std::string_view name) {
  auto it = edits_.find(name);
  if (it == edits_.end()) throw std::out_of_range("no text field named " + std::string(name));
  return *it->second;
}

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
  GetWindowRect(hwnd_, &r);
  return {r.left, r.top, r.right, r.bottom};
}

void FormWindow::MoveTo(int left, int top) {
  SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect FormWindow::WorkArea() const {
  RECT r{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return {r.left, r.top, r.right, r.bottom};
}

void FormWindow::Repaint() { RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN); }

void FormWindow::OnCommand(WPARAM wparam, LPARAM lparam) {
  const UINT id = LOWORD(wparam);
  if (!events_.command) return;
  if (lparam == 0 && HIWORD(wparam) == 0 && id >= kFirstMenuId && id < kFirstMenuId + layout_.menu.size()) {
    events_.command(layout_.menu[id - kFirstMenuId].name);
  } else if (lparam != 0 && HIWORD(wparam) == BN_CLICKED && id >= kFirstControlId &&
             id < kFirstControlId + layout_.controls.size() && IsButton(layout_.controls[id - kFirstControlId].kind)) {
    events_.command(layout_.controls[id - kFirstControlId].name);
  }
}

LRESULT CALLBACK FormWindow::MainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self ? self->HandleMain(message, wparam, lparam) : DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT FormWindow::HandleMain(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == SingleInstance::ShowRequestMessage()) {
    if (events_.show_request) events_.show_request();
    return 0;
  }
  switch (message) {
    case WM_COMMAND:
      OnCommand(wparam, lparam);
      return 0;
    case WM_TIMER:
      if (wparam == kTimerId && events_.command) events_.command("Timer1");
      return 0;
    case WM_SIZE:
      LayOutClientArea();
      return 0;
    case WM_CLOSE:
      if (!events_.close_query || events_.close_query()) DestroyWindow(hwnd_);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;  // never hold up a log-off or shut-down
    case WM_ENDSESSION:
      if (wparam) DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd_, kTimerId);
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      hwnd_ = nullptr;
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

// "Копировать" under the cursor, or under the selected row when the menu key asked for it.
void FormWindow::ShowGridMenu(LPARAM at_screen) {
  constexpr UINT kCopyId = 1;
  POINT at{GET_X_LPARAM(at_screen), GET_Y_LPARAM(at_screen)};
  if (at.x == -1 && at.y == -1) {
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    const auto selected = SendMessageW(grid_->Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    if (selected >= 0) SendMessageW(grid_->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&row));
    at = {row.left, row.bottom};
    ClientToScreen(grid_->Handle(), &at);
  }
  UniqueMenu menu(CreatePopupMenu());
  if (!menu) return;
  AppendMenuW(menu.get(), MF_STRING, kCopyId, kCopyItemText);
  if (TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd_, nullptr) == kCopyId) {
    grid_->CopySelectedRows();
  }
}

LRESULT CALLBACK FormWindow::PageProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self ? self->HandlePage(hwnd, message, wparam, lparam) : DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT FormWindow::HandlePage(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(wparam, lparam);
      return 0;
    case WM_CLOSE:
      // A multi-line box sends this to its parent on Esc; a page lives as long as the window.
      return 0;
    case WM_CONTEXTMENU:
      if (grid_ && reinterpret_cast<HWND>(wparam) == grid_->Handle()) {
        ShowGridMenu(lparam);
        return 0;
      }
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (grid_ && header->hwndFrom == grid_->Handle() && header->code == LVN_KEYDOWN &&
          reinterpret_cast<const NMLVKEYDOWN*>(lparam)->wVKey == 'C' && GetKeyState(VK_CONTROL) < 0) {
        grid_->CopySelectedRows();
        return 0;
      }
      if (grid_ && header->hwndFrom == grid_->Handle() && header->code == LVN_BEGINDRAG) {
        dragged_row_ = reinterpret_cast<const NMLISTVIEW*>(lparam)->iItem;
        SetCapture(page);
        SetCursor(LoadCursorW(nullptr, IDC_SIZENS));  // kept while the page holds the mouse
        return 0;
      }
      break;
    }
    case WM_LBUTTONUP:
      if (dragged_row_ >= 0 && grid_) {
        POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        MapWindowPoints(page, grid_->Handle(), &at, 1);
        const int from = std::exchange(dragged_row_, -1);
        ReleaseCapture();
        grid_->MoveRow(from, grid_->PositionAt(at));
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      dragged_row_ = -1;
      break;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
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
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
  }
  return DefWindowProcW(page, message, wparam, lparam);
}

}  // namespace vel::win32
