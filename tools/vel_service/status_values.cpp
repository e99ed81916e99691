/*
 * Writes what the panel reads into the settings key in HKLM's 32-bit view, creating the key when
 * it is missing. WriteStartValues resets every status value and log to a just-started state, all
 * as strings stamped with one local time. WriteQueryTime and WriteStopValues then update single
 * values, and WriteStartFailure records a refused start. Each function opens the key itself and
 * writes nothing when that fails.
 */
#include "status_values.h"

#include <windows.h>

#include <cstdio>

#include "settings/value_names.h"
#include "win32_handles.h"

namespace vel::standin {
namespace {

namespace v = settings::value;

// Day first and zero-padded as day.month.year hour:minute:second, so day 5 prints as "05" and the
// year as four digits.
std::string Timestamp() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // The 19 characters and the terminator fit in 32.
  char text[32];
  std::snprintf(text, sizeof text, "%02u.%02u.%04u %02u:%02u:%02u", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

UniqueKey OpenSettingsKey() { return OpenLocalMachine32(settings::kKeyPath, KEY_QUERY_VALUE | KEY_SET_VALUE, true); }

// The logs are several lines each, joined with CR LF as the service writes them.
std::string LogLines(std::initializer_list<std::string> lines, const std::string& time) {
  // Each line gets the same timestamp and a space in front, and CR LF goes only between lines:
  // lines a and b give "t a\r\nt b", with no trailing break.
  std::string text;
  for (const auto& line : lines) {
    if (!text.empty()) text += "\r\n";
    text += time + " " + line;
  }
  return text;
}

}  // namespace

void WriteStartValues(const StandInSettings& settings, std::string_view service_folder) {
  const UniqueKey key = OpenSettingsKey();
  if (!key) return;
  // One time is shared by every value, so the reload, query and start times all match.
  const std::string now = Timestamp();
  // Read before any write and used only in the login log; a missing client code gives an empty
  // one.
  const std::string client = ReadString(key.get(), v::kClientCode).value_or("");
  const struct {
    const char* name;
    std::string text;
  } values[] = {
      {v::kServicePath, std::string(service_folder)},
      {v::kRecordCount, "0"},
      {v::kRecordTime, ""},
      {v::kReloadSpecialists, now},
      {v::kReloadTimetable, now},
      {v::kReloadPatients, now},
      {v::kPatientCount, "0"},
      {v::kQueryTime, now},
      {v::kQueryIn, ""},
      {v::kErrorMessage, ""},
      {v::kErrorTime, ""},
      {v::kCriticalError, ""},
      {v::kServiceStart, now},
      {v::kVersion, settings.version},
      {v::kLogGlobal, LogLines({"Служба запущена (стенд)", "Версия " + settings.version, "Ожидание запросов"}, now)},
      {v::kLogSystem, LogLines({"Настройки прочитаны", "Обмен с порталом отключён на стенде"}, now)},
      {v::kLogSql, LogLines({"База данных не открывается на стенде", "Запросов нет"}, now)},
      {v::kLogLogin, LogLines({"Код клиента: " + client, "Проверка входа не выполняется"}, now)},
      {v::kLogZapis, LogLines({"Записей нет", "Номерков выдано: 0"}, now)},
      {v::kLogDelete, LogLines({"Отмен нет", "Удалений нет"}, now)},
  };
  // Written in table order; the two optional writes follow, so dword_value can overwrite any value
  // written here.
  for (const auto& value : values) WriteString(key.get(), value.name, value.text);
  if (!settings.sysmessage.empty()) WriteString(key.get(), v::kOneOffMessage, settings.sysmessage);
  // Whichever value dword_value names replaces its string with a REG_DWORD of 12345.
  if (!settings.dword_value.empty()) WriteDword(key.get(), settings.dword_value, 12345);
}

void WriteQueryTime() {
  const UniqueKey key = OpenSettingsKey();
  if (key) WriteString(key.get(), v::kQueryTime, Timestamp());
}

void WriteStopValues() {
  const UniqueKey key = OpenSettingsKey();
  if (!key) return;
  const std::string now = Timestamp();
  WriteString(key.get(), v::kServiceStop, now);
  // Keeps the lines already in the main log and adds the stop line, with CR LF only when the log
  // is not empty.
  std::string log = ReadString(key.get(), v::kLogGlobal).value_or("");
  if (!log.empty()) log += "\r\n";
  WriteString(key.get(), v::kLogGlobal, log + now + " Служба остановлена");
}

void WriteStartFailure() {
  const UniqueKey key = OpenSettingsKey();
  if (!key) return;
  const std::string now = Timestamp();
  // Only the error message and its time are written; every other status value stays as it was.
  WriteString(key.get(), v::kErrorMessage, "Запуск отклонён настройкой стенда");
  WriteString(key.get(), v::kErrorTime, now);
}

}  // namespace vel::standin
