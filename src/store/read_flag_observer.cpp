/*
 * Keeps one process-wide observer behind a mutex and calls it for whoever changes read flags. The
 * mutex guards only the pointer, not the call.
 */
#include "store/read_flag_observer.h"

#include <memory>
#include <mutex>
#include <utility>

namespace {

std::mutex& ObserverMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const ReadFlagObserver>& Observer() {
  static std::shared_ptr<const ReadFlagObserver> observer;
  return observer;
}

}  // namespace

void SetReadFlagObserver(ReadFlagObserver observer) {
  auto installed =
      observer ? std::make_shared<const ReadFlagObserver>(std::move(observer)) : nullptr;
  std::lock_guard<std::mutex> lock(ObserverMutex());
  Observer() = std::move(installed);
}

std::string NotifyReadFlagObserver(const std::string& url,
                                   const std::vector<ReadFlagChange>& changes) {
  std::shared_ptr<const ReadFlagObserver> observer;
  {
    std::lock_guard<std::mutex> lock(ObserverMutex());
    // The copied pointer keeps the observer alive if another thread replaces it during the call.
    // So an old observer may still be running after SetReadFlagObserver returns, and what it
    // captured must allow for that.
    observer = Observer();
  }
  // Called outside the mutex: an observer that writes a file must not hold back other markers.
  return observer ? (*observer)(url, changes) : std::string();
}
