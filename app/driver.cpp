#include "app/driver.h"

#include <csignal>
#include <cstdlib>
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

std::map<std::string, Driver::Command>& extra_commands() {
  static std::map<std::string, Driver::Command> m;
  return m;
}

bool parse_number(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end && *end == '\0';
}

// An argument of `call`: a number, true/false, null, or a string.
Json arg_value(const std::string& s) {
  double d;
  if (s == "true") return true;
  if (s == "false") return false;
  if (s == "null") return nullptr;
  if (parse_number(s, d)) {
    if (s.find_first_of(".eE") == std::string::npos) return static_cast<long long>(d);
    return d;
  }
  return s;
}
}  // namespace

Driver::Driver(GameApp& app, std::ostream& out) : app_(app), out_(out) {}

void Driver::add_command(const std::string& name, Command cmd) {
  extra_commands()[name] = std::move(cmd);
}

std::vector<std::string> Driver::split(const std::string& line, std::string& error) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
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
    out.push_back(word);
  }
  return out;
}

void Driver::print_value(const std::string& line, const Json& value) {
  out_ << Json{{"cmd", line}, {"value", value}}.dump() << "\n";
  out_.flush();
}

bool Driver::fail(const std::string& line, const std::string& error) {
  out_ << Json{{"cmd", line}, {"error", error}}.dump() << "\n";
  out_.flush();
  return false;
}

void Driver::frames(int n) {
  for (int i = 0; i < n && !finished_; ++i) {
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
  index = -1;
  std::string a = addr;
  if (!a.empty() && a.back() == ']') {
    size_t open = a.rfind('[');
    if (open == std::string::npos) return false;
    double d;
    if (!parse_number(a.substr(open + 1, a.size() - open - 2), d)) return false;
    index = static_cast<int>(d);
    a = a.substr(0, open);
  }
  size_t slash = a.rfind('/');
  size_t dot = a.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  obj = a.substr(0, dot);
  field = a.substr(dot + 1);
  return !obj.empty() && !field.empty();
}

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
    error = "no object \"" + addr + "\"";
    return false;
  }
  eng::Object* o = object_part(app_.world(), obj);
  if (!o) {
    error = "no object \"" + obj + "\"";
    return false;
  }
  for (auto& c : o->components()) {
    if (!c->type()) continue;
    if (const eng::FieldInfo* f = c->type()->field(field)) {
      out = f->write(c.get());
      if (index >= 0) {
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
    double d;
    if (open == std::string::npos ||
        !parse_number(fname.substr(open + 1, fname.size() - open - 2), d)) {
      err = "bad field index";
      return false;
    }
    index = static_cast<int>(d);
    fname = fname.substr(0, open);
  }
  const eng::FieldInfo* f = t->field(fname);
  if (!f) {
    err = "no field " + fname + " on " + a[2];
    return false;
  }
  Json v;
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
  print_value(line, v);
  return true;
}

bool Driver::run_line(const std::string& raw) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  std::string err;
  auto a = split(line, err);
  if (!err.empty()) return fail(line, err);
  if (a.empty()) return true;
  const std::string& cmd = a[0];
  eng::World& w = app_.world();
  // What the command destroys is deleted when it is over (frames delete their own).
  eng::World::DestroyScope scope(w);
  double num = 0;

  if (cmd == "wait" || cmd == "frames") {
    if (a.size() != 2 || !parse_number(a[1], num) || num < 0)
      return fail(line, "usage: " + cmd + " N");
    int n = cmd == "wait" ? static_cast<int>(num * 60.0 + 0.5) : static_cast<int>(num);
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
    for (size_t i = 4; i < a.size(); ++i) args.push_back(arg_value(a[i]));
    std::string e = op->call(c, args);
    if (!e.empty()) return fail(line, a[2] + "." + a[3] + ": " + e);
    return true;
  }
  if (cmd == "clock_advance") {
    if (a.size() != 2 || !parse_number(a[1], num)) return fail(line, "usage: clock_advance S");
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
    out_.flush();
    std::raise(SIGKILL);  // no notification, no commit: as if the process were killed
    std::_Exit(137);
  }
  if (cmd == "pref") {
    if (a.size() != 2) return fail(line, "usage: pref KEY");
    auto& p = eng::prefs();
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
    out_ << Json{{"cmd", line}, {"type", type}, {"value", v}}.dump() << "\n";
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
    print_value(line, o->active_in_hierarchy());
    return true;
  }
  if (cmd == "text") {
    if (a.size() != 2) return fail(line, "usage: text A");
    eng::Object* o = resolve_address(a[1], err);
    if (!o) return fail(line, err);
    eng::Text* t = o->get<eng::Text>();
    if (!t) return fail(line, o->path() + " shows no text");
    print_value(line, t->text);
    return true;
  }
  if (cmd == "rect") {
    if (a.size() != 2) return fail(line, "usage: rect A");
    eng::Object* o = resolve_address(a[1], err);
    if (!o) return fail(line, err);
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
    print_value(line, w.scene_name());
    return true;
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
    if (cmd == "click" || cmd == "press") in.inject_touch_down(kDriverFinger, c.x, c.y);
    if (cmd == "click") frames(1);
    if (cmd == "click" || cmd == "release") in.inject_touch_up(kDriverFinger);
    frames(1);
    return true;
  }
  if (cmd == "touch_down" || cmd == "touch_move") {
    double id, x, y;
    if (a.size() != 4 || !parse_number(a[1], id) || !parse_number(a[2], x) ||
        !parse_number(a[3], y))
      return fail(line, "usage: " + cmd + " ID X Y");
    if (cmd == "touch_down")
      eng::input().inject_touch_down(static_cast<int64_t>(id), x, y);
    else
      eng::input().inject_touch_move(static_cast<int64_t>(id), x, y);
    return true;
  }
  if (cmd == "touch_up") {
    if (a.size() != 2 || !parse_number(a[1], num)) return fail(line, "usage: touch_up ID");
    eng::input().inject_touch_up(static_cast<int64_t>(num));
    return true;
  }
  if (cmd == "key" || cmd == "key_down" || cmd == "key_up") {
    if (a.size() != 2) return fail(line, "usage: " + cmd + " K");
    if (eng::InputState::key_from_name(a[1]) == 0) return fail(line, "unknown key " + a[1]);
    if (cmd != "key_up") eng::input().inject_key_down(a[1]);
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
    if (!it->second(*this, a, line, err)) return fail(line, err);
    return true;
  }
  return fail(line, "unknown command " + cmd);
}

bool Driver::run_script(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  bool ok = true;
  while (!finished_ && std::getline(in, line)) ok = run_line(line) && ok;
  return ok;
}

}  // namespace hv
