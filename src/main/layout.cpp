/*
 * Describes the main window as static tables: controls per page in tab order, the nested menu,
 * status bar panels, and the status grid's columns and rows with the settings value each row
 * shows. MainFormLayout bundles them once into a FormLayout. That layout uses these tables, plus a
 * menu copy whose single caption-less item gets the portal caption. TrayMenuLayout gives the
 * icon's separate three-item menu, and MenuCaption looks captions up in the main menu only.
 */
#include "main/layout.h"

#include <array>
#include <string_view>

#include "main/pages/portal_links.h"
#include "settings/value_names.h"

namespace vel {
namespace {

using K = ControlKind;
using F = FontLook;
using C = ColorLook;
// This is the value of the last ControlSpec field for the status grid, the edits on the proxy/VPN
// and database pages, and the log memo. Every other control leaves that field to its default.
constexpr bool kFlat = true;

// Shared by Label9, Label10 and Label11 on the authorization, proxy/VPN and database pages, so the
// three stay worded alike.
constexpr const char* kRestartNote = "После изменения, необходимо перезапустить службу!";
// Adjacent literals join into one text, and "\\" yields a single backslash in the example path.
// Label8 carries it with F::kSmall7 and C::kGrey.
constexpr const char* kDatabaseHint =
    "Путь указываем к директории регистратуры. Пример C:\\Polik2013 Нажмите \"Тест\"- должно отобразиться "
    "число врачей в больнице. База данных должна находиться на этом компьютере По сети работать будет очень "
    "медленно";

// Order within a page is the tab order.
// One control a line, as the designer lists them.
// clang-format off
constexpr std::array kControls = {
    ControlSpec{"val", K::kGrid, page::kStatus, 0, 0, 446, 323, "", F::kNormal, C::kWindowText, false, kFlat},

    ControlSpec{"Label4", K::kLabel, page::kAuthorization, 76, 42, 158, 16, "Настройка авторизации", F::kBold10, C::kBlack},
    ControlSpec{"Label1", K::kLabel, page::kAuthorization, 128, 74, 65, 13, "Код клиента"},
    ControlSpec{component::kEdit1, K::kEdit, page::kAuthorization, 104, 96, 121, 21, ""},
    ControlSpec{"Label2", K::kLabel, page::kAuthorization, 145, 121, 37, 13, "Пароль"},
    ControlSpec{component::kEdit2, K::kEdit, page::kAuthorization, 104, 139, 121, 21, ""},
    ControlSpec{component::kBitBtn1, K::kButton, page::kAuthorization, 105, 168, 120, 25, "Проверить"},
    ControlSpec{"Label9", K::kLabel, page::kAuthorization, 32, 208, 277, 13, kRestartNote},
    ControlSpec{component::kBitBtn2, K::kButton, page::kAuthorization, 256, 248, 75, 23, "закрыть"},

    ControlSpec{"Label3", K::kLabel, page::kProxyVpn, 0, 2, 208, 16, "Настройка Proxy подключения", F::kBold10, C::kBlack},
    ControlSpec{"Label42", K::kLabel, page::kProxyVpn, 0, 32, 41, 13, "IP proxy"},
    ControlSpec{component::kEdit12, K::kEdit, page::kProxyVpn, 50, 28, 111, 19, "", F::kNormal, C::kWindowText, false, kFlat},
    ControlSpec{component::kSpeedButton3, K::kSpeedButton, page::kProxyVpn, 192, 30, 108, 22, "Удалить Proxy"},
    ControlSpec{"Label43", K::kLabel, page::kProxyVpn, 0, 56, 25, 13, "Login"},
    ControlSpec{component::kEdit13, K::kEdit, page::kProxyVpn, 50, 52, 111, 19, "", F::kNormal, C::kWindowText, false, kFlat},
    ControlSpec{"Label44", K::kLabel, page::kProxyVpn, 0, 80, 22, 13, "Pass"},
    ControlSpec{component::kEdit14, K::kEdit, page::kProxyVpn, 50, 76, 111, 19, "", F::kNormal, C::kWindowText, false, kFlat},
    ControlSpec{"Label45", K::kLabel, page::kProxyVpn, 0, 106, 20, 13, "Port"},
    ControlSpec{component::kEdit15, K::kEdit, page::kProxyVpn, 50, 100, 51, 19, "", F::kNormal, C::kWindowText, false, kFlat},
    ControlSpec{"Label12", K::kLabel, page::kProxyVpn, 0, 139, 196, 16, "Настройка VPN подключения", F::kBold10, C::kBlack},
    ControlSpec{"Label13", K::kLabel, page::kProxyVpn, 9, 169, 86, 13, "IP координатора"},
    ControlSpec{component::kEdit3, K::kEdit, page::kProxyVpn, 107, 165, 102, 19, "", F::kNormal, C::kWindowText, false, kFlat},
    ControlSpec{component::kSpeedButton5, K::kSpeedButton, page::kProxyVpn, 215, 163, 105, 21, "Установить VPN"},
    ControlSpec{component::kSpeedButton7, K::kSpeedButton, page::kProxyVpn, 158, 190, 161, 22, "Удалить VPN подключение"},
    ControlSpec{component::kSpeedButton4, K::kSpeedButton, page::kProxyVpn, 8, 237, 149, 22, "Проверить подключение"},
    ControlSpec{component::kSpeedButton2, K::kSpeedButton, page::kProxyVpn, 165, 237, 73, 22, "Закрыть"},
    ControlSpec{component::kSpeedButton1, K::kSpeedButton, page::kProxyVpn, 245, 237, 73, 22, "Сохранить"},
    ControlSpec{"Label10", K::kLabel, page::kProxyVpn, 23, 261, 277, 13, kRestartNote},

    ControlSpec{"Label5", K::kLabel, page::kDatabase, 58, 24, 228, 16, "Установка драйвера ODBC FoxPRO", F::kBold10},
    ControlSpec{"Label6", K::kLabel, page::kDatabase, 55, 40, 226, 13, "Драйвер для работы с базой данных FoxPro", F::kNormal, C::kGrey, true},
    ControlSpec{"Label7", K::kLabel, page::kDatabase, 33, 109, 278, 16, "Путь к базе регистратуры / поликлиники", F::kBold10, C::kBlack},
    ControlSpec{"Label38", K::kLabel, page::kDatabase, 11, 141, 67, 13, "Путь к папке"},
    ControlSpec{component::kEdit10, K::kEdit, page::kDatabase, 88, 139, 177, 17, "", F::kNormal, C::kWindowText, false, kFlat},
    ControlSpec{component::kBitBtn7, K::kButton, page::kDatabase, 273, 138, 47, 19, "Тест"},
    ControlSpec{component::kBitBtn9, K::kButton, page::kDatabase, 109, 60, 124, 25, "Установить драйвер"},
    ControlSpec{"Label8", K::kLabel, page::kDatabase, 11, 163, 316, 44, kDatabaseHint, F::kSmall7, C::kGrey},
    ControlSpec{"Label11", K::kLabel, page::kDatabase, 32, 224, 277, 13, kRestartNote},
    ControlSpec{component::kSpeedButton6, K::kSpeedButton, page::kDatabase, 260, 250, 65, 22, "Закрыть"},

    ControlSpec{"Memo1", K::kMemo, page::kLog, 0, 0, 446, 323, "", F::kNormal, C::kWindowText, false, kFlat},
};
// clang-format on

constexpr std::array kMenu = {
    MenuSpec{0, "N1", "Меню"},
    MenuSpec{1, component::kN23, "Авторизация"},
    MenuSpec{1, component::kN32, "Путь к базе"},
    MenuSpec{1, component::kN37, "Проверить обновление"},
    MenuSpec{1, "N35", "-"},
    MenuSpec{1, component::kN12, "Настройка proxy / VPN"},
    MenuSpec{1, component::kN41, "Запускать при входе в Windows", true},
    MenuSpec{1, component::kSupportReport1, "Отчёт для поддержки"},
    MenuSpec{1, "N22", "-"},
    MenuSpec{1, "N3", "Служба"},
    MenuSpec{2, component::kN4, "Запустить"},
    MenuSpec{2, component::kN5, "Остановить"},
    MenuSpec{2, component::kN6, "Перезапустить"},
    MenuSpec{2, "N7", "-"},
    MenuSpec{2, component::kN36, "Проверить обновление"},
    MenuSpec{2, component::kN8, "Установить"},
    MenuSpec{2, "N9", "-"},
    MenuSpec{2, component::kN10, "Удалить"},
    MenuSpec{1, "N21", "-"},
    MenuSpec{1, component::kN11, "Выход"},
    MenuSpec{0, component::kN16, "Главная"},
    MenuSpec{0, component::kNorla1, nullptr},  // the portal's domain name, filled in when the window is built
    MenuSpec{0, component::kN13, "Управление больницей"},
    MenuSpec{0, component::kN34, "Путь"},
    MenuSpec{0, "N2", "Лог"},
    MenuSpec{1, component::kN15, "Общий"},
    MenuSpec{1, component::kN14, "Системный"},
    MenuSpec{1, component::kSQL1, "SQL"},
    MenuSpec{1, component::kN17, "Авторизация"},
    MenuSpec{1, component::kN18, "Запись"},
    MenuSpec{1, component::kN19, "Удаление"},
};

// Four panels. The captionless entries marked true sit at indices 1 and 3, the ones
// status_panel::kServiceState and kServiceVersion name, each right after a captioned entry.
constexpr std::array kStatusPanels = {
    StatusPanelSpec{"Статус сервера", 90, false},
    StatusPanelSpec{"", 120, true},
    StatusPanelSpec{"Версия", 50, false},
    StatusPanelSpec{"", 30, true},
};

// Two columns, caption then value, 160 and 282 wide, 442 together. Each row of kGridRows supplies
// one of each.
constexpr std::array kGridColumns = {
    GridColumnSpec{"Параметр", 160},
    GridColumnSpec{"Значение", 282},
};

namespace v = settings::value;
// Each row pairs a caption with the settings value it shows. The last entry has an empty caption
// and a null value name.
constexpr std::array kGridRows = {
    GridRowSpec{"Код клиента", v::kClientCode},
    GridRowSpec{"Путь к регистратуре", v::kDatabasePath},
    GridRowSpec{"Путь к сервису", v::kServicePath},
    GridRowSpec{"Выданных номерков", v::kRecordCount},
    GridRowSpec{"Выдача последнего номерка", v::kRecordTime},
    GridRowSpec{"Дата выгрузки специалистов", v::kReloadSpecialists},
    GridRowSpec{"Дата выгрузки расписания", v::kReloadTimetable},
    GridRowSpec{"Дата обновления пациентов", v::kReloadPatients},
    GridRowSpec{"Число пациентов", v::kPatientCount},
    GridRowSpec{"Время последнего запроса", v::kQueryTime},
    GridRowSpec{"Входящий запрос", v::kQueryIn},
    GridRowSpec{"Ошибка службы", v::kErrorMessage},
    GridRowSpec{"Время ошибки", v::kErrorTime},
    GridRowSpec{"КРИТИЧЕСКАЯ ОШИБКА", v::kCriticalError},
    GridRowSpec{"Запуск службы", v::kServiceStart},
    GridRowSpec{"Остановка службы", v::kServiceStop},
    GridRowSpec{"", nullptr},
};

}  // namespace

// Function-local statics are built on the first call, once and thread-safely, in declaration
// order. So portal exists before menu takes pointers into it, and it is destroyed after menu.
const FormLayout& MainFormLayout() {
  static const std::string portal = PortalCaption();
  // kMenu is constexpr and cannot be changed, so the lambda edits a copy.
  static const auto menu = [] {
    auto items = kMenu;
    for (auto& item : items) {
      // Only the kNorla1 entry has a null caption. It receives portal's character data, which
      // stays valid because portal is never modified.
      if (item.caption == nullptr) item.caption = portal.c_str();
    }
    return items;
  }();
  // page_count 5 matches page::kStatus through page::kLog, 0 to 4. controls, status_panels,
  // grid_columns and grid_rows are given the namespace tables directly, while menu gets the
  // patched copy above.
  static const FormLayout layout{
      .class_name = "TForm1",
      .caption = "Запись на прием к врачу",
      .width = 470,
      .height = 411,
      .page_count = 5,
      .controls = kControls,
      .menu = menu,
      .status_panels = kStatusPanels,
      .grid_columns = kGridColumns,
      .grid_rows = kGridRows,
      .grid_row_height = 16,
      .status_bar_height = 19,
      .progress_bar = {224, 9, 97, 12},
      .timer_interval_ms = 1000,
      .timer_name = component::kTimer1,
  };
  // Every call returns the same object, valid until program exit.
  return layout;
}

std::span<const MenuSpec> TrayMenuLayout() {
  // Static, so the span returned still refers to live storage after the function ends. Its names
  // kN42 and kN20 are not in kMenu.
  static constexpr std::array kTrayMenu = {
      MenuSpec{0, component::kN42, "Запускать при входе в Windows", true},
      MenuSpec{0, "N43", "-"},
      MenuSpec{0, component::kN20, "Выход"},
  };
  return kTrayMenu;
}

const char* MenuCaption(std::string_view component) {
  // A linear scan in menu order over every depth. The names in kMenu are all distinct, so the
  // first match is the only one.
  for (const MenuSpec& item : MainFormLayout().menu) {
    if (item.name == component) return item.caption;
  }
  // Tray names such as kN42 and kN20 are not found here and give "". Separator names such as "N35"
  // give "-".
  return "";
}

}  // namespace vel
