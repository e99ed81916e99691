#pragma once
// The Task Scheduler's root folder in memory. A registered task keeps its XML; Find reads the
// program back out of the <Command> it holds, as Windows does, or answers "unreadable" for a
// scheduler that drops actions (Wine). `refuse_for_rights` refuses every call as a user without
// rights is refused; `refuse_reads` refuses Find only.
#include <map>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/logon_task.h"

namespace vel::fakes {

class FakeLogonTasks : public LogonTasks {
 public:
  std::map<std::string, std::string, std::less<>> tasks;  // name → XML
  bool keeps_actions = true;
  bool refuse_for_rights = false;
  bool refuse_reads = false;
  std::vector<std::string> calls;  // "find NAME", "register NAME", "delete NAME"

  std::string UserName() override { return "Регистратор"; }
  std::string UserId() override { return "S-1-5-21-100-200-300-1001"; }

  FoundLogonTask Find(std::string_view name) override {
    calls.push_back("find " + std::string(name));
    if (refuse_reads) throw Failure("Не удалось прочитать задачу", Outcome::kAccessDenied);
    const auto task = tasks.find(name);
    if (task == tasks.end()) return {};
    const std::string& xml = task->second;
    const auto start = xml.find("<Command>");
    const auto end = xml.find("</Command>");
    if (!keeps_actions || start == std::string::npos || end == std::string::npos) {
      return {FoundLogonTask::Kind::kUnreadable, {}};
    }
    return {FoundLogonTask::Kind::kProgram, Unescaped(xml.substr(start + 9, end - start - 9))};
  }
  void Register(std::string_view name, std::string_view xml) override {
    calls.push_back("register " + std::string(name));
    Refuse();
    tasks[std::string(name)] = xml;
  }
  void Delete(std::string_view name) override {
    calls.push_back("delete " + std::string(name));
    Refuse();
    if (const auto task = tasks.find(name); task != tasks.end()) tasks.erase(task);
  }

  // A task of `name` whose action starts `program`, written as another copy of the panel would.
  void Put(const std::string& name, const std::string& program) {
    tasks[name] = "<Task><Actions><Exec><Command>" + program + "</Command></Exec></Actions></Task>";
  }

 private:
  void Refuse() const {
    if (refuse_for_rights) throw Failure("Не удалось записать задачу", Outcome::kAccessDenied);
  }
  static std::string Unescaped(std::string text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : kEntities) {
      for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
        text.replace(at, std::string(entity).size(), plain);
      }
    }
    return text;
  }
};

}  // namespace vel::fakes
