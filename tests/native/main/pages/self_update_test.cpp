// "Меню" → "Проверить обновление": the panel replacing its own program, against a file host on
// loopback (reached as a proxy, so the real host name goes on the wire), with the script's
// launch recorded instead of run.
#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/fake_dialogs.h"
#include "fakes/fake_launcher.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_signatures.h"
#include "fakes/fake_widgets.h"
#include "fakes/scripted_service_manager.h"
#include "http/progress.h"
#include "main/tform1.h"
#include "support/offering_file_host.h"
#include "support/test_server.h"
#include "support/working_directory.h"

namespace vel {
namespace {

using namespace std::chrono_literals;
using testing::Answer;
using testing::TestServer;

using vel::testing::Program;

const std::string kOk = "HTTP/1.1 200 OK";
// The question comes after the download and names its signer: here, nobody.
const fakes::ShownBox kQuestion{"confirm", "Доступна новая версия. Установить?\r\nФайл не подписан", "Новая версия"};
const fakes::ShownBox kCheckConnection{"information", "Проверьте настройки подключения", ""};
// The cache-buster at the top of its range.
constexpr const char* kPanelDownload = "http://127.0.0.1:18081/upload/vel_client.exe?999999";
constexpr const char* kVersionQuery = "http://127.0.0.1:18081/upload/online.php?client=1";

// The running panel's file, which only the script may touch.
constexpr const char* kRunningProgram = "the running panel";

class SelfUpdateTest : public vel::testing::InFreshWorkingDirectory {
 protected:
  struct Offer {
    std::string version = Answer(kOk, "14");
    std::string program = Answer(kOk, Program(150000));
  };

  void SetUp() override {
    InFreshWorkingDirectory::SetUp();
    Offering({});
    ReachFileHost();
    std::ofstream("vel_client.exe") << kRunningProgram;
    FormEnvironment environment{registry,          dialogs, widgets, services, launcher, "C:\\Clinic\\vel_client.exe",
                                [] { return 1u; }, {},      &client_};
    environment.draw_cache_buster = [](int range) { return range - 1; };
    environment.signatures = &signatures;
    form_ = std::make_unique<TForm1>(std::move(environment));
    form_->FormCreate();
    dialogs.shown.clear();
  }

  void ReachFileHost() { client_.SetProxy({"127.0.0.1", file_host_.Port(), false, "", ""}); }
  void ReachNothing() { client_.SetProxy({"127.0.0.1", TestServer::UnusedPort(), false, "", ""}); }

  void Offering(Offer offer) { file_host_.Offering(std::move(offer.version), std::move(offer.program)); }

  void ChooseUpdate() { form_->Dispatch("N37"); }
  void SetClientProgress(http::ProgressSink* sink) { client_.SetProgress(sink); }

  // The request targets the file host was asked for, in order.
  std::vector<std::string> Targets() const { return file_host_.Targets(); }

  // Nothing written, launched or closed: only the running program is in the directory.
  void ExpectNothingDone() {
    EXPECT_EQ(Entries(), std::vector<std::string>{"vel_client.exe"});
    EXPECT_EQ(Contents("vel_client.exe"), kRunningProgram);
    EXPECT_TRUE(launcher.programs.empty());
    EXPECT_EQ(widgets.window.close_requests, 0);
  }

  fakes::FakeRegistry registry;
  fakes::FakeDialogs dialogs;
  fakes::FakeFormWidgets widgets;
  testing::ScriptedServiceManager services;
  fakes::FakeLauncher launcher;
  fakes::FakeSignatureCheck signatures;

 private:
  vel::testing::OfferingFileHost file_host_{"/upload/online.php?client=1 "};
  http::HttpClient client_{{2000ms, 2000ms, 300ms}};
  std::unique_ptr<TForm1> form_;
};

TEST_F(SelfUpdateTest, AcceptedUpdateDownloadsThenWritesAndLaunchesTheScriptThenHidesTheWindow) {
  std::vector<std::string> order;
  std::string script_at_launch;
  launcher.on_program = [&](const std::string&) {
    // The download is complete and the window still open when the script starts.
    order.push_back("launch");
    EXPECT_EQ(Contents("vel_clientnew.exe"), Program(150000));
    EXPECT_EQ(widgets.window.close_requests, 0);
    script_at_launch = Contents("update.bat");
  };
  ChooseUpdate();
  EXPECT_EQ(dialogs.shown, std::vector<fakes::ShownBox>{kQuestion});
  EXPECT_EQ(launcher.programs, std::vector<std::string>{".\\update.bat"});
  EXPECT_EQ(order, std::vector<std::string>{"launch"});
  EXPECT_EQ(widgets.window.close_requests, 1);
  // The first line in code page 866 so that the console shows it, every one with CR LF.
  EXPECT_EQ(script_at_launch,
            "echo \x84\xAE\xA6\xA4\xA8\xE2\xA5\xE1\xEC \xA7\xA0\xA2\xA5\xE0\xE8\xA5\xAD\xA8\xEF ZudOzare "
            "\xA8 \xAD\xA0\xA6\xAC\xA8\xE2\xA5 \xAB\xEE\xA1\xE3\xEE \xAA\xAB\xA0\xA2\xA8\xE8\xE3\r\n"
            "pause\r\n"
            "%systemroot%\\system32\\taskkill /F /IM vel_client.exe\r\n"
            "set tries=0\r\n"
            ":delete_program\r\n"
            "del vel_client.exe\r\n"
            "if exist vel_client.exe if %tries% lss 10 "
            "(set /a tries+=1 & %systemroot%\\system32\\TIMEOUT /T 1 /NOBREAK >nul & goto delete_program)\r\n"
            "rename vel_clientnew.exe vel_client.exe\r\n"
            "start vel_client.exe\r\n");
  EXPECT_EQ(Contents("vel_client.exe"), kRunningProgram);  // the script swaps them
  const auto targets = Targets();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0], kVersionQuery);
  EXPECT_EQ(targets[1], kPanelDownload);
}

// The version request and its conversion: whatever fails there is one message; a number passes
// on to the comparison. Every row answers Cancel: a newer program is downloaded for the question
// to name its signer, and deleted again.
TEST_F(SelfUpdateTest, VersionCheckFailuresShowOneMessageAndStop) {
  struct Row {
    const char* name;
    std::string answer;  // empty: nothing listens
    std::vector<fakes::ShownBox> shown;
  };
  const Row rows[] = {
      {"same version", Answer(kOk, "13"), {{"information", "Обновлений не найдено", ""}}},
      {"older version", Answer(kOk, "-14"), {{"information", "Обновлений не найдено", ""}}},
      {"newer version", Answer(kOk, "14"), {kQuestion}},
      {"leading spaces", Answer(kOk, " 14"), {kQuestion}},
      {"hexadecimal", Answer(kOk, "$E"), {kQuestion}},
      {"no number", Answer(kOk, "abc"), {kCheckConnection}},
      {"empty answer", Answer(kOk, ""), {kCheckConnection}},
      {"line break after the number", Answer(kOk, "14\r\n"), {kCheckConnection}},
      {"refused connection", "", {kCheckConnection}},
      {"error status", Answer("HTTP/1.1 404 Not Found", "нет"), {kCheckConnection}},
      {"redirect", Answer("HTTP/1.1 302 Found", "", "Location: http://elsewhere/\r\n"), {kCheckConnection}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.answer.empty()) {
      ReachNothing();
    } else {
      ReachFileHost();
      Offering({.version = row.answer});
    }
    dialogs.shown.clear();
    dialogs.confirm_answers = {false};
    const std::size_t asked_before = Targets().size();
    ChooseUpdate();
    EXPECT_EQ(dialogs.shown, row.shown);
    const std::size_t requests = row.answer.empty() ? 0u : row.shown.front() == kQuestion ? 2u : 1u;
    EXPECT_EQ(Targets().size() - asked_before, requests);
    ExpectNothingDone();
  }
}

// Only the connection's and the conversion's failures mean "check the connection": the panel
// running out of memory during the version request is its own failure and says so.
TEST_F(SelfUpdateTest, OutOfMemoryDuringTheVersionRequestIsNotAConnectionProblem) {
  struct OutOfMemory : http::ProgressSink {
    void Begin(std::int64_t) override { throw std::bad_alloc(); }
    void Work(std::int64_t) override {}
    void End() override {}
  } out_of_memory;
  SetClientProgress(&out_of_memory);
  ChooseUpdate();
  const fakes::ShownBox out_of_memory_box{"error", "Недостаточно памяти для ответа сервера.", ""};
  EXPECT_EQ(dialogs.shown, std::vector<fakes::ShownBox>{out_of_memory_box});
  ExpectNothingDone();
}

// Past the version check nothing is guarded: a refused download shows its own message, a failed
// request or save reaches the error box, no question is asked, and the window stays.
TEST_F(SelfUpdateTest, FailedDownloadStopsBeforeTheScript) {
  struct Row {
    const char* name;
    std::string program_answer;
    bool directory_in_the_way;
    fakes::ShownBox after_question;
    std::vector<std::string> entries;
  };
  const Row rows[] = {
      {"exactly 100000 bytes",
       Answer(kOk, Program(100000)),
       false,
       {"information", "Ошибка загрузки файла!", ""},
       {"vel_client.exe"}},
      {"a large page, no program",
       Answer(kOk, "<html>" + std::string(200000, ' ')),
       false,
       {"information", "Ошибка загрузки файла!", ""},
       {"vel_client.exe"}},
      {"not found",
       Answer("HTTP/1.1 404 Not Found", "нет"),
       false,
       {"error", "HTTP/1.1 404 Not Found.", ""},
       {"vel_client.exe"}},
      {"cannot be saved",
       Answer(kOk, Program(150000)),
       true,
       {"error",
        "Cannot create file \"" + (std::filesystem::current_path() / "vel_clientnew.exe").string() +
            "\". Is a directory.",
        ""},
       {"vel_client.exe", "vel_clientnew.exe"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Offering({.program = row.program_answer});
    if (row.directory_in_the_way) std::filesystem::create_directory("vel_clientnew.exe");
    dialogs.shown.clear();
    ChooseUpdate();
    EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{row.after_question}));
    EXPECT_EQ(Entries(), row.entries);
    EXPECT_EQ(Contents("vel_client.exe"), kRunningProgram);
    EXPECT_TRUE(launcher.programs.empty());
    EXPECT_EQ(widgets.window.close_requests, 0);
    std::filesystem::remove_all("vel_clientnew.exe");
  }
}

// A signed panel takes only its own publisher's program: the question names it; anything else
// is deleted, and neither a script nor the close follows.
TEST_F(SelfUpdateTest, ASignedPanelTakesOnlyItsOwnPublishersProgram) {
  const Signature vendor = fakes::SignedBy("Vendor");
  struct Row {
    const char* name;
    Signature download;
    std::string refusal;  // empty: accepted
  } rows[] = {
      {"same publisher", vendor, ""},
      {"another publisher", fakes::SignedBy("Other"), "Файл подписан издателем «Other»."},
      {"unsigned", {}, "Файл не подписан."},
      {"changed after signing",
       {Signature::State::kBroken, vendor.subject, "Vendor", "bad digest (0x80096010)"},
       "Подпись файла не прошла проверку: bad digest (0x80096010)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    signatures.by_name = {{"C:\\Clinic\\vel_client.exe", vendor}, {"vel_clientnew.exe", row.download}};
    dialogs.shown.clear();
    launcher.programs.clear();
    widgets.window.close_requests = 0;
    ChooseUpdate();
    if (row.refusal.empty()) {
      EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"confirm",
                                                              "Доступна новая версия. Установить?\r\n"
                                                              "Файл подписан издателем «Vendor»",
                                                              "Новая версия"}}));
      EXPECT_EQ(launcher.programs, std::vector<std::string>{".\\update.bat"});
      EXPECT_EQ(widgets.window.close_requests, 1);
      std::filesystem::remove("vel_clientnew.exe");
      std::filesystem::remove("update.bat");
    } else {
      EXPECT_EQ(
          dialogs.shown,
          (std::vector<fakes::ShownBox>{{"error",
                                         "Файл vel_clientnew.exe отклонен и удален.\r\nОжидалась подпись издателя "
                                         "«Vendor».\r\n" +
                                             row.refusal,
                                         ""}}));
      ExpectNothingDone();
    }
  }
}

}  // namespace
}  // namespace vel
