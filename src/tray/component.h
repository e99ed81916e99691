#pragma once
// The owned-component base of the tray icon: an owner, a name and tag, and the two state
// flags the component reads (sitting in a designer; properties being read in).
#include <string>

namespace vel::tray {

struct ComponentState {
  bool designing = false;
};

class TComponent {
 public:
  explicit TComponent(const void* owner, ComponentState state = {}) : owner_(owner), designing_(state.designing) {}
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const void* Owner() const { return owner_; }
  bool Designing() const { return designing_; }
  bool Loading() const { return loading_; }
  // Brackets the assignments that stand for the form description.
  void BeginLoading() { loading_ = true; }
  void EndLoading() { loading_ = false; }

  std::string Name;
  int Tag = 0;

 private:
  const void* owner_;
  bool designing_;
  bool loading_ = false;
};

}  // namespace vel::tray
