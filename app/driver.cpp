/*
 * Runs a text script against the live game, one command per line, and answers with JSON lines
 * holding a value or an error. run_line cuts a line into words with split and walks a chain of
 * command names; an object named in a command is found through resolve_address, and a name outside
 * the chain is looked up in the table filled by add_command. Built-in commands that need time to
 * pass step whole frames, while the others act between two frames. A failed command prints its
 * error and the script goes on; a quit, a closed window or the stop flag sets finished_ and ends
 * it early.
 */
#include "app/driver.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>

#include "engine/audio/audio_source.h"
#include "engine/input/input_service.h"
#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/platform/rewarded_video.h"
#include "engine/scene/json.h"
#include "engine/scene/types.h"
#include "engine/store/pref_store.h"
#include "engine/ui/widgets.h"

namespace hv {
namespace {
using Json = eng::Json;

// The map is built on first use. Commands are added by static initialisers in other source files,
// as autodrive does, and those may run before a map at namespace level would have been
// constructed.
std::map<std::string, Driver::Command>& extra_commands() {
  static std::map<std::string, Driver::Command> m;
  return m;
}

// Limits of what a script may ask: anything beyond is a mistake, not a test.
constexpr double kMostWaitSeconds = 3600;     // `wait`: an hour of game time
// 3600 seconds at 60 frames each make 216000, so `wait` and `frames` share one upper bound.
constexpr long long kMostFrames = 216000;     // `frames`: as many frames
constexpr double kMostClockSeconds = 3.2e9;   // `clock_advance`: a hundred years
constexpr double kMostPixels = 1e6;           // touch coordinates
// The largest 32-bit int: an index that passes this bound can be cast to int without overflow.
constexpr long long kMostIndex = 2147483647;  // a list entry [i]
constexpr long long kMostFinger = std::numeric_limits<long long>::max();  // 64-bit finger ids

// A finite decimal number, the whole word.
bool parse_number(const std::string& s, double& out) {
  // strtod would skip leading white space and read hexadecimal, so both are refused first. A
  // quoted word can start with a space. The cast matters because isspace is undefined for a
  // negative char.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])) ||
      s.find_first_of("xX") != std::string::npos)
    return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // otherwise refuse a good number.
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  // End at the terminator means the whole word was used: "12abc" stops at 'a' and is refused.
  // "inf" and "nan" do parse, so isfinite has to drop them.
  return end && *end == '\0' && std::isfinite(out) && errno != ERANGE;
}

// A whole number within [low, high], the whole word, in decimal.
bool parse_whole(const std::string& s, long long low, long long high, long long& out) {
  // Keeps out the white space strtoll would skip. A lone "-" gets past this test, but strtoll then
  // converts nothing and leaves end at the sign, so the last test refuses it.
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-' || s[0] == '+'))
    return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(s.c_str(), &end, 10);
  return end && *end == '\0' && errno != ERANGE && out >= low && out <= high;
}

// An argument of `call`: a number, true/false, null, or a string (a quoted word is always
// a string). A word that reads as a number beyond what a number may be is refused.
bool arg_value(const std::string& s, bool quoted, Json& out, std::string& error) {
  // Quoting is the way to pass a text that looks like something else: "5", "true" and "null" in
  // quotes stay strings.
  if (quoted) {
    out = s;
    return true;
  }
  if (s == "true" || s == "false") {
    out = s == "true";
    return true;
  }
  if (s == "null") {
    out = nullptr;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(s.c_str(), &end);
  // A partly numeric word such as 12abc, or a hexadecimal one such as 0x10, is passed on as text
  // and is no error.
  if (s.empty() || !end || *end != '\0' || s.find_first_of("xX") != std::string::npos) {
    out = s;  // not a decimal number: a word
    return true;
  }
  if (!std::isfinite(d) || errno == ERANGE) {
    error = "argument " + s + " is not a finite number (quote it for a text)";
    return false;
  }
  // Without a point or an exponent the number is whole and is kept as an integer. A double is
  // exact only up to 2^53, so 9007199254740993 would come out one lower. "5" is thus passed as an
  // integer and "5.0" as a double.
  if (s.find_first_of(".eEnNiI") == std::string::npos) {
    long long n = 0;
    if (!parse_whole(s, std::numeric_limits<long long>::min(),
                     std::numeric_limits<long long>::max(), n)) {
      error = "argument " + s + " is a whole number out of range";
      return false;
    }
    out = n;
    return true;
  }
  out = d;
  return true;
}

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool valid_utf8(std::string_view s) {
  // least[n] is the smallest code point that needs n continuation bytes; anything below it is an
  // overlong form. The bytes C0 80 give n = 1 and cp = 0, less than 0x80, and are refused.
  static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n = 0;
    uint32_t cp = 0;
    // The high bits of the first byte tell how many bytes follow, the low bits start the code
    // point. For C3 A9, n is 1 and cp is 3; the loop then makes 3 * 64 + 0x29 = 0xE9. A stray
    // continuation byte matches no pattern and falls to the last branch.
    if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07u;
    } else {
      return false;
    }
    // i + n is the last byte of the sequence; a text cut short in the middle of a character is
    // refused before anything past its end is read.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// One output line; false when a text in the value is not valid UTF-8.
bool json_line(const Json& j, std::string& out) {
  // dump throws on invalid UTF-8 under its default error handling; the exception ends here so that
  // a bad stored text fails one command and not the whole run.
  try {
    out = j.dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}
}  // namespace

Driver::Driver(GameApp& app, std::ostream& out) : app_(app), out_(out) {}

// A second command of the same name replaces the first. One named like a built-in is never
// reached, since run_line tries its own names first.
void Driver::add_command(const std::string& name, Command cmd) {
  extra_commands()[name] = std::move(cmd);
}

// Words end at a space or tab, and a '#' starts a comment only at the start of a word: a#b stays
// one word. Error is written only on failure, so the caller passes it in empty and tests it before
// the result, because an empty list also stands for a blank line.
std::vector<std::string> Driver::split(const std::string& line, std::string& error,
                                       std::vector<bool>* quoted) {
  std::vector<std::string> out;
  if (quoted) quoted->clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] == '#') break;
    const size_t start = i;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        // A backslash takes the next character as it is: \" gives a quote and \n gives the letter
        // n, not a line break. As the last character of the line it is plain text, and the quote
        // is then still unclosed.
        if (line[i] == '\\' && i + 1 < line.size()) {
          word += line[i + 1];
          i += 2;
          continue;
        }
        if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        }
        word += line[i++];
      }
      if (!closed) {
        error = "unclosed quote";
        return {};
      }
      // A quoted name may go on with a field: "Level Controller".field
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    // Judged by the first character in the line, since the word itself has lost its quotes. A
    // quoted name with a field after it counts as quoted too. Both lists grow together, so
    // quoted[i] belongs to word i.
    if (quoted) quoted->push_back(line[start] == '"');
    out.push_back(word);
  }
  return out;
}

// Echoes the command beside its value so that a reader can match them. run_line has already
// checked the line as UTF-8, so a failure here can be blamed on the value.
bool Driver::print_value(const std::string& line, const Json& value) {
  std::string text;
  if (!json_line(Json{{"cmd", line}, {"value", value}}, text))
    return fail(line, "the value holds a text that is not valid UTF-8");
  out_ << text << "\n";
  // Flushed for each answer, so that a program reading through a pipe sees it before the next
  // command runs.
  out_.flush();
  return true;
}

// Returns false in every case, so that a caller can report and leave in one statement.
bool Driver::fail(const std::string& line, const std::string& error) {
  // The command as written may itself be the bad text: shown with stand-ins for its faults.
  out_ << Json{{"cmd", line}, {"error", error}}.dump(-1, ' ', false, Json::error_handler_t::replace)
       << "\n";
  out_.flush();
  return false;
}

// Turns the outside stop flag into a quit of the game. finished_ is tested first, so the flag
// leads to one quit however often this is asked; without a flag set up, only finished_ counts.
bool Driver::stopped() {
  if (!finished_ && stop_ && stop_->load()) {
    app_.quit();
    finished_ = true;
  }
  return finished_;
}

// Each frame advances the game by a fixed 1/60 second whatever the real time taken. The stop flag
// is looked at before every frame, so a long wait can be cut short. Without a frontend there is no
// window to pump and the frames still run.
void Driver::frames(int n) {
  for (int i = 0; i < n && !stopped(); ++i) {
    if (app_.frontend() && !app_.frontend()->pump()) {
      app_.quit();
      finished_ = true;
      return;
    }
    app_.frame(1.0f / 60.0f);
  }
}

// Splits "Obj.field[3]" into the object part, the field and the index.
static bool split_field(const std::string& addr, std::string& obj, std::string& field, int& index) {
  // On return -1 means no index, -2 a malformed one, and 0 or more a list entry;
  // read_address_field uses -2 to choose its error text.
  index = -1;
  std::string a = addr;
  if (!a.empty() && a.back() == ']') {
    size_t open = a.rfind('[');
    if (open == std::string::npos) return false;
    long long i = 0;
    // For "Obj.field[3]" open is 9 and the size 12, so one character from position 10 is read:
    // "3".
    if (!parse_whole(a.substr(open + 1, a.size() - open - 2), 0, kMostIndex, i)) {
      index = -2;  // an index that is no list entry
      return false;
    }
    index = static_cast<int>(i);
    a = a.substr(0, open);
  }
  // The last dot parts object and field, but only after the last slash: "A/B.text" is field text
  // of A/B, while in "A.1/B" the dot belongs to an object's name and there is no field.
  size_t slash = a.rfind('/');
  size_t dot = a.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  obj = a.substr(0, dot);
  field = a.substr(dot + 1);
  return !obj.empty() && !field.empty();
}

// "@Type" stands for the object that carries a component of that type, for when its name is not
// known; any other text is looked up as an object name.
static eng::Object* object_part(eng::World& w, const std::string& name) {
  if (!name.empty() && name[0] == '@') {
    eng::Component* c = w.find_component(name.substr(1));
    return c ? &c->object() : nullptr;
  }
  return w.find_any(name);
}

bool Driver::read_address_field(const std::string& addr, Json& out, std::string& error) {
  std::string obj, field;
  int index;
  if (!split_field(addr, obj, field, index)) {
    error = index == -2 ? "bad index in " + addr + ": a whole number from 0 is needed"
                        : "no object \"" + addr + "\"";
    return false;
  }
  eng::Object* o = object_part(app_.world(), obj);
  if (!o) {
    error = "no object \"" + obj + "\"";
    return false;
  }
  // The address names no component, so the first one on the object that has a field of this name
  // answers; `get` is the way to pick a certain component.
  for (auto& c : o->components()) {
    if (!c->type()) continue;
    if (const eng::FieldInfo* f = c->type()->field(field)) {
      out = f->write(c.get());
      if (index >= 0) {
        // Checked before the entry is read: an index past the end, or one on a field that is no
        // list, is an error and not a null value.
        if (!out.is_array() || index >= static_cast<int>(out.size())) {
          error = "field " + field + " has no entry " + std::to_string(index);
          return false;
        }
        out = out[index];
      }
      return true;
    }
  }
  error = "no field " + field + " on " + o->path();
  return false;
}

eng::Object* Driver::resolve_address(const std::string& addr, std::string& error) {
  eng::World& w = app_.world();
  // The whole address is tried as an object first, so an object with a dot in its name can still
  // be reached. Only then is it read as a field whose text names the object, and that is followed
  // one step, no further.
  if (eng::Object* o = object_part(w, addr)) return o;
  Json v;
  std::string ferr;
  if (read_address_field(addr, v, ferr)) {
    if (v.is_string())
      if (eng::Object* o = w.find_any(v.get<std::string>())) return o;
    error = addr + " refers to no object";
    return nullptr;
  }
  error = ferr;
  return nullptr;
}

bool Driver::do_get(const std::vector<std::string>& a, const std::string& line, std::string& err) {
  if (a.size() != 4) {
    err = "usage: get A COMPONENT FIELD";
    return false;
  }
  const eng::ComponentType* t = eng::find_component_type(a[2]);
  if (!t) {
    err = "unknown component " + a[2];
    return false;
  }
  std::string fname = a[3];
  int index = -1;
  if (!fname.empty() && fname.back() == ']') {
    size_t open = fname.rfind('[');
    long long i = 0;
    if (open == std::string::npos ||
        !parse_whole(fname.substr(open + 1, fname.size() - open - 2), 0, kMostIndex, i)) {
      err = "bad field index: a whole number from 0 is needed";
      return false;
    }
    index = static_cast<int>(i);
    fname = fname.substr(0, open);
  }
  const eng::FieldInfo* f = t->field(fname);
  if (!f) {
    err = "no field " + fname + " on " + a[2];
    return false;
  }
  Json v;
  // A shared field belongs to the type and not to one object, so A is not looked up and any word
  // will do in its place.
  if (f->shared) {
    v = f->write(nullptr);
  } else {
    eng::Object* o = resolve_address(a[1], err);
    if (!o) return false;
    eng::Component* c = o->get_by_type_name(a[2]);
    if (!c) {
      err = o->path() + " carries no " + a[2];
      return false;
    }
    v = f->write(c);
  }
  if (index >= 0) {
    if (!v.is_array() || index >= static_cast<int>(v.size())) {
      err = "field " + fname + " has no entry " + std::to_string(index);
      return false;
    }
    v = v[index];
  }
  return print_value(line, v);
}

bool Driver::run_line(const std::string& raw) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  if (!valid_utf8(line)) return fail(line, "the line is not valid UTF-8");
  std::string err;
  std::vector<bool> quoted;
  auto a = split(line, err, &quoted);
  // Tested before the empty list below, which would otherwise let an unclosed quote pass as a
  // blank line.
  if (!err.empty()) return fail(line, err);
  if (a.empty()) return true;
  const std::string& cmd = a[0];
  eng::World& w = app_.world();
  // What the command destroys is deleted when it is over (frames delete their own).
  eng::World::DestroyScope scope(w);
  double num = 0;

  if (cmd == "wait" || cmd == "frames") {
    int n = 0;
    long long whole = 0;
    if (cmd == "wait") {
      if (a.size() != 2 || !parse_number(a[1], num) || num < 0 || num > kMostWaitSeconds)
        return fail(line, "usage: wait S, with S seconds from 0 to " +
                              std::to_string(static_cast<int>(kMostWaitSeconds)));
      // Rounded to the nearest frame: 0.01 s gives 0.6 + 0.5 and so one frame, while 0.008 s gives
      // 0.98 and so none.
      n = static_cast<int>(num * 60.0 + 0.5);
    } else {
      if (a.size() != 2 || !parse_whole(a[1], 0, kMostFrames, whole))
        return fail(line, "usage: frames N, with N a whole number from 0 to " +
                              std::to_string(kMostFrames));
      n = static_cast<int>(whole);
    }
    // A runner, when set, takes over the stepping for `wait` and `frames` only; click and key
    // below call frames themselves.
    if (frame_runner_)
      frame_runner_(n);
    else
      frames(n);
    return true;
  }
  if (cmd == "call") {
    if (a.size() < 4) return fail(line, "usage: call A COMPONENT OPERATION [ARGS]");
    eng::Object* o = resolve_address(a[1], err);
    if (!o) return fail(line, err);
    eng::Component* c = o->get_by_type_name(a[2]);
    if (!c) return fail(line, o->path() + " carries no " + a[2]);
    const eng::OpInfo* op = c->type()->op(a[3]);
    if (!op) return fail(line, a[2] + " has no operation " + a[3]);
    Json args = Json::array();
    // Arguments start at the fifth word, and one bad argument fails the command before the
    // operation is called.
    for (size_t i = 4; i < a.size(); ++i) {
      Json v;
      if (!arg_value(a[i], quoted[i], v, err)) return fail(line, err);
      args.push_back(std::move(v));
    }
    // An operation reports failure by a text; an empty one means it worked.
    std::string e = op->call(c, args);
    if (!e.empty()) return fail(line, a[2] + "." + a[3] + ": " + e);
    return true;
  }
  if (cmd == "clock_advance") {
    // The bound is on the size of the number, so negative seconds are accepted too.
    if (a.size() != 2 || !parse_number(a[1], num) || std::fabs(num) > kMostClockSeconds)
      return fail(line, "usage: clock_advance S, with S seconds within a hundred years");
    eng::clock_advance(num);
    return true;
  }
  if (cmd == "pause") {
    w.send_pause(true);
    return true;
  }
  if (cmd == "resume") {
    w.send_pause(false);
    return true;
  }
  if (cmd == "quit") {
    app_.quit();
    finished_ = true;
    return true;
  }
  if (cmd == "crash") {
    // SIGKILL cannot be caught and drops whatever is still buffered, so earlier answers are
    // written out first.
    out_.flush();
    std::raise(SIGKILL);  // no notification, no commit: as if the process were killed
    // Reached only if the signal did not end the process; 137 is 128 + 9, what a shell reports for
    // a process killed by SIGKILL.
    std::_Exit(137);
  }
  if (cmd == "pref") {
    if (a.size() != 2) return fail(line, "usage: pref KEY");
    auto& p = eng::prefs();
    // A key that is not stored is no error: both type and value are then printed as null.
    Json v = nullptr, type = nullptr;
    if (auto t = p.type_of(a[1])) {
      type = eng::pref_type_name(*t);
      if (*t == eng::PrefType::Int)
        v = p.get_int(a[1]);
      else if (*t == eng::PrefType::Float)
        v = p.get_float(a[1]);
      else
        v = p.get_string(a[1]);
    }
    std::string text;
    if (!json_line(Json{{"cmd", line}, {"type", type}, {"value", v}}, text))
      return fail(line, "the stored text is not valid UTF-8");
    out_ << text << "\n";
    out_.flush();
    return true;
  }
  if (cmd == "get") {
    if (!do_get(a, line, err)) return fail(line, err);
    return true;
  }
  if (cmd == "active") {
    if (a.size() != 2) return fail(line, "usage: active A");
    eng::Object* o = resolve_address(a[1], err);
    if (!o) return fail(line, err);
    return print_value(line, o->active_in_hierarchy());
  }
  if (cmd == "text") {
    if (a.size() != 2) return fail(line, "usage: text A");
    eng::Object* o = resolve_address(a[1], err);
    if (!o) return fail(line, err);
    eng::Text* t = o->get<eng::Text>();
    if (!t) return fail(line, o->path() + " shows no text");
    return print_value(line, t->text);
  }
  if (cmd == "rect") {
    if (a.size() != 2) return fail(line, "usage: rect A");
    eng::Object* o = resolve_address(a[1], err);
    if (!o) return fail(line, err);
    // Laid out anew first, so that the rectangle takes in what earlier commands changed since the
    // last frame.
    app_.ui().layout(w);
    const eng::UiItem* item = app_.ui().item_of(o->id());
    if (!item) return fail(line, o->path() + " is not on a canvas");
    if (item->world_space) return fail(line, o->path() + " is on a canvas in the 3D scene");
    // Window pixels from the top-left: where a finger lands on it.
    print_value(
        line,
        Json{{"x", item->rect.x}, {"y", item->rect.y}, {"w", item->rect.w}, {"h", item->rect.h}});
    return true;
  }
  if (cmd == "scene") {
    return print_value(line, w.scene_name());
  }
  if (cmd == "sounds") {
    if (a.size() != 1) return fail(line, "usage: sounds");
    print_value(line, eng::take_started_clips());
    return true;
  }
  if (cmd == "click" || cmd == "press" || cmd == "release") {
    if (a.size() != 2) return fail(line, "usage: " + cmd + " A");
    eng::Object* o = resolve_address(a[1], err);
    if (!o) return fail(line, err);
    // Only a new press has to be possible. A release skips the test, so the finger can be lifted
    // even when the item was hidden or covered while held.
    if (cmd != "release") {
      std::string why = app_.ui().why_not_clickable(w, *o);
      if (!why.empty()) return fail(line, o->path() + " cannot be pressed: " + why);
    }
    app_.ui().layout(w);
    const eng::UiItem* item = app_.ui().item_of(o->id());
    if (!item) return fail(line, o->path() + " is not on a canvas");
    glm::vec2 c = item->rect.centre();
    // A scripted finger of its own, through the same path as a player's.
    constexpr int64_t kDriverFinger = 9001;
    auto& in = eng::input();
    // Press and release use the same finger id, so a `release` ends the earlier `press`; until
    // then the finger stays down over the frames between.
    if (cmd == "click" || cmd == "press") in.inject_touch_down(kDriverFinger, c.x, c.y);
    // A frame between down and up lets the game see the touch held; with both in one frame it
    // could miss it. The frame after the release lets the click take effect before the next
    // command.
    if (cmd == "click") frames(1);
    if (cmd == "click" || cmd == "release") in.inject_touch_up(kDriverFinger);
    frames(1);
    return true;
  }
  if (cmd == "touch_down" || cmd == "touch_move") {
    long long id = 0;
    double x, y;
    // x and y have no value until parse_number fills them; the order of the tests makes sure both
    // were read before their size is compared.
    if (a.size() != 4 || !parse_whole(a[1], 0, kMostFinger, id) || !parse_number(a[2], x) ||
        !parse_number(a[3], y) || std::fabs(x) > kMostPixels || std::fabs(y) > kMostPixels)
      return fail(line, "usage: " + cmd + " ID X Y, with a whole ID and pixels within a million");
    // No frame is stepped here, so a script can place several fingers for the same frame and must
    // then ask for frames itself.
    if (cmd == "touch_down")
      eng::input().inject_touch_down(id, static_cast<float>(x), static_cast<float>(y));
    else
      eng::input().inject_touch_move(id, static_cast<float>(x), static_cast<float>(y));
    return true;
  }
  if (cmd == "touch_up") {
    long long id = 0;
    if (a.size() != 2 || !parse_whole(a[1], 0, kMostFinger, id))
      return fail(line, "usage: touch_up ID, with a whole ID");
    eng::input().inject_touch_up(id);
    return true;
  }
  if (cmd == "key" || cmd == "key_down" || cmd == "key_up") {
    if (a.size() != 2) return fail(line, "usage: " + cmd + " K");
    if (eng::InputState::key_from_name(a[1]) == 0) return fail(line, "unknown key " + a[1]);
    if (cmd != "key_up") eng::input().inject_key_down(a[1]);
    // Held for one frame. The release is injected after it and no further frame follows, so unlike
    // a click it is seen only when the script next steps.
    if (cmd == "key") {
      frames(1);
      eng::input().inject_key_up(a[1]);
    }
    if (cmd == "key_up") eng::input().inject_key_up(a[1]);
    return true;
  }
  if (cmd == "ad") {
    using A = eng::RewardedVideoService::Answer;
    if (a.size() != 2 || (a[1] != "complete" && a[1] != "close" && a[1] != "fail"))
      return fail(line, "usage: ad complete|close|fail");
    eng::RewardedVideoService::instance().set_answer(a[1] == "complete" ? A::Complete
                                                     : a[1] == "close"  ? A::Close
                                                                        : A::Fail);
    return true;
  }
  if (cmd == "screenshot") {
    if (a.size() != 2) return fail(line, "usage: screenshot FILE");
    if (!app_.frontend()) return fail(line, "screenshot needs a window");
    if (!app_.frontend()->screenshot(a[1], err)) return fail(line, err);
    return true;
  }
  auto it = extra_commands().find(cmd);
  if (it != extra_commands().end()) {
    // The command gets all the words with its own name at 0, so one argument means a size of 2, as
    // autodrive tests.
    if (!it->second(*this, a, line, err)) return fail(line, err);
    return true;
  }
  return fail(line, "unknown command " + cmd);
}

bool Driver::run_script(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  bool ok = true;
  while (!stopped() && std::getline(in, line)) ok = run_line(line) && ok;
  return ok;
}

}  // namespace hv
