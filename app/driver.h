#pragma once
// The automation driver: runs a script of commands against the game, one a line,
// printing one JSON line per query on stdout.
#include <atomic>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/game_app.h"

namespace hv {

class Driver {
 public:
  Driver(GameApp& app, std::ostream& out);
  // Runs every line; returns false when any command failed.
  bool run_script(const std::string& text);
  // Runs one line; returns false when it failed (the error is printed).
  bool run_line(const std::string& line);
  bool finished() const { return finished_; }
  // A flag (set by a signal handler) that ends the run between two frames, as a quit.
  void set_stop_flag(const std::atomic<bool>* flag) { stop_ = flag; }
  // Splits a line into words; quoted words keep their spaces.
  static std::vector<std::string> split(const std::string& line, std::string& error,
                                        std::vector<bool>* quoted = nullptr);
  // Extension point for commands that other layers add (autodrive, ad).
  using Command = std::function<bool(Driver&, const std::vector<std::string>& args,
                                     const std::string& line, std::string& error)>;
  static void add_command(const std::string& name, Command cmd);
  // Prints a query's line; false (an error line instead) when a text in it is not UTF-8.
  bool print_value(const std::string& line, const eng::Json& value);
  // Resolves an address (name, path, Object.field[i], @Component) to an object.
  eng::Object* resolve_address(const std::string& addr, std::string& error);
  // Runs n frames of 1/60 s.
  void frames(int n);
  // Hands the frames of `wait` and `frames` to this instead of running them at once (a page
  // runs them from its own frame callback, a few at a time, so the page never freezes).
  void defer_frames(std::function<void(int)> runner) { frame_runner_ = std::move(runner); }
  GameApp& app() { return app_; }

 private:
  bool fail(const std::string& line, const std::string& error);
  bool do_get(const std::vector<std::string>& a, const std::string& line, std::string& err);
  bool read_address_field(const std::string& addr, eng::Json& out, std::string& error);

  GameApp& app_;
  std::ostream& out_;
  bool finished_ = false;
  const std::atomic<bool>* stop_ = nullptr;
  bool stopped();
  std::function<void(int)> frame_runner_;
};

}  // namespace hv
