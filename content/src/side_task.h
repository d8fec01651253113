#pragma once
// Work that runs on a second thread beside the calling one.
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace vux::formats::detail {

// Starts `work` on a thread of its own; without a thread to be had, it runs
// when waited for. The destructor waits too, so nothing the work uses may
// end before the task.
class SideTask {
 public:
  explicit SideTask(std::function<void()> work) : work_(std::move(work)) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
  }
  ~SideTask() {
    if (thread_.joinable()) thread_.join();
  }
  SideTask(const SideTask&) = delete;
  SideTask& operator=(const SideTask&) = delete;

  // Returns once the work has ended, with its exception if it threw.
  void Wait() {
    if (thread_.joinable()) {
      thread_.join();
    } else if (!ran_) {
      Run();
    }
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  void Run() {
    ran_ = true;
    try {
      work_();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  std::function<void()> work_;
  std::exception_ptr failure_;
  bool ran_ = false;
  std::thread thread_;
};

}  // namespace vux::formats::detail
