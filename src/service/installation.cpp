#include "service/installation.h"

#include "net/download.h"
#include "platform/integer_text.h"
#include "platform/text.h"
#include "service/contract.h"

namespace vel::service {
namespace {

using namespace std::string_literals;

constexpr int kInstallCacheRange = 100000;

// By the service's name, not its display name: the contract fixes only the former.
std::string Net(const char* verb) { return contract::kNetCommand + " "s + verb + " " + contract::kServiceName; }

// What the new program must match: the running panel and the program it replaces.
std::vector<Signature> References(const DownloadTrust& trust) {
  return {trust.check.Of(trust.panel_path), SignatureOfExisting(trust.check, contract::kProgramFile)};
}

}  // namespace

// `net stop` returns once the service reports stopped; its process may hold the program a few
// seconds more. The deletion is tried again once a second until the file is gone, ten times at most.
std::vector<ScriptLine> RemovalScript() {
  const std::string program = contract::kProgramFile;
  return {
      Net("stop"),
      program + " " + contract::kUninstallSwitch,
      "set tries=0",
      ":delete_program",
      "del " + program,
      "if exist " + program + " if %tries% lss 10 (set /a tries+=1 & "s + contract::kTimeoutCommand +
          " /T 1 /NOBREAK >nul & goto delete_program)",
      DeleteItself(contract::kRemovalScript),
  };
}

std::vector<ScriptLine> UpdateScript() {
  return {
      Net("stop"),
      contract::kWaitForStop,
      "del "s + contract::kProgramFile,
      "rename "s + contract::kNewProgramFile + " " + contract::kProgramFile,
      Net("start"),
      kPause,
      DeleteItself(contract::kUpdateScript),
  };
}

void InstallService(http::HttpClient& client, Launcher& launcher, Dialogs& dialogs, const DownloadTrust& trust,
                    const StatusRefresh& refresh, const net::RandomDraw& draw) {
  const std::vector<Signature> references = References(trust);
  if (net::DownloadFile(client, net::kServiceProgram, kInstallCacheRange, contract::kNewProgramFile, draw)) {
    AcceptProgram(trust.check, contract::kNewProgramFile, references);
    net::MoveDownload(contract::kNewProgramFile, contract::kProgramFile);
    RunCommand(launcher, contract::kProgramFile + " "s + contract::kInstallSwitch, false);
  } else {
    dialogs.Information(net::kDownloadFailedMessage);
  }
  refresh();
}

void RemoveService(Launcher& launcher, const StatusRefresh& refresh) {
  WriteScript(contract::kRemovalScript, RemovalScript());
  LaunchScript(launcher, contract::kRemovalScript);
  refresh();
}

void UpdateService(http::HttpClient& client, Launcher& launcher, Dialogs& dialogs, const DownloadTrust& trust,
                   std::string_view installed_version, const net::RandomDraw& draw) {
  const int offered = StrToInt(Cp1251ToUtf8(net::GetText(client, net::kServiceVersion)));
  const int installed = StrToInt(installed_version);
  if (!FetchNewerProgram(client, dialogs, trust.check, References(trust), offered, installed, net::kServiceProgram,
                         contract::kNewProgramFile, draw)) {
    return;
  }
  WriteScript(contract::kUpdateScript, UpdateScript());
  LaunchScript(launcher, contract::kUpdateScript);
}

}  // namespace vel::service
