#pragma once
// Signatures by file name as asked: a file not listed carries none. Every question is recorded.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/signature.h"

namespace vel::fakes {

class FakeSignatureCheck : public SignatureCheck {
 public:
  std::map<std::string, Signature, std::less<>> by_name;
  std::vector<std::string> asked;

  Signature Of(std::string_view path) override {
    asked.emplace_back(path);
    const auto found = by_name.find(path);
    return found == by_name.end() ? Signature{} : found->second;
  }
};

inline Signature SignedBy(std::string name) {
  return {Signature::State::kTrusted, "CN=" + name + ", O=" + name + ", C=RU", std::move(name), {}};
}

}  // namespace vel::fakes
