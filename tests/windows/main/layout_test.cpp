// The created window against its layout table at the screen density the prefix is set to
// (VEL_EXPECTED_DPI, 96 when unset): every place, size, text, font and colour scaled by dpi/96.
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "main/layout.h"
#include "platform/win32/form_window.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

// Reads VEL_EXPECTED_DPI; when it is unset or empty, 96 is used. atoi gives 0 for text that is not
// a number.
int ExpectedDpi() {
  const char* dpi = std::getenv("VEL_EXPECTED_DPI");
  return dpi && *dpi ? std::atoi(dpi) : 96;
}

// Scales a 96-dpi figure with MulDiv rounding. For example, at 144 dpi S(13) is 13 * 144 / 96 =
// 19.5, which rounds to 20.
int S(int pixels) { return MulDiv(pixels, ExpectedDpi(), 96); }

std::wstring TextOf(HWND hwnd) {
  // The extra character leaves room for the terminator. The string is then cut to the count
  // actually copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A child's rectangle in its parent's client coordinates.
RECT PlaceOf(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // MapWindowPoints treats the RECT as two POINTs and converts them from screen coordinates to the
  // parent's client coordinates.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void ExpectPlace(HWND child, int left, int top, int width, int height) {
  const RECT r = PlaceOf(child);
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right - r.left, width);
  EXPECT_EQ(r.bottom - r.top, height);
}

// The face the system really draws with, not the one asked for: a missing Tahoma shows here.
struct DrawnFont {
  std::wstring face;
  LOGFONTW asked{};
  TEXTMETRICW metrics{};
};

// GetObjectW gives the LOGFONT that was asked for. Selecting the font into a DC and calling
// GetTextFaceW gives the face GDI actually picked after substitution.
DrawnFont FontOf(HWND control) {
  DrawnFont drawn;
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  GetObjectW(font, sizeof(drawn.asked), &drawn.asked);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  GetTextMetricsW(dc, &drawn.metrics);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  drawn.face = face;
  return drawn;
}

// The height a text needs when wrapped at `width` in the control's font.
int WrappedHeight(HWND control, const std::wstring& text, int width) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT box{0, 0, width, 0};
  // With DT_CALCRECT and a fixed width, only the bottom grows, to the height of the word-wrapped
  // text. DT_NOPREFIX keeps '&' literal, as a label would show it.
  DrawTextW(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return box.bottom;
}

// A label keeps its designed place where its text fits it. Where the drawn face needs more room,
// a one-line label grows in width only (about its centre when centred), a wrapped one downwards
// only; either way the whole text shows.
void ExpectLabelPlace(HWND label, const ControlSpec& design) {
  const RECT r = PlaceOf(label);
  const int width = r.right - r.left, height = r.bottom - r.top;
  const std::wstring text = TextOf(label);
  // Whatever the place, the whole text must fit in the label's actual box.
  EXPECT_LE(WrappedHeight(label, text, width), height) << "text cut";
  EXPECT_EQ(r.top, S(design.top));
  // Case 1: the text fits the designed box at this density, so the place must be exact.
  if (WrappedHeight(label, text, S(design.width)) <= S(design.height)) {
    EXPECT_EQ(r.left, S(design.left));
    EXPECT_EQ(width, S(design.width));
    EXPECT_EQ(height, S(design.height));
  } else if (height != S(design.height)) {
    EXPECT_EQ(r.left, S(design.left));
    EXPECT_EQ(width, S(design.width));
  } else if (design.centred) {
    EXPECT_NEAR(r.left + width / 2.0, S(design.left) + S(design.width) / 2.0, 1.0);
  } else {
    EXPECT_EQ(r.left, S(design.left));
  }
}

// The client origin minus the outer left edge gives the left border's width: 2 for the sunken
// client edge, at most 1 for a flat line.
int LeftFrameWidth(HWND control) {
  RECT outer{};
  GetWindowRect(control, &outer);
  POINT origin{0, 0};
  ClientToScreen(control, &origin);
  return origin.x - outer.left;
}

// Asks the parent's WM_CTLCOLORSTATIC handler which text colour it sets, on a throwaway DC preset
// to RGB(1, 2, 3). If the handler leaves the colour alone, that preset value shows up instead.
COLORREF TextColourOf(HWND label) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetTextColor(dc, RGB(1, 2, 3));
  SendMessageW(GetParent(label), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
  const COLORREF colour = GetTextColor(dc);
  DeleteDC(dc);
  return colour;
}

// Commands are recorded and every close is refused. The window is shown because visibility and hit
// tests below depend on it, and it is hidden again after each test.
class LayoutTest : public ::testing::Test {
 protected:
  LayoutTest() {
    window.SetEvents({[this](std::string_view c) { commands.emplace_back(c); }, [] { return false; }});
    ShowWindow(window.Handle(), SW_SHOW);
  }
  ~LayoutTest() override { ShowWindow(window.Handle(), SW_HIDE); }

  // Uses EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
  // void.
  HWND Control(const char* name) const {
    HWND control = window.ControlHandle(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  RECT Client() const {
    RECT client{};
    GetClientRect(window.Handle(), &client);
    return client;
  }

  // Declared before `window` so it is initialised first; the window is built from it.
  const FormLayout& layout = MainFormLayout();
  FormWindow window{layout};
  std::vector<std::string> commands;
};

// Every other figure scales by ExpectedDpi, so a mismatched screen would fail everything. This
// test names that cause directly.
TEST_F(LayoutTest, ScreenIsAtTheDensityThePrefixIsSetTo) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), ExpectedDpi());
  ReleaseDC(nullptr, screen);
}

TEST_F(LayoutTest, EveryControlHasItsPlaceTextFontAndColour) {
  for (const ControlSpec& design : layout.controls) {
    SCOPED_TRACE(design.name);
    HWND control = Control(design.name);
    ASSERT_NE(control, nullptr);
    window.Pages().ShowPage(design.page);
    // The grid and the memo fill their whole page, whatever their designed box says.
    if (design.kind == ControlKind::kGrid || design.kind == ControlKind::kMemo) {
      RECT page{};
      GetClientRect(GetParent(control), &page);
      ExpectPlace(control, 0, 0, page.right, page.bottom);
    } else if (design.kind == ControlKind::kLabel) {
      ExpectLabelPlace(control, design);
      EXPECT_EQ(TextOf(control), Widen(design.text));
    } else {
      ExpectPlace(control, S(design.left), S(design.top), S(design.width), S(design.height));
      EXPECT_EQ(TextOf(control), Widen(design.text));
    }

    const DrawnFont font = FontOf(control);
    // Bold10 means 10 points, Small7 means 7 and anything else 8. At 96 dpi an 8-point font asks
    // for a height of -MulDiv(8, 96, 72) = -11.
    const int points = design.font == FontLook::kBold10 ? 10 : design.font == FontLook::kSmall7 ? 7 : 8;
    EXPECT_EQ(font.face, L"Tahoma");
    EXPECT_EQ(font.asked.lfHeight, -MulDiv(points, ExpectedDpi(), 72));
    // The cell height minus the internal leading is the character height, so the drawn font must
    // match the size that was asked for.
    EXPECT_EQ(font.metrics.tmHeight - font.metrics.tmInternalLeading, MulDiv(points, ExpectedDpi(), 72));
    EXPECT_EQ(font.metrics.tmWeight >= FW_BOLD, design.font == FontLook::kBold10);

    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    const LONG_PTR ex_style = GetWindowLongPtrW(control, GWL_EXSTYLE);
    if (design.kind == ControlKind::kLabel) {
      const COLORREF expected = design.color == ColorLook::kGrey    ? GetSysColor(COLOR_GRAYTEXT)
                                : design.color == ColorLook::kBlack ? RGB(0, 0, 0)
                                                                    : GetSysColor(COLOR_WINDOWTEXT);
      EXPECT_EQ(TextColourOf(control), expected);
      EXPECT_EQ(style & SS_TYPEMASK, design.centred ? SS_CENTER : SS_LEFT);  // both wrap
    }
    if (design.kind == ControlKind::kEdit || design.kind == ControlKind::kGrid || design.kind == ControlKind::kMemo) {
      // A thin line (an edit box draws it inside) or the sunken edge.
      EXPECT_EQ((ex_style & WS_EX_CLIENTEDGE) != 0, !design.flat);
      if (design.flat) {
        EXPECT_LE(LeftFrameWidth(control), 1);
      } else {
        EXPECT_EQ(LeftFrameWidth(control), 2);
      }
      if (design.kind == ControlKind::kGrid) {
        // The grid also carries WS_BORDER.
        EXPECT_NE(style & WS_BORDER, 0);
      }
    }
  }
}

TEST_F(LayoutTest, FrameStatusBarAndProgressBarSitWhereDesigned) {
  RECT outer{};
  GetWindowRect(window.Handle(), &outer);
  EXPECT_EQ(outer.right - outer.left, S(layout.width));
  EXPECT_EQ(outer.bottom - outer.top, S(layout.height));
  const LONG_PTR style = GetWindowLongPtrW(window.Handle(), GWL_STYLE);
  EXPECT_NE(style & WS_THICKFRAME, 0);
  EXPECT_NE(style & WS_SYSMENU, 0);
  // The frame can be resized and has a system menu, but it has neither minimise nor maximise box.
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_NE(GetMenu(window.Handle()), nullptr);

  const RECT client = Client();
  HWND bar = window.StatusBarHandle();
  EXPECT_NE(GetWindowLongPtrW(bar, GWL_STYLE) & SBARS_SIZEGRIP, 0);
  ExpectPlace(bar, 0, client.bottom - S(layout.status_bar_height), client.right, S(layout.status_bar_height));
  for (int page = 0; page < layout.page_count; ++page) {
    SCOPED_TRACE(page);
    ExpectPlace(window.PageHandle(page), 0, 0, client.right, client.bottom - S(layout.status_bar_height));
  }

  int edges[8] = {};
  // The array has room for 8 parts, so an unexpected extra part shows up as a count mismatch. The
  // edges are cumulative right edges, at 96 dpi 90, 210, 260 and 290.
  ASSERT_EQ(SendMessageW(bar, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)), 4);
  int right = 0;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    right += S(layout.status_panels[static_cast<std::size_t>(i)].width);
    EXPECT_EQ(edges[i], right);
  }
  // "Статус сервера" fits its panel in the drawn font.
  HDC dc = GetDC(bar);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0)));
  SIZE text{};
  const std::wstring title = Widen(layout.status_panels[0].text);
  GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &text);
  SelectObject(dc, old);
  ReleaseDC(bar, dc);
  RECT panel{};
  SendMessageW(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&panel));
  // The title must fit inside the first panel once both edges are subtracted.
  EXPECT_LT(text.cx, panel.right - panel.left - 2 * GetSystemMetrics(SM_CXEDGE));

  HWND progress = window.ProgressBarHandle();
  const auto& p = layout.progress_bar;
  ExpectPlace(progress, S(p.left), S(p.top), S(p.width), S(p.height));
  // The progress bar starts hidden.
  EXPECT_FALSE(IsWindowVisible(progress));
  window.Progress().SetVisible(true);
  EXPECT_TRUE(IsWindowVisible(progress));
  // Over the page, not behind it.
  const POINT middle{S(p.left + p.width / 2), S(p.top + p.height / 2)};
  // CWP_SKIPINVISIBLE returns the bar only if it is shown and lies above the page in z-order at
  // its own centre.
  EXPECT_EQ(ChildWindowFromPointEx(window.Handle(), middle, CWP_SKIPINVISIBLE), progress);
}

TEST(LayoutPlacement, CentredOnTheDesktopNotOnItsWorkArea) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT smaller = work;
  // Also cuts 200 pixels from the right, so the work area's centre moves in both directions.
  smaller.top += 120;  // a taskbar at the top pushes the work area's centre down
  smaller.right -= 200;
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &smaller, 0));
  RECT seen{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &seen, 0);
  // If the system keeps the old work area, the test stops here instead of checking placement
  // against an unchanged screen.
  ASSERT_EQ(seen.top, smaller.top) << "the work area could not be narrowed";

  RECT outer{};
  {
    FormWindow window{MainFormLayout()};
    window.ShowFirstTime();
    GetWindowRect(window.Handle(), &outer);
  }
  SystemParametersInfoW(SPI_SETWORKAREA, 0, &work, 0);
  // The window must be centred on the full screen using the designed outer size of 470 by 411.
  // Integer division rounds down.
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - S(470)) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - S(411)) / 2);
}

TEST_F(LayoutTest, GridHasTheDesignedColumnsRowsAndNoReordering) {
  HWND grid = Control("val");
  // The names' column is never narrower than designed nor than its names; the two keep their
  // designed sum.
  const auto names = static_cast<int>(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 0, 0));
  // The names column may widen for long names. Whatever it gains, the values column gives up, so
  // the total stays fixed.
  EXPECT_GE(names, S(160));
  EXPECT_EQ(names + SendMessageW(grid, LVM_GETCOLUMNWIDTH, 1, 0), S(160) + S(282));
  for (const GridRowSpec& row : layout.grid_rows) {
    SCOPED_TRACE(row.name);
    const std::wstring name = Widen(row.name);
    const auto text =
        static_cast<int>(SendMessageW(grid, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(name.c_str())));
    EXPECT_LT(text, names);
    // The row index comes from the position in grid_rows plus one, because row 0 is the title row.
    EXPECT_EQ(window.Grid().Cell(0, static_cast<int>(&row - layout.grid_rows.data()) + 1), row.name);
  }
  RECT row{};
  row.left = LVIR_BOUNDS;
  SendMessageW(grid, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  EXPECT_EQ(row.bottom - row.top, S(layout.grid_row_height));
  const LRESULT extended = SendMessageW(grid, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  // Columns cannot be dragged into a new order, gridlines are on, and cells cannot be edited in
  // place.
  EXPECT_EQ(extended & LVS_EX_HEADERDRAGDROP, 0);
  EXPECT_NE(extended & LVS_EX_GRIDLINES, 0);
  EXPECT_EQ(GetWindowLongPtrW(grid, GWL_STYLE) & LVS_EDITLABELS, 0);
  const auto header = reinterpret_cast<HWND>(SendMessageW(grid, LVM_GETHEADER, 0, 0));
  // The header offers neither drag-and-drop nor a lock on column sizing.
  EXPECT_EQ(GetWindowLongPtrW(header, GWL_STYLE) & (HDS_DRAGDROP | HDS_NOSIZING), 0);
  EXPECT_EQ(FontOf(header).face, L"Tahoma");
}

TEST_F(LayoutTest, ResizingCarriesPagesGridAndLogAlongAndLeavesTheProgressBar) {
  const struct {
    const char* name;
    int grow_x, grow_y;
  } rows[] = {{"larger", 200, 150}, {"smaller", -100, -80}, {"back", 0, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetWindowPos(window.Handle(), nullptr, 0, 0, S(layout.width + row.grow_x), S(layout.height + row.grow_y),
                 SWP_NOMOVE | SWP_NOZORDER);
    const RECT client = Client();
    const int page_height = client.bottom - S(layout.status_bar_height);
    ExpectPlace(window.StatusBarHandle(), 0, page_height, client.right, S(layout.status_bar_height));
    // The pages, grid, memo and status bar follow the new client size. The progress bar and
    // SpeedButton1 keep their designed places.
    ExpectPlace(window.PageHandle(page::kStatus), 0, 0, client.right, page_height);
    ExpectPlace(window.PageHandle(page::kLog), 0, 0, client.right, page_height);
    ExpectPlace(Control("val"), 0, 0, client.right, page_height);
    ExpectPlace(Control("Memo1"), 0, 0, client.right, page_height);
    const auto& p = layout.progress_bar;
    ExpectPlace(window.ProgressBarHandle(), S(p.left), S(p.top), S(p.width), S(p.height));
    ExpectPlace(Control("SpeedButton1"), S(245), S(237), S(73), S(22));
  }
}

// The designed geometry written out once more, apart from the table the window is built from,
// so that a slip in that table (a button moved, a row height changed) shows. Pixels at 96 dpi;
// at any other density each figure is scaled by dpi/96.
struct DesignedPlace {
  const char* name;
  int left, top, width, height;
};

constexpr DesignedPlace kDesignedPlaces[] = {
    {"Label4", 76, 42, 158, 16},        {"Label1", 128, 74, 65, 13},        {"Edit1", 104, 96, 121, 21},
    {"Label2", 145, 121, 37, 13},       {"Edit2", 104, 139, 121, 21},       {"BitBtn1", 105, 168, 120, 25},
    {"Label9", 32, 208, 277, 13},       {"BitBtn2", 256, 248, 75, 23},

    {"Label3", 0, 2, 208, 16},          {"Edit12", 50, 28, 111, 19},        {"SpeedButton3", 192, 30, 108, 22},
    {"Label42", 0, 32, 41, 13},         {"Edit13", 50, 52, 111, 19},        {"Label43", 0, 56, 25, 13},
    {"Edit14", 50, 76, 111, 19},        {"Label44", 0, 80, 22, 13},         {"Edit15", 50, 100, 51, 19},
    {"Label45", 0, 106, 20, 13},        {"Label12", 0, 139, 196, 16},       {"SpeedButton5", 215, 163, 105, 21},
    {"Edit3", 107, 165, 102, 19},       {"Label13", 9, 169, 86, 13},        {"SpeedButton7", 158, 190, 161, 22},
    {"SpeedButton4", 8, 237, 149, 22},  {"SpeedButton2", 165, 237, 73, 22}, {"SpeedButton1", 245, 237, 73, 22},
    {"Label10", 23, 261, 277, 13},

    {"Label5", 58, 24, 228, 16},        {"Label6", 55, 40, 226, 13},        {"BitBtn9", 109, 60, 124, 25},
    {"Label7", 33, 109, 278, 16},       {"BitBtn7", 273, 138, 47, 19},      {"Edit10", 88, 139, 177, 17},
    {"Label38", 11, 141, 67, 13},       {"Label8", 11, 163, 316, 44},       {"Label11", 32, 224, 277, 13},
    {"SpeedButton6", 260, 250, 65, 22},
};

// Linear search by name; it returns nullptr when the table has no such control.
const ControlSpec* TableEntry(const FormLayout& layout, const char* name) {
  for (const ControlSpec& design : layout.controls) {
    if (std::string_view(design.name) == name) return &design;
  }
  return nullptr;
}

TEST_F(LayoutTest, EveryControlSitsAtItsDesignedPlace) {
  int placed = 0;
  for (const DesignedPlace& place : kDesignedPlaces) {
    SCOPED_TRACE(place.name);
    const ControlSpec* entry = TableEntry(layout, place.name);
    ASSERT_NE(entry, nullptr);
    window.Pages().ShowPage(entry->page);
    HWND control = Control(place.name);
    ASSERT_NE(control, nullptr);
    if (entry->kind == ControlKind::kLabel) {
      ControlSpec designed = *entry;  // the look from the table, the place from here
      designed.left = place.left;
      designed.top = place.top;
      designed.width = place.width;
      designed.height = place.height;
      ExpectLabelPlace(control, designed);
    } else {
      ExpectPlace(control, S(place.left), S(place.top), S(place.width), S(place.height));
    }
    ++placed;
  }
  // Every control of the pages with designed places is stated here; the grid and the log fill theirs.
  EXPECT_EQ(placed + 2, static_cast<int>(layout.controls.size()));
}

TEST_F(LayoutTest, FrameBarsGridAndPanelsHaveTheirDesignedSizes) {
  RECT outer{};
  GetWindowRect(window.Handle(), &outer);
  EXPECT_EQ(outer.right - outer.left, S(470));
  EXPECT_EQ(outer.bottom - outer.top, S(411));
  const RECT client = Client();
  ExpectPlace(window.StatusBarHandle(), 0, client.bottom - S(19), client.right, S(19));
  ExpectPlace(window.PageHandle(page::kStatus), 0, 0, client.right, client.bottom - S(19));
  ExpectPlace(window.ProgressBarHandle(), S(224), S(9), S(97), S(12));

  // SB_GETPARTS fills at most the four entries it is given and returns the real number of parts.
  int edges[4] = {};
  ASSERT_EQ(SendMessageW(window.StatusBarHandle(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 4);
  EXPECT_EQ(edges[0], S(90));
  EXPECT_EQ(edges[1], S(90) + S(120));
  EXPECT_EQ(edges[2], S(90) + S(120) + S(50));
  EXPECT_EQ(edges[3], S(90) + S(120) + S(50) + S(30));

  HWND grid = Control("val");
  RECT row{};
  row.left = LVIR_BOUNDS;
  SendMessageW(grid, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  EXPECT_EQ(row.bottom - row.top, S(16));
  const auto names = static_cast<int>(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 0, 0));
  const auto values = static_cast<int>(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 1, 0));
  EXPECT_GE(names, S(160));
  EXPECT_EQ(names + values, S(160) + S(282));
  // Checks the fixed figures directly: the row height, the two column widths and the 18 rows.
  EXPECT_EQ(window.Grid().RowCount(), 18);  // the title row, sixteen named rows, one empty
}

// Focus moves as the program's loop moves it: Tab through IsDialogMessage.
HWND TabFrom(HWND main_window, HWND from) {
  SetFocus(from);
  // The message is addressed to the focused control, as the loop would see it. IsDialogMessageW
  // handles Tab by moving the focus.
  MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
  IsDialogMessageW(main_window, &tab);
  return GetFocus();
}

TEST_F(LayoutTest, TabWalksEachPagesFieldsInOrderAndSkipsSpeedButtons) {
  SetForegroundWindow(window.Handle());
  const struct {
    int page;
    std::vector<const char*> order;
  } rows[] = {
      {page::kAuthorization, {"Edit1", "Edit2", "BitBtn1", "BitBtn2"}},
      {page::kProxyVpn, {"Edit12", "Edit13", "Edit14", "Edit15", "Edit3"}},
      {page::kDatabase, {"Edit10", "BitBtn7", "BitBtn9"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.page);
    window.Pages().ShowPage(row.page);
    for (std::size_t i = 0; i < row.order.size(); ++i) {
      // Tab from the last field must wrap round to the first one.
      const char* next = row.order[(i + 1) % row.order.size()];
      SCOPED_TRACE(row.order[i]);
      EXPECT_EQ(TabFrom(window.Handle(), Control(row.order[i])), Control(next)) << "expected " << next;
    }
  }
}

TEST_F(LayoutTest, ClickedSpeedButtonRunsItsCommandAndLeavesTheFocusInTheField) {
  SetForegroundWindow(window.Handle());
  window.Pages().ShowPage(page::kProxyVpn);
  // Each speed button must run its own command while the focus stays in Edit13.
  for (const char* button : {"SpeedButton3", "SpeedButton5", "SpeedButton4", "SpeedButton1"}) {
    SCOPED_TRACE(button);
    SetFocus(Control("Edit13"));
    ASSERT_EQ(GetFocus(), Control("Edit13"));
    commands.clear();
    SendMessageW(Control(button), BM_CLICK, 0, 0);
    EXPECT_EQ(commands, std::vector<std::string>{button});
    EXPECT_EQ(GetFocus(), Control("Edit13"));
  }
  SetFocus(Control("Edit1"));
  SendMessageW(Control("BitBtn1"), BM_CLICK, 0, 0);
  EXPECT_EQ(GetFocus(), Control("BitBtn1"));  // an ordinary button does take it
}

POINT RowCentre(HWND grid, int position) {
  RECT row{};
  row.left = LVIR_LABEL;
  SendMessageW(grid, LVM_GETITEMRECT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&row));
  // A point 10 pixels into the row's label and halfway down it.
  return {row.left + 10, (row.top + row.bottom) / 2};
}

std::wstring ShownText(HWND grid, int position, int column) {
  // The buffer is big enough for the 5000-character value used below.
  std::vector<wchar_t> buffer(8192);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer.data();
  item.cchTextMax = static_cast<int>(buffer.size());
  SendMessageW(grid, LVM_GETITEMTEXTW, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&item));
  return buffer.data();
}

// Every cell as the grid answers it (by row number) against what the control holds at the
// row's present position: the grid answers from its own copy.
void ExpectCellsAsTheControlHoldsThem(HWND grid, const ValueGrid& cells) {
  // Each item's lParam holds its row number, so every cell can be read by row number and compared
  // with what the control shows at that item's position.
  const auto count = static_cast<int>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0));
  for (int position = 0; position < count; ++position) {
    LVITEMW number{};
    number.mask = LVIF_PARAM;
    number.iItem = position;
    SendMessageW(grid, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&number));
    for (int column = 0; column < 2; ++column) {
      EXPECT_EQ(cells.Cell(column, static_cast<int>(number.lParam)), win32::Narrow(ShownText(grid, position, column)))
          << "row " << number.lParam << " at " << position << ", column " << column;
    }
  }
}

// Presses on the row at `from`, moves past the drag threshold and lets go over the row at `to`,
// the way the mouse's messages arrive.
void DragRow(HWND grid, int from, int to) {
  const POINT start = RowCentre(grid, from), end = RowCentre(grid, to);
  SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
  // Moving past twice SM_CYDRAG starts the drag. From then on the mouse is captured, and later
  // messages go to the capturing window in its own coordinates.
  SendMessageW(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x, start.y + 2 * GetSystemMetrics(SM_CYDRAG) + 4));
  HWND capture = GetCapture();
  ASSERT_NE(capture, nullptr) << "the drag did not start";
  POINT at = end;
  // Converts the target point from grid coordinates to the capturing window's coordinates.
  MapWindowPoints(grid, capture, &at, 1);
  SendMessageW(capture, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageW(capture, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

TEST_F(LayoutTest, DraggedRowKeepsItsNameAndItsValue) {
  window.Pages().ShowPage(page::kStatus);
  HWND grid = Control("val");
  ValueGrid& cells = window.Grid();
  cells.SetCell(1, 1, "A-101");  // row 1 "Код клиента"
  cells.SetCell(1, 5, "12:30");  // row 5 "Выдача последнего номерка"

  // Moving position 0 to 4 shifts positions 1 to 4 up by one. The row at 4 (row 5) lands at 3, and
  // row 2, "Путь к регистратуре", reaches position 0.
  DragRow(grid, 0, 4);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(ShownText(grid, 4, 0), L"Код клиента");
  EXPECT_EQ(ShownText(grid, 4, 1), L"A-101");
  EXPECT_EQ(ShownText(grid, 0, 0), L"Путь к регистратуре");
  EXPECT_EQ(ShownText(grid, 3, 1), L"12:30");  // the row that moved up one

  // Later writes by row number land beside the row's own name wherever it now is.
  cells.SetCell(1, 1, "B-202");
  EXPECT_EQ(ShownText(grid, 4, 1), L"B-202");
  EXPECT_EQ(ShownText(grid, 0, 1), L"");
  EXPECT_EQ(cells.Cell(0, 1), "Код клиента");
  EXPECT_EQ(cells.Cell(1, 1), "B-202");
  EXPECT_EQ(cells.RowCount(), 18);

  // Position 16 holds the empty row 17. Moving it to the top leaves the row numbers unchanged.
  DragRow(grid, 16, 0);  // the empty last row to the top
  EXPECT_EQ(ShownText(grid, 0, 0), L"");
  EXPECT_EQ(cells.Cell(0, 17), "");
  EXPECT_EQ(cells.Cell(0, 16), "Остановка службы");

  const std::string long_error(5000, 'E');  // longer than any fixed buffer a read might use
  cells.SetCell(1, 11, long_error);
  // After the drag, the long value must come back whole and every cell must still match its row.
  DragRow(grid, 10, 2);
  EXPECT_EQ(cells.Cell(1, 11), long_error);
  ExpectCellsAsTheControlHoldsThem(grid, cells);
}

TEST_F(LayoutTest, LogBoxWrapsLongLinesShowsBothBarsAndTakesTyping) {
  window.Pages().ShowPage(page::kLog);
  HWND memo = Control("Memo1");
  std::string line;
  while (line.size() < 600) line += "запрос к базе регистратуры выполнен ";
  window.Memo().Clear();
  window.Memo().Append(line);
  EXPECT_GT(SendMessageW(memo, EM_GETLINECOUNT, 0, 0), 3);  // one line, wrapped
  EXPECT_EQ(window.Memo().Text(), line);                    // wrapping adds no characters

  SCROLLBARINFO bars[2] = {};
  for (auto& bar : bars) bar.cbSize = sizeof(bar);
  ASSERT_TRUE(GetScrollBarInfo(memo, OBJID_HSCROLL, &bars[0]));
  ASSERT_TRUE(GetScrollBarInfo(memo, OBJID_VSCROLL, &bars[1]));
  // Both scroll bars must be present, not marked invisible.
  for (const auto& bar : bars) EXPECT_EQ(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE, 0u);

  EXPECT_EQ(GetWindowLongPtrW(memo, GWL_STYLE) & ES_READONLY, 0);
  window.Memo().Clear();
  // Characters typed through WM_CHAR must appear in the text, which shows the log box is not
  // read-only.
  for (wchar_t typed : std::wstring(L"ок")) SendMessageW(memo, WM_CHAR, typed, 0);
  EXPECT_EQ(window.Memo().Text(), "ок");
}

}  // namespace
}  // namespace vel::win32
