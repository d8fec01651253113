#pragma once
// An X server of a test's own: Xvfb (1024 x 768, 24 bits) on the first
// display from a starting number that no other server holds; stopped when
// the object goes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace vux::game::testing {

class VirtualDisplay {
 public:
  explicit VirtualDisplay(int first = 200 + static_cast<int>(getpid() % 700)) {
    namespace fs = std::filesystem;
    for (int number = first; number < first + 120 && !ready_; ++number) {
      const std::string n = std::to_string(number);
      std::error_code ec;
      if (fs::exists("/tmp/.X11-unix/X" + n, ec) || fs::exists("/tmp/.X" + n + "-lock", ec)) continue;
      const pid_t pid = fork();
      if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", (":" + n).c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
        _exit(127);
      }
      for (int i = 0; i < 100 && !ready_; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // it lost the display to another server
        ready_ = fs::exists("/tmp/.X11-unix/X" + n, ec);
        if (!ready_) usleep(50000);
      }
      if (ready_) {
        pid_ = pid;
        name_ = ":" + n;
      } else {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  bool ready() const { return ready_; }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string name_;
};

}  // namespace vux::game::testing
