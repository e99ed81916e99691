/*
 * Tests the start-at-logon feature. TaskXml renders a task definition from a user SID and a
 * program path, and TaskName builds the task's name from a user name. HasHiddenStartSwitch looks
 * for /tray in a command line. StartsAtLogon reads the task through a FakeLogonTasks scheduler,
 * and ToggleStartAtLogon changes it, asking through FakeDialogs before it takes over another
 * copy's task. The decision table resets both fakes for each row, seeds the task, then compares
 * the check, any refusal, the task left behind and the confirmation box.
 */
#include "main/logon_start.h"

#include <gtest/gtest.h>

#include "fakes/fake_dialogs.h"
#include "fakes/fake_logon_tasks.h"
#include "platform/failure.h"

namespace vel::logon {
namespace {

// kOtherProgram differs from kProgram in its folder, so a task naming it belongs to another copy
// of the panel.
constexpr const char* kProgram = "C:\\Clinic\\vel_client.exe";
constexpr const char* kOtherProgram = "D:\\Old panel\\vel_client.exe";
// Both Arrange and Now look the task up by this exact name, so TaskName must produce it.
const std::string kTaskName = "Запись на прием - Регистратор";

// The task as Microsoft's task schema (version 1.2) writes it: a logon trigger and the
// interactive token of one user, highest available run level, the program in its folder with
// /tray, no time limit, not held back or ended on battery power. The folder's "&" is escaped.
TEST(LogonTaskXml, IsTheSchemasTaskForThatUserAndProgram) {
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
      "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
      "  <Triggers>\n"
      "    <LogonTrigger>\n"
      "      <Enabled>true</Enabled>\n"
      "      <UserId>S-1-5-21-1-2-3-1001</UserId>\n"
      "    </LogonTrigger>\n"
      "  </Triggers>\n"
      "  <Principals>\n"
      "    <Principal id=\"Author\">\n"
      "      <UserId>S-1-5-21-1-2-3-1001</UserId>\n"
      "      <LogonType>InteractiveToken</LogonType>\n"
      "      <RunLevel>HighestAvailable</RunLevel>\n"
      "    </Principal>\n"
      "  </Principals>\n"
      "  <Settings>\n"
      "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
      "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
      "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
      "    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\n"
      "    <Enabled>true</Enabled>\n"
      "  </Settings>\n"
      "  <Actions Context=\"Author\">\n"
      "    <Exec>\n"
      "      <Command>C:\\Клиника &amp; К\\vel_client.exe</Command>\n"
      "      <Arguments>/tray</Arguments>\n"
      "      <WorkingDirectory>C:\\Клиника &amp; К</WorkingDirectory>\n"
      "    </Exec>\n"
      "  </Actions>\n"
      "</Task>\n";
  EXPECT_EQ(TaskXml("S-1-5-21-1-2-3-1001", "C:\\Клиника & К\\vel_client.exe"), expected);
}

// Neither markup nor a text that looks like one of the template's marks leaks into the task.
TEST(LogonTaskXml, EscapesWhatWouldBreakTheXml) {
  // Both arguments carry <, > and double quotes next to brace marks; the checks expect each of
  // those three characters as its entity, while the brace text stays literal in the user id, the
  // command and the working folder cut from it.
  const std::string xml = TaskXml("S-1<\"x\">{folder}", "C:\\a<b>\"c\"{user}\\vel_client.exe");
  EXPECT_NE(xml.find("<UserId>S-1&lt;&quot;x&quot;&gt;{folder}</UserId>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Command>C:\\a&lt;b&gt;&quot;c&quot;{user}\\vel_client.exe</Command>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<WorkingDirectory>C:\\a&lt;b&gt;&quot;c&quot;{user}</WorkingDirectory>"), std::string::npos)
      << xml;
}

TEST(LogonTaskName, NamesTheUser) { EXPECT_EQ(TaskName("Регистратор"), kTaskName); }

TEST(HiddenStartSwitch, IsReadAsAWordInAnyCase) {
  // A switch counts only as its own token, in any letter case, bounded by spaces, tabs or quotes;
  // a prefix (a/tray), a suffix (/trayx), a shorter word, no slash or a dash does not count.
  const struct {
    const char* command_line;
    bool hidden;
  } rows[] = {
      {"", false},       {"/tray", true}, {"/TRAY", true}, {"  /Tray  ", true}, {"\"/tray\"", true}, {"/x /tray", true},
      {"/trayx", false}, {"/tra", false}, {"tray", false}, {"-tray", false},    {"\t/tray\t", true}, {"a/tray", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command_line);
    EXPECT_EQ(HasHiddenStartSwitch(row.command_line), row.hidden);
  }
}

// kThisProgramOtherCase stores this program's path quoted and upper-cased; kUnreadable stores a
// task whose action cannot be read.
enum class Before { kAbsent, kThisProgram, kThisProgramOtherCase, kOtherProgram, kUnreadable };
// Now reports kThisProgram only when the found program equals kProgram exactly; any other program
// is kOtherProgram.
enum class After { kAbsent, kThisProgram, kOtherProgram, kUnreadable };

struct Row {
  const char* name;
  Before before;
  bool checked;            // the item's check before the click
  bool confirm_answer;     // OK or Cancel, if a box comes
  bool refuse_for_rights;  // the scheduler refuses changes
  After after;
  // True when exactly one confirmation box is expected; otherwise none may appear.
  bool confirm_shown;
  bool refused;  // the click ends in a failure for lack of rights
};

class LogonDecision : public ::testing::Test {
 protected:
  // kUnreadable writes the raw task text straight into the map instead of going through Put, so
  // the stored task has no action.
  void Arrange(Before before) {
    switch (before) {
      case Before::kAbsent:
        break;
      case Before::kThisProgram:
        tasks.Put(kTaskName, kProgram);
        break;
      case Before::kThisProgramOtherCase:
        tasks.Put(kTaskName, "\"c:\\CLINIC\\VEL_CLIENT.EXE\"");
        break;
      case Before::kOtherProgram:
        tasks.Put(kTaskName, kOtherProgram);
        break;
      case Before::kUnreadable:
        tasks.tasks[kTaskName] = "<Task/>";
        break;
    }
  }
  // Reads through a separate fake that copies only the task map, so the checked fake's refusal
  // flags and call log are not touched by reading back.
  After Now() {
    fakes::FakeLogonTasks reader;
    reader.tasks = tasks.tasks;
    const FoundLogonTask found = reader.Find(kTaskName);
    switch (found.kind) {
      case FoundLogonTask::Kind::kAbsent:
        return After::kAbsent;
      case FoundLogonTask::Kind::kUnreadable:
        return After::kUnreadable;
      case FoundLogonTask::Kind::kProgram:
        return found.program == kProgram ? After::kThisProgram : After::kOtherProgram;
    }
    // Reached only if kind holds a value outside the enum.
    return After::kUnreadable;
  }

  fakes::FakeLogonTasks tasks;
  fakes::FakeDialogs dialogs;
};

TEST_F(LogonDecision, TheClickTurnsTheTaskOnOrOffOrAsksFirst) {
  const Row rows[] = {
      {"absent: registered", Before::kAbsent, false, true, false, After::kThisProgram, false, false},
      {"this program: deleted", Before::kThisProgram, true, true, false, After::kAbsent, false, false},
      {"this program, other case and quoted: deleted", Before::kThisProgramOtherCase, true, true, false, After::kAbsent,
       false, false},
      {"action unreadable (Wine): counts as this program, deleted", Before::kUnreadable, true, true, false,
       After::kAbsent, false, false},
      {"another copy, OK: replaced", Before::kOtherProgram, false, true, false, After::kThisProgram, true, false},
      {"another copy, Cancel: kept", Before::kOtherProgram, false, false, false, After::kOtherProgram, true, false},
      {"absent, no rights: refused, nothing made", Before::kAbsent, false, true, true, After::kAbsent, false, true},
      {"this program, no rights: refused, kept", Before::kThisProgram, true, true, true, After::kThisProgram, false,
       true},
      {"another copy, OK, no rights: refused, kept", Before::kOtherProgram, false, true, true, After::kOtherProgram,
       true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Fresh fakes for each row, so no flag, queued answer or stored task carries over from the
    // previous row.
    tasks = {};
    dialogs = {};
    Arrange(row.before);
    tasks.refuse_for_rights = row.refuse_for_rights;
    // A single answer covers at most one box; rows that expect no box leave it unused.
    dialogs.confirm_answers = {row.confirm_answer};
    EXPECT_EQ(StartsAtLogon(tasks, kProgram), row.checked);
    bool refused = false;
    // Only a Failure is caught here: a refusal for lack of rights sets refused, while any other
    // Failure leaves it false and fails the row.
    try {
      ToggleStartAtLogon(tasks, dialogs, kProgram);
    } catch (const Failure& failure) {
      refused = failure.ForLackOfRights();
    }
    EXPECT_EQ(refused, row.refused);
    EXPECT_EQ(Now(), row.after);
    ASSERT_EQ(dialogs.shown.size(), row.confirm_shown ? 1u : 0u);
    if (row.confirm_shown) {
      const fakes::ShownBox& box = dialogs.shown[0];
      EXPECT_EQ(box.kind, "confirm");
      EXPECT_EQ(box.caption, "Запускать при входе в Windows");
      // The box must name both programs: the one the existing task runs and this one.
      EXPECT_NE(box.text.find(kOtherProgram), std::string::npos) << box.text;
      EXPECT_NE(box.text.find(kProgram), std::string::npos) << box.text;
    }
    // After a change the check reads the new state: on only when this program starts.
    if (!row.refused) {
      EXPECT_EQ(StartsAtLogon(tasks, kProgram), Now() == After::kThisProgram);
    }
  }
}

// A scheduler that keeps no action (Wine) still reads as on after the item turned it on.
TEST_F(LogonDecision, ASchedulerThatDropsTheActionStillReadsOn) {
  // With keeps_actions off, the fake drops the action when it stores a task; the first toggle must
  // still read as on, and the second must delete the task without asking.
  tasks.keeps_actions = false;
  ToggleStartAtLogon(tasks, dialogs, kProgram);
  EXPECT_TRUE(StartsAtLogon(tasks, kProgram));
  ToggleStartAtLogon(tasks, dialogs, kProgram);
  EXPECT_FALSE(StartsAtLogon(tasks, kProgram));
  EXPECT_TRUE(tasks.tasks.empty());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(LogonDecision, ARefusedReadChangesNothing) {
  tasks.refuse_reads = true;
  EXPECT_THROW(StartsAtLogon(tasks, kProgram), Failure);
  EXPECT_THROW(ToggleStartAtLogon(tasks, dialogs, kProgram), Failure);
  // Each call fails at its first find, so the log holds exactly two finds and no write or delete.
  EXPECT_EQ(tasks.calls, (std::vector<std::string>{"find " + kTaskName, "find " + kTaskName}));
}

}  // namespace
}  // namespace vel::logon
