#pragma once
// A folder of tables by name with their row counts; a missing table or a refused open fails
// with the text a provider would give. Records every call in order.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/database.h"
#include "platform/failure.h"

namespace vel::fakes {

class FakeDatabase : public Database {
 public:
  std::map<std::string, long> tables;       // "SELECT * from <name>" finds these
  std::optional<std::string> open_failure;  // the provider's text when the open fails
  std::vector<std::string> calls;           // "open <string>", "close", "execute <q>", "count <q>"
  bool open = false;

  bool Connected() const override { return open; }
  void Open(std::string_view connection_string) override {
    calls.push_back("open " + std::string(connection_string));
    if (open_failure) throw Failure(*open_failure);
    open = true;
  }
  void Close() override {
    calls.emplace_back("close");
    open = false;
  }
  void Execute(std::string_view query) override {
    calls.push_back("execute " + std::string(query));
    RowsOf(query);
  }
  long CountRows(std::string_view query) override {
    calls.push_back("count " + std::string(query));
    return RowsOf(query);
  }

 private:
  long RowsOf(std::string_view query) const {
    if (!open) throw Failure("Operation is not allowed when the object is closed.");
    constexpr std::string_view kSelect = "SELECT * from ";
    if (query.substr(0, kSelect.size()) == kSelect) {
      const auto table = tables.find(std::string(query.substr(kSelect.size())));
      if (table != tables.end()) return table->second;
    }
    throw Failure("File '" + std::string(query.substr(kSelect.size())) + ".dbf' does not exist.");
  }
};

}  // namespace vel::fakes
