#pragma once
// Two pieces of work that only read shared data, run at the same time.
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace vux::formats::detail {

// Runs `beside` on a second thread while `here` runs on the calling thread,
// and returns once both have ended. Without a thread to be had, `beside` runs
// after `here`. An exception of either leaves only after both have ended;
// `here`'s comes first.
template <class Beside, class Here>
void RunSideBySide(Beside&& beside, Here&& here) {
  std::exception_ptr beside_failure;
  const auto guarded = [&] {
    try {
      beside();
    } catch (...) {
      beside_failure = std::current_exception();
    }
  };
  std::thread thread;
  try {
    thread = std::thread(guarded);
  } catch (const std::system_error&) {
  }
  try {
    here();
  } catch (...) {
    if (thread.joinable()) thread.join();
    throw;
  }
  if (thread.joinable()) {
    thread.join();
  } else {
    guarded();
  }
  if (beside_failure) std::rethrow_exception(beside_failure);
}

}  // namespace vux::formats::detail
