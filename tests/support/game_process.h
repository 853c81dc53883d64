#pragma once
// The game's own binary as a child process: its arguments and environment, stdout and
// stderr kept in files, signals sent to it, and how it ended (its code, its signal, or
// still running when the time allowed was over, in which case it is killed).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace test {

// The binary of this build (game_process.cpp: the build folder's path reaches only it).
std::string game_binary();

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class GameProcess {
 public:
  struct End {
    int code = -1;       // exit code, when it exited
    int signal = 0;      // the signal that ended it, when one did
    bool hung = false;   // still running when the time was up (then killed)
    double seconds = 0;  // from the start to the end
    std::string out, err;
  };

  // Starts the game with args; env entries "NAME=value" are added to (or replace) ours.
  GameProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    static int n = 0;
    base_ = (std::filesystem::temp_directory_path() /
             ("hv_proc_" + std::to_string(::getpid()) + "_" + std::to_string(n++)))
                .string();
    started_ = std::chrono::steady_clock::now();
    pid_ = ::fork();
    if (pid_ == 0) {
      int o = ::open((base_ + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = ::open((base_ + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int in = ::open("/dev/null", O_RDONLY);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::dup2(in, 0);
      for (const std::string& kv : env) ::putenv(const_cast<char*>(kv.c_str()));
      std::vector<char*> argv;
      std::string bin = game_binary();
      argv.push_back(bin.data());
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(bin.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~GameProcess() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove(base_ + ".out", ec);
    std::filesystem::remove(base_ + ".err", ec);
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  std::string out_so_far() const { return read_text(base_ + ".out"); }
  std::string err_so_far() const { return read_text(base_ + ".err"); }
  // Waits until stdout holds `text`; false when the process ended or time ran out first.
  bool wait_for_out(const std::string& text, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (out_so_far().find(text) != std::string::npos) return true;
      if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
      if (ended_) return out_so_far().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void send(int sig) {
    if (!ended_) ::kill(pid_, sig);
  }
  // Waits for the end, at most `seconds` (then kills it and says it hung).
  End wait(double seconds) {
    End end;
    auto until = started_ + std::chrono::duration<double>(seconds);
    while (!ended_) {
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        ended_ = true;
        break;
      }
      if (std::chrono::steady_clock::now() > until) {
        end.hung = true;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        ended_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    end.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    if (!end.hung) {
      if (WIFEXITED(status_)) end.code = WEXITSTATUS(status_);
      if (WIFSIGNALED(status_)) end.signal = WTERMSIG(status_);
    }
    end.out = out_so_far();
    end.err = err_so_far();
    return end;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
  std::string base_;
  std::chrono::steady_clock::time_point started_;
};

// Runs the game to its end (at most `seconds`).
inline GameProcess::End run_game(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env = {}, double seconds = 120) {
  GameProcess p(args, env);
  return p.wait(seconds);
}

}  // namespace test
