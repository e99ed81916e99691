/*
 * Builds the support report as text, from the settings key, the service manager, the workstation,
 * the route table and a live connection test, one heading per part. Each part's lines go through
 * ReportText, whose callable lines turn a thrown Failure into the line's answer, so one unreadable
 * value does not stop the report. BuildSupportReport runs the parts in a fixed order, then
 * switches all line breaks to CR LF, and only after that masks the two stored passwords in every
 * form a log or request could hold. The text is then written with a byte order mark and described
 * in the closing message.
 */
#include "main/support_report.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "main/layout.h"
#include "main/log_pages.h"
#include "main/pages/percent_encoding.h"
#include "main/pages/proxy_page.h"
#include "main/pages/vpn_route.h"
#include "main/status_monitor.h"
#include "net/server_requests.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "service/contract.h"
#include "service/download_trust.h"
#include "settings/value_names.h"
#include "srv/service_control.h"

namespace vel {
namespace {

namespace v = settings::value;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kEmpty = "(пусто)";
// A password as the report shows it: whether it is set, never what it is.
constexpr std::string_view kSecretSet = "********";
constexpr std::string_view kSecretEmpty = "(не задан)";

// Lines joined with LF while the report is made; CR LF once it is done.
class ReportText {
 public:
  // A blank line goes before a heading only when something precedes it, so the title line written
  // first by BuildSupportReport is also followed by one.
  void Heading(std::string_view title) {
    if (!text_.empty()) text_ += "\n";
    text_ += "== ";
    text_ += title;
    text_ += " ==\n";
  }
  void Line(std::string_view label, std::string_view value) {
    text_ += label;
    text_ += ": ";
    text_ += value;
    text_ += "\n";
  }
  // The answer, or why there is none.
  void Line(std::string_view label, const std::function<std::string()>& answer) { Line(label, Answer(answer)); }
  void Raw(std::string_view line) {
    text_ += line;
    text_ += "\n";
  }
  // Only Failure is caught: any other exception leaves the part and the whole report.
  static std::string Answer(const std::function<std::string()>& answer) {
    try {
      return answer();
    } catch (const Failure& failure) {
      return "(не удалось узнать: " + std::string(failure.what()) + ")";
    }
  }
  // Every line break the parts brought along (CR LF, a lone CR or LF) becomes CR LF.
  std::string WithCrLf() const {
    std::string out;
    // Only a capacity hint for the CRs that will be added; the loop is correct whatever the guess.
    out.reserve(text_.size() + text_.size() / 16);
    for (std::size_t i = 0; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == '\r' || c == '\n') {
        out += "\r\n";
        if (c == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
      } else {
        out += c;
      }
    }
    return out;
  }

 private:
  std::string text_;
};

std::string OrEmpty(std::string text) { return text.empty() ? std::string(kEmpty) : text; }

// The stored value is read only to test for emptiness; a failed read throws, and Answer shows that
// reason in the line.
std::string Masked(SettingsKey& settings, const char* name) {
  return std::string(settings.Read(name).empty() ? kSecretEmpty : kSecretSet);
}

// For example "A\\B\\" gives "HKLM\\A\\B"; a path without a trailing backslash is kept whole.
std::string KeyPathWithoutSlash() {
  std::string path = settings::kKeyPath;
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return "HKLM\\" + path;
}

std::string StartTypeText(std::uint32_t start_type) {
  static constexpr std::pair<std::uint32_t, const char*> kTypes[] = {
      {service_start::kBoot, "при загрузке системы"}, {service_start::kSystem, "при инициализации системы"},
      {service_start::kAuto, "автоматически"},        {service_start::kDemand, "вручную"},
      {service_start::kDisabled, "отключена"},
  };
  for (const auto& [type, text] : kTypes) {
    if (type == start_type) return text;
  }
  // A code missing from the table is shown with its number, e.g. 7 gives "неизвестный (7)".
  return "неизвестный (" + std::to_string(start_type) + ")";
}

std::string Dotted(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// The service program's signer as the Authenticode check judges the file.
std::string PublisherText(SignatureCheck* check, std::string_view program) {
  // Without a check the program file is never opened for its signature.
  if (check == nullptr) return "подпись не проверяется";
  const Signature signature = check->Of(program);
  switch (signature.state) {
    case Signature::State::kTrusted:
      return service::PublisherName(signature);
    case Signature::State::kNone:
      return "программа не подписана";
    case Signature::State::kBroken:
      break;
  }
  return "подпись недействительна: " + signature.problem;
}

void PanelPart(ReportText& report, const SupportReportSources& s) {
  report.Heading("Панель и Windows");
  report.Line("Время отчёта", [&] { return DateTimeText(s.workstation.Now()); });
  report.Line("Версия панели", std::to_string(kPanelVersion));
  report.Line("Папка панели", OrEmpty(s.panel_folder));
  report.Line("Windows", [&] { return s.workstation.WindowsVersion(); });
}

void RightsPart(ReportText& report, const SupportReportSources& s) {
  report.Heading("Права");
  report.Line("Права администратора", [&] { return std::string(s.workstation.RunsAsAdministrator() ? "да" : "нет"); });
  // Writable is tested before IsOpen, so a key open for writing never reads as read-only.
  report.Line("Ключ настроек " + KeyPathWithoutSlash(), s.settings.Writable() ? "открыт для записи"
                                                        : s.settings.IsOpen() ? "открыт только для чтения"
                                                                              : "не открыт");
}

void ServicePart(ReportText& report, const SupportReportSources& s) {
  report.Heading("Служба " + std::string(contract::kServiceName));
  report.Line("Состояние", OrEmpty(s.service_state));
  report.Line("Версия", [&] { return OrEmpty(s.settings.Read(v::kVersion)); });
  const std::optional<ServiceConfig> config = srv::ServiceConfiguration(s.services, contract::kServiceName);
  if (!config) {
    // The shown state text is compared with the not-installed text to choose why the configuration
    // is missing; the same reason then fills each of the five lines that would have come from it.
    const std::string why = s.service_state == ServiceStateText(service_state::kNotInstalled)
                                ? "(служба не установлена)"
                                : "(диспетчер служб не дал сведений о службе)";
    for (const char* label : {"Тип запуска", "Программа", "Размер", "Изменена", "Издатель"}) report.Line(label, why);
    return;
  }
  report.Line("Тип запуска", StartTypeText(config->start_type));
  const std::string program = srv::ProgramOfCommandLine(config->command_line);
  report.Line("Программа", OrEmpty(program));
  std::optional<FileFacts> facts;
  // facts_answer stays empty when the file was read; otherwise it holds the failure line, reused
  // for size, date and publisher.
  const std::string facts_answer = ReportText::Answer([&] {
    facts = s.workstation.FileFactsOf(program);
    return std::string();
  });
  report.Line("Размер", facts ? std::to_string(facts->size) + " байт" : facts_answer);
  report.Line("Изменена", facts ? DateTimeText(facts->modified) : facts_answer);
  // A program that cannot be read has no signature to tell of: the same answer as its size.
  report.Line("Издатель", facts || s.signatures == nullptr
                              ? ReportText::Answer([&] { return PublisherText(s.signatures, program); })
                              : facts_answer);
}

// By the row's number, as the status monitor writes them.
void StatusRowsPart(ReportText& report, const SupportReportSources& s) {
  report.Heading("Страница «Главная»");
  for (const GridRowSpec& row : MainFormLayout().grid_rows) {
    if (row.value_name == nullptr) continue;
    // row is captured by reference; the lambda runs within this iteration, while the row is still
    // valid.
    report.Line(row.name, [&] { return OrEmpty(s.settings.Read(row.value_name)); });
  }
}

void SettingsPart(ReportText& report, const SupportReportSources& s) {
  report.Heading("Настройки");
  struct Value {
    const char* label;
    const char* name;
    bool secret;
  };
  static constexpr Value kValues[] = {
      {"Код клиента", v::kClientCode, false},    {"Пароль", v::kPassword, true},
      {"Путь к базе", v::kDatabasePath, false},  {"Proxy", v::kProxyHost, false},
      {"Порт proxy", v::kProxyPort, false},      {"Пользователь proxy", v::kProxyLogin, false},
      {"Пароль proxy", v::kProxyPassword, true}, {"IP координатора VipNet", v::kVipnetAddress, false},
  };
  for (const Value& value : kValues) {
    // Each value is read on its own, so one failed read marks just its line.
    report.Line(value.label,
                [&] { return value.secret ? Masked(s.settings, value.name) : OrEmpty(s.settings.Read(value.name)); });
  }
  report.Line("Маршрут к сети " + std::string(kVpnNetwork) + " маска " + std::string(kVpnNetworkMask), [&] {
    const auto table = s.routes.Routes();
    // A missing table throws, so the line reports the failure instead of claiming there is no
    // route.
    if (!table) throw Failure("Windows не дала таблицу маршрутов");
    const auto route = FindVpnRoute(*table);
    return route ? "есть, через " + Dotted(route->next_hop) : std::string("нет");
  });
}

// Lines end at CR LF, as on the log page.
std::vector<std::string_view> LogLines(std::string_view log) {
  // "a\r\nb" gives "a" and "b"; a trailing CR LF adds no empty last line, and an empty log gives
  // no lines at all.
  std::vector<std::string_view> lines;
  while (!log.empty()) {
    const std::size_t end = log.find("\r\n");
    lines.push_back(log.substr(0, end));
    log.remove_prefix(end == std::string_view::npos ? log.size() : end + 2);
  }
  return lines;
}

void LogsPart(ReportText& report, const SupportReportSources& s) {
  for (const LogPage& page : kLogPages) {
    report.Heading("Журнал «" + std::string(MenuCaption(page.component)) + "» (" + page.value_name + "), последние " +
                   std::to_string(kSupportReportLogLines) + " строк");
    std::string log;
    // failure is empty exactly when the read succeeded, because the lambda itself returns an empty
    // string.
    const std::string failure = ReportText::Answer([&] {
      log = s.settings.Read(page.value_name);
      return std::string();
    });
    if (!failure.empty()) {
      report.Raw(failure);
      continue;
    }
    const std::vector<std::string_view> lines = LogLines(log);
    if (lines.empty()) report.Raw(kEmpty);
    if (lines.size() > kSupportReportLogLines) {
      report.Raw("(всего строк: " + std::to_string(lines.size()) + ", ниже последние " +
                 std::to_string(kSupportReportLogLines) + ")");
    }
    const std::size_t first = lines.size() - std::min(lines.size(), kSupportReportLogLines);
    for (std::size_t i = first; i < lines.size(); ++i) report.Raw(lines[i]);
  }
}

// As "Проверить подключение" runs it, with the saved proxy settings instead of the fields.
void ConnectionPart(ReportText& report, const SupportReportSources& s) {
  report.Heading("Проверка подключения");
  std::string result;
  try {
    const ProxyFieldTexts saved{s.settings.Read(v::kProxyHost), s.settings.Read(v::kProxyLogin),
                                s.settings.Read(v::kProxyPassword), s.settings.Read(v::kProxyPort)};
    // Applied to the client handed in through the sources; TForm1 passes a separate client so the
    // window's own proxy setup is untouched.
    ApplyProxyFields(s.client, saved);
    result = ConnectionTestMessage(net::GetText(s.client, net::kConnectionTest));
  } catch (const http::ClientFault&) {
    throw;  // the panel's own fault, not the network's: the command ends with it
  } catch (const Failure& failure) {
    result = "Ошибка: " + std::string(failure.what());
  }
  report.Line("Запрос " + net::ServerUrl(net::kConnectionTest.host, net::kConnectionTest.path_and_query), result);
}

// A password that cannot be read yields an empty string, which WithoutSecrets skips, so a read
// failure here never stops the report.
std::string ReadOrEmpty(SettingsKey& settings, const char* name) {
  try {
    return settings.Read(name);
  } catch (const Failure&) {
    return {};
  }
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  // The search resumes after the inserted mask, so the replacement is never scanned again, even
  // when it contains the searched text.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// Each query throws a Failure that ReportText::Answer turns into its line; the clipboard simply
// reports that nothing was copied.
class UnknownWorkstation final : public Workstation {
 public:
  LocalDateTime Now() override { Fail(); }
  std::string WindowsVersion() override { Fail(); }
  bool RunsAsAdministrator() override { Fail(); }
  FileFacts FileFactsOf(std::string_view) override { Fail(); }
  bool PutOnClipboard(std::string_view) override { return false; }

 private:
  [[noreturn]] static void Fail() { throw Failure("нет сведений о компьютере"); }
};

}  // namespace

Workstation& NoWorkstation() {
  // One shared instance for the whole run; it holds no state.
  static UnknownWorkstation unknown;
  return unknown;
}

std::string WithoutSecrets(std::string text, std::initializer_list<std::string_view> secrets) {
  for (const std::string_view secret : secrets) {
    if (secret.empty()) continue;
    // Longest first: a plain secret may be part of its own encoded form.
    std::vector<std::string> forms{QueryValue(secret), PercentEncode(secret), std::string(secret)};
    for (const std::string& form : forms) ReplaceAll(text, form, kSecretSet);
  }
  return text;
}

std::string BuildSupportReport(const SupportReportSources& s) {
  ReportText report;
  report.Raw("Отчёт для поддержки: панель «" + std::string(MainFormLayout().caption) + "»");
  PanelPart(report, s);
  RightsPart(report, s);
  ServicePart(report, s);
  StatusRowsPart(report, s);
  SettingsPart(report, s);
  LogsPart(report, s);
  ConnectionPart(report, s);
  // Masking runs after the CR LF conversion, over the finished text, so passwords inside logs and
  // the connection test line are caught as well.
  return WithoutSecrets(report.WithCrLf(),
                        {ReadOrEmpty(s.settings, v::kPassword), ReadOrEmpty(s.settings, v::kProxyPassword)});
}

std::string SupportReportBytes(std::string_view text) { return std::string(kUtf8Mark) + std::string(text); }

std::string WriteSupportReport(std::string_view text) {
  // A throw here leaves the path unreturned and the caller's later steps unrun.
  CreateWholeFile(kSupportReportFile, SupportReportBytes(text));
  return FullPathOf(kSupportReportFile);
}

std::string SupportReportMessage(std::string_view path, bool copied) {
  // The three parts are joined with CR LF, matching the report's own line ends.
  return std::string(kSupportReportSaved) + "\r\n" + std::string(path) + "\r\n" +
         std::string(copied ? kSupportReportCopied : kSupportReportNotCopied);
}

}  // namespace vel
