/*
 * Installs, removes and updates the booking service. Install downloads to the new-program name,
 * judges it, moves it over the program file and runs its install switch. Removal and update write
 * a batch script of ScriptLines into the working directory and launch it, so stopping,
 * unregistering, deleting and renaming go on in the script's console after these functions return.
 */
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
  // SignatureOfExisting gives no signature when there is no program file yet.
  return {trust.check.Of(trust.panel_path), SignatureOfExisting(trust.check, contract::kProgramFile)};
}

}  // namespace

// `net stop` returns once the service reports stopped; its process may hold the program a few
// seconds more, in the update even past the fixed wait.
std::vector<ScriptLine> RemovalScript() {
  // Order matters: the service is stopped first, then the program unregisters itself, then it is
  // deleted once its file is released, and the script deletes itself last.
  std::vector<ScriptLine> lines{Net("stop"), contract::kProgramFile + " "s + contract::kUninstallSwitch};
  const auto deletion = DeleteProgramOnceLetGo(contract::kProgramFile);
  lines.insert(lines.end(), deletion.begin(), deletion.end());
  lines.emplace_back(DeleteItself(contract::kRemovalScript));
  return lines;
}

std::vector<ScriptLine> UpdateScript() {
  // Unlike removal, the update does not unregister the service; it waits after the stop so the old
  // process can let go of the program.
  std::vector<ScriptLine> lines{Net("stop"), contract::kWaitForStop};
  const auto deletion = DeleteProgramOnceLetGo(contract::kProgramFile);
  lines.insert(lines.end(), deletion.begin(), deletion.end());
  // The rename must follow the deletion, since the target name is still taken until then.
  lines.emplace_back("rename "s + contract::kNewProgramFile + " " + contract::kProgramFile);
  lines.emplace_back(Net("start"));
  lines.emplace_back(kPause);
  lines.emplace_back(DeleteItself(contract::kUpdateScript));
  return lines;
}

void InstallService(http::HttpClient& client, Launcher& launcher, Dialogs& dialogs, const DownloadTrust& trust,
                    const StatusRefresh& refresh, const net::RandomDraw& draw) {
  const std::vector<Signature> references = References(trust);
  // A signature refusal throws out of here, so the move, the install and the refresh below are not
  // reached.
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
  // The offered version comes as CP1251 text and is converted to UTF-8 before it is parsed as a
  // number.
  const int offered = StrToInt(Cp1251ToUtf8(net::GetText(client, net::kServiceVersion)));
  const int installed = StrToInt(installed_version);
  // FetchNewerProgram has already asked the operator, so on false no script is written and nothing
  // runs.
  if (!FetchNewerProgram(client, dialogs, trust.check, References(trust), offered, installed, net::kServiceProgram,
                         contract::kNewProgramFile, draw)) {
    return;
  }
  WriteScript(contract::kUpdateScript, UpdateScript());
  LaunchScript(launcher, contract::kUpdateScript);
}

}  // namespace vel::service
