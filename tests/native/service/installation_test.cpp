// "Установить", "Удалить" and "Проверить обновление" from the window's menu, against a file
// host on loopback (reached as a proxy, so the real host name goes on the wire), with the
// scripts' launches recorded instead of run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "fakes/fake_dialogs.h"
#include "fakes/fake_launcher.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_signatures.h"
#include "fakes/fake_widgets.h"
#include "fakes/scripted_service_manager.h"
#include "main/tform1.h"
#include "support/offering_file_host.h"
#include "support/test_server.h"
#include "support/working_directory.h"

namespace vel {
namespace {

using namespace std::chrono_literals;
using testing::Answer;
using vel::testing::Program;

// Status bar panels: 1 holds the state text, and 3 holds the installed version that updates
// compare against.
constexpr int kState = 1;
constexpr int kVersion = 3;

// Returns the top of the range it is given, so the cache-buster in a download URL shows that
// range. ?99999 for install means a range of 100000, and ?999999 for update means 1000000.
const auto kHighestDraw = [](int range) { return range - 1; };

// Each test gets a fresh working directory, a loopback file host and an HttpClient that uses it as
// a proxy; the form is built on first use.
class ServiceSetupTest : public vel::testing::InFreshWorkingDirectory {
 protected:
  // What the file host answers: a full response per path.
  struct Offer {
    // By default the host offers version 8 against the installed 7, plus a 150000-byte program,
    // large enough to be accepted.
    std::string version = Answer("HTTP/1.1 200 OK", "8");
    std::string program = Answer("HTTP/1.1 200 OK", Program(150000));
  };

  // The base SetUp must run first to enter the fresh directory. The proxy then sends every
  // request, whatever its host, to the loopback file host.
  void SetUp() override {
    InFreshWorkingDirectory::SetUp();
    Offering({});
    client_.SetProxy({"127.0.0.1", file_host_.Port(), false, "", ""});
  }

  void Offering(Offer offer) { file_host_.Offering(std::move(offer.version), std::move(offer.program)); }

  // The form is built once, on the first call. The installed version reaches the registry only
  // then, and later arguments are ignored. Dialogs shown during creation are cleared, so tests see
  // only those of their own command.
  TForm1& Form(const std::string& installed_version = "7") {
    if (!form_) {
      registry.SetString("Software\\VelServer\\", "version", installed_version);
      FormEnvironment environment{registry,          dialogs, widgets, services, launcher, "C:\\Clinic\\vel_client.exe",
                                  [] { return 1u; }, {},      &client_};
      // Both are set after the environment is built; fixing draw_cache_buster makes the download
      // URLs known in advance.
      environment.draw_cache_buster = kHighestDraw;
      environment.signatures = &signatures;
      form_ = std::make_unique<TForm1>(std::move(environment));
      form_->FormCreate();
      dialogs.shown.clear();
    }
    return *form_;
  }

  // Blanks the state panel, so that a refresh shows by filling it again.
  void ForgetState() { widgets.status.panels[kState] = ""; }
  // True once a refresh has filled the panel blanked by ForgetState with "Не установлен".
  bool Refreshed() const { return widgets.status.PanelText(kState) == "Не установлен"; }

  // The request targets the file host was asked for, in order.
  std::vector<std::string> Targets() const { return file_host_.Targets(); }

  fakes::FakeRegistry registry;
  fakes::FakeDialogs dialogs;
  fakes::FakeFormWidgets widgets;
  testing::ScriptedServiceManager services;
  fakes::FakeLauncher launcher;
  fakes::FakeSignatureCheck signatures;

 private:
  vel::testing::OfferingFileHost file_host_{"/upload/online.php?service=1 "};
  http::HttpClient client_{{2000ms, 2000ms, 300ms}};
  std::unique_ptr<TForm1> form_;
};

// The highest number of each caller's range, so the cache-buster shows the range.
constexpr const char* kInstallDownload = "http://127.0.0.1:18081/upload/vel_service.exe?99999";
constexpr const char* kUpdateDownload = "http://127.0.0.1:18081/upload/vel_service.exe?999999";
// The version query carries no cache-buster.
constexpr const char* kVersionQuery = "http://127.0.0.1:18081/upload/online.php?service=1";

// The script is read at launch because it ends by deleting itself. Install makes exactly one
// request, the download, and overwrites the older program.
TEST_F(ServiceSetupTest, InstallSavesTheProgramAndRegistersItThroughTheRunner) {
  std::ofstream("vel_service.exe") << "an older program";
  Form();
  std::string script_at_launch;
  launcher.on_program = [&](const std::string&) { script_at_launch = Contents("comand.bat"); };
  ForgetState();
  Form().Dispatch("N8");
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(Contents("vel_service.exe"), Program(150000));
  EXPECT_EQ(launcher.programs, std::vector<std::string>{".\\comand.bat"});
  EXPECT_EQ(script_at_launch, "vel_service.exe /install\r\ndel comand.bat\r\n");
  EXPECT_TRUE(Refreshed());
  const auto targets = Targets();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0], kInstallDownload);
}

// A download is judged by more than its status. Exactly 100000 bytes is refused where 150000
// passes, and a page over 200000 bytes that is no program is refused too, so size alone does not
// decide.
TEST_F(ServiceSetupTest, RefusedInstallDownloadWritesNothingAndStillRefreshes) {
  struct Row {
    const char* name;
    std::string answer;
  } rows[] = {
      {"short error page", Answer("HTTP/1.1 200 OK", "<html>Сервис недоступен</html>")},
      {"program of exactly 100000 bytes", Answer("HTTP/1.1 200 OK", Program(100000))},
      {"large page that is no program", Answer("HTTP/1.1 200 OK", "<html>" + std::string(200000, ' '))},
  };
  Form();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Only program changes; version keeps the default offer.
    Offering({.program = row.answer});
    dialogs.shown.clear();
    ForgetState();
    Form().Dispatch("N8");
    EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"information", "Ошибка загрузки файла!", ""}}));
    EXPECT_TRUE(Entries().empty());
    EXPECT_TRUE(launcher.programs.empty());
    EXPECT_TRUE(Refreshed());
  }
}

// A failed request shows its status line and a period in an error box, and it skips the refresh,
// unlike a refused download.
TEST_F(ServiceSetupTest, InstallRequestFailureReachesTheErrorBoxWithoutRefresh) {
  Offering({.program = Answer("HTTP/1.1 404 Not Found", "нет")});
  Form();
  ForgetState();
  Form().Dispatch("N8");
  EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"error", "HTTP/1.1 404 Not Found.", ""}}));
  EXPECT_TRUE(Entries().empty());
  EXPECT_TRUE(launcher.programs.empty());
  EXPECT_FALSE(Refreshed());
}

// Remove asks nothing and makes no request. The script retries the delete up to ten times, a
// second apart, and then deletes itself.
TEST_F(ServiceSetupTest, RemoveStopsUnregistersAndDeletesByScriptWithoutAsking) {
  Form();
  std::string script_at_launch;
  launcher.on_program = [&](const std::string&) { script_at_launch = Contents("del.bat"); };
  ForgetState();
  Form().Dispatch("N10");
  EXPECT_EQ(script_at_launch,
            "%systemroot%\\system32\\net stop vizazozora\r\n"
            "vel_service.exe /uninstall\r\n"
            "set tries=0\r\n"
            ":delete_program\r\n"
            "del vel_service.exe\r\n"
            "if exist vel_service.exe if %tries% lss 10 "
            "(set /a tries+=1 & %systemroot%\\system32\\TIMEOUT /T 1 /NOBREAK >nul & goto delete_program)\r\n"
            "del del.bat\r\n");
  EXPECT_EQ(launcher.programs, std::vector<std::string>{".\\del.bat"});
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(Refreshed());
  EXPECT_TRUE(Targets().empty());
}

// The new program is saved as vel_servicenew.exe and the installed one is left alone. The
// confirmation adds SignatureLine of the download. The script stops the service, waits, swaps the
// files and starts the service again.
TEST_F(ServiceSetupTest, UpdateAcceptedReplacesTheProgramThroughTheScript) {
  std::ofstream("vel_service.exe") << "the installed program";
  Form("7");
  std::string script_at_launch;
  launcher.on_program = [&](const std::string&) { script_at_launch = Contents("update.bat"); };
  Form().Dispatch("N36");
  EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{
                               {"confirm", "Доступна новая версия. Установить?\r\nФайл не подписан", "Новая версия"}}));
  EXPECT_EQ(Contents("vel_servicenew.exe"), Program(150000));
  EXPECT_EQ(Contents("vel_service.exe"), "the installed program");  // the script swaps them
  EXPECT_EQ(launcher.programs, std::vector<std::string>{".\\update.bat"});
  EXPECT_EQ(script_at_launch,
            "%systemroot%\\system32\\net stop vizazozora\r\n"
            "%systemroot%\\system32\\TIMEOUT /T 20\r\n"
            "set tries=0\r\n"
            ":delete_program\r\n"
            "del vel_service.exe\r\n"
            "if exist vel_service.exe if %tries% lss 10 "
            "(set /a tries+=1 & %systemroot%\\system32\\TIMEOUT /T 1 /NOBREAK >nul & goto delete_program)\r\n"
            "rename vel_servicenew.exe vel_service.exe\r\n"
            "%systemroot%\\system32\\net start vizazozora\r\n"
            "pause\r\n"
            "del update.bat\r\n");
  const auto targets = Targets();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0], kVersionQuery);
  EXPECT_EQ(targets[1], kUpdateDownload);
}

// Every way the update stops short: what is shown, and that nothing was downloaded, written
// or launched beyond what the row allows. A newer program is downloaded before the question,
// which names its signer, and deleted again on Cancel.
TEST_F(ServiceSetupTest, UpdateStopsShortAndLeavesEverythingAsItWas) {
  struct Row {
    const char* name;
    std::string installed;
    std::string version_answer;
    bool confirm;
    std::string program_answer;
    std::vector<fakes::ShownBox> shown;
    // How many requests this row adds to the host's list, which grows across rows.
    std::size_t requests;
  };
  const std::string ok = "HTTP/1.1 200 OK";
  const fakes::ShownBox question{"confirm", "Доступна новая версия. Установить?\r\nФайл не подписан", "Новая версия"};
  const std::string program = Answer(ok, Program(150000));
  // Versions are compared as integers parsed by StrToInt, so "$10" is 16 and beats 15. Equal or
  // older offers make one request. Text that StrToInt rejects shows its Failure with a period, a
  // body in code page 1251 is shown converted, and an empty panel 3 fails the same way.
  const Row rows[] = {
      {"equal versions", "7", Answer(ok, "7"), true, "", {{"information", "Обновлений не найдено", ""}}, 1},
      {"older on offer", "9", Answer(ok, "8"), true, "", {{"information", "Обновлений не найдено", ""}}, 1},
      {"hexadecimal offer compared as a number", "15", Answer(ok, "$10"), false, program, {question}, 2},
      {"cancel", "7", Answer(ok, "8"), false, program, {question}, 2},
      {"short download",
       "7",
       Answer(ok, "8"),
       true,
       Answer(ok, Program(100000)),
       {{"information", "Ошибка загрузки файла!", ""}},
       2},
      {"offer ending in a line break",
       "7",
       Answer(ok, "8\r\n"),
       true,
       "",
       {{"error", "'8\r\n' is not a valid integer value.", ""}},
       1},
      {"offer in code page 1251",
       "7",
       Answer(ok, "8 \xE2\xE5\xF0\xF1\xE8\xFF"),
       true,
       "",
       {{"error", "'8 версия' is not a valid integer value.", ""}},
       1},
      {"empty panel 3", "", Answer(ok, "8"), true, "", {{"error", "'' is not a valid integer value.", ""}}, 1},
      {"version request refused",
       "7",
       Answer("HTTP/1.1 500 Internal Server Error", ""),
       true,
       "",
       {{"error", "HTTP/1.1 500 Internal Server Error.", ""}},
       1},
  };
  Form();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rewritten for each row, so the checks below see whether this row alone touched the installed
    // program.
    std::ofstream("vel_service.exe") << "the installed program";
    Offering({.version = row.version_answer, .program = row.program_answer});
    widgets.status.panels[kVersion] = row.installed;
    dialogs.shown.clear();
    // One answer per row; rows that never ask leave it unused.
    dialogs.confirm_answers = {row.confirm};
    const std::size_t asked_before = Targets().size();
    Form().Dispatch("N36");
    EXPECT_EQ(dialogs.shown, row.shown);
    EXPECT_EQ(Targets().size() - asked_before, row.requests);
    // A short or cancelled download must leave no vel_servicenew.exe behind.
    EXPECT_EQ(Entries(), std::vector<std::string>{"vel_service.exe"});
    EXPECT_EQ(Contents("vel_service.exe"), "the installed program");
    EXPECT_TRUE(launcher.programs.empty());
  }
}

// A signed panel or a signed installed program asks its publisher of the download: a foreign,
// unsigned or tampered program is deleted, never put in place, registered or swapped in.
TEST_F(ServiceSetupTest, UnderASignedDeploymentOnlyTheSamePublisherIsInstalledOrUpdated) {
  const Signature vendor = fakes::SignedBy("Vendor");
  // The tampered download keeps the vendor's subject and name, so it is refused for its broken
  // state, not for its publisher.
  const Signature tampered{Signature::State::kBroken, vendor.subject, "Vendor", "bad digest (0x80096010)"};
  struct Row {
    const char* name;
    Signature panel;
    Signature installed;
    Signature download;
    std::string found_line;  // empty: accepted
  };
  const Row rows[] = {
      {"signed panel, same publisher", vendor, {}, vendor, ""},
      {"signed installed program, same publisher", {}, vendor, vendor, ""},
      {"signed panel, another publisher", vendor, {}, fakes::SignedBy("Other"), "Файл подписан издателем «Other»"},
      {"signed installed program, unsigned download", {}, vendor, {}, "Файл не подписан"},
      {"signed panel, changed after signing", vendor, vendor, tampered,
       "Подпись файла не прошла проверку: bad digest (0x80096010)"},
  };
  Form();
  for (const Row& row : rows) {
    for (const char* command : {"N8", "N36"}) {
      SCOPED_TRACE(std::string(row.name) + ", " + command);
      std::ofstream("vel_service.exe") << "the installed program";
      // Signatures are looked up by path: the panel's own executable, the installed program and
      // the download. Both commands first save the download as vel_servicenew.exe, as the refusal
      // text shows.
      signatures.by_name = {{"C:\\Clinic\\vel_client.exe", row.panel},
                            {"vel_service.exe", row.installed},
                            {"vel_servicenew.exe", row.download}};
      widgets.status.panels[kVersion] = "7";
      dialogs.shown.clear();
      launcher.programs.clear();
      Form().Dispatch(command);
      const bool install = std::string(command) == "N8";
      if (row.found_line.empty()) {
        // An accepted install has put the download in place as vel_service.exe and launched
        // comand.bat. An accepted update leaves it as vel_servicenew.exe for update.bat.
        const std::vector<std::string> launched{install ? ".\\comand.bat" : ".\\update.bat"};
        EXPECT_EQ(launcher.programs, launched);
        EXPECT_EQ(Contents(install ? "vel_service.exe" : "vel_servicenew.exe"), Program(150000));
        if (!install) {
          EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"confirm",
                                                                  "Доступна новая версия. Установить?\r\n"
                                                                  "Файл подписан издателем «Vendor»",
                                                                  "Новая версия"}}));
        }
      } else {
        // The error box adds a period unless the found line ends with ')', so the tampered row
        // ends in the bare reason; no question is asked before the refusal.
        EXPECT_EQ(dialogs.shown,
                  (std::vector<fakes::ShownBox>{{"error",
                                                 "Файл vel_servicenew.exe отклонен и удален.\r\n"
                                                 "Ожидалась подпись издателя «Vendor».\r\n" +
                                                     row.found_line + (row.found_line.back() == ')' ? "" : "."),
                                                 ""}}));
        EXPECT_TRUE(launcher.programs.empty());
        EXPECT_EQ(Entries(), std::vector<std::string>{"vel_service.exe"});
        EXPECT_EQ(Contents("vel_service.exe"), "the installed program");
      }
      // Accepted rows leave these files behind; removing them keeps the next iteration's Entries
      // check exact, and remove on a missing file only returns false.
      std::filesystem::remove("vel_servicenew.exe");
      std::filesystem::remove("comand.bat");
      std::filesystem::remove("update.bat");
    }
  }
}

}  // namespace
}  // namespace vel
