#pragma once
// "Отчёт для поддержки": what support asks about this installation, as one text. Every part
// that cannot be read says why in its place, and the report is still made; no password appears
// in it, not even where the service's logs or requests would carry one.
#include <cstddef>
#include <string>
#include <string_view>

#include "http/http_client.h"
#include "platform/route_table.h"
#include "platform/service_manager.h"
#include "platform/signature.h"
#include "platform/workstation.h"
#include "settings/settings_key.h"

namespace vel {

inline constexpr const char* kSupportReportFile = "vel_report.txt";
inline constexpr std::size_t kSupportReportLogLines = 50;
inline constexpr std::string_view kSupportReportSaved = "Отчёт для поддержки сохранён в файл";
inline constexpr std::string_view kSupportReportCopied = "Он открыт в редакторе и скопирован в буфер обмена.";
inline constexpr std::string_view kSupportReportNotCopied =
    "Он открыт в редакторе; скопировать его в буфер обмена не удалось (буфер занят другой программой).";

struct SupportReportSources {
  SettingsKey& settings;
  Workstation& workstation;
  ServiceManager& services;
  RouteTable& routes;
  // Runs the connection test and takes the saved proxy settings for it: the window's own client
  // keeps what the proxy page applied.
  http::HttpClient& client;
  std::string panel_folder;
  std::string service_state;  // as status bar panel 1 shows it
  // Judges the service program's signature; none: the report says it was not checked.
  SignatureCheck* signatures = nullptr;
};

// Stands in where nobody can ask Windows: every answer is that there is none.
Workstation& NoWorkstation();

// UTF-8 with CR LF line ends, without the byte order mark.
std::string BuildSupportReport(const SupportReportSources& sources);

// Every occurrence of each non-empty secret, as typed and as a query would carry it, replaced
// by "********".
std::string WithoutSecrets(std::string text, std::initializer_list<std::string_view> secrets);

// The report as written: the UTF-8 byte order mark, then the text.
std::string SupportReportBytes(std::string_view text);

// Writes kSupportReportFile into the working directory, whole or not at all (an old report
// stays as it was); a failure is thrown. The file's full path.
std::string WriteSupportReport(std::string_view text);

// The information box after the report was written and opened.
std::string SupportReportMessage(std::string_view path, bool copied);

}  // namespace vel
