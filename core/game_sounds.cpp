#include "core/game_sounds.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <memory>
#include <numbers>
#include <optional>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_library.h"
#include "engine/audio/audio_source.h"
#include "engine/platform/log.h"
#include "engine/scene/json.h"
#include "engine/scene/loader.h"

namespace hv {
namespace {

using eng::Json;
constexpr double kTau = 2.0 * std::numbers::pi;

// A fixed-seed noise source: the sounds are the same on every run.
class Noise {
 public:
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t state_ = 0x9E3779B9u;
};

size_t length(int rate, double seconds) {
  return static_cast<size_t>(std::lround(rate * std::max(seconds, 0.0)));
}

// Scales the loudest sample to `peak`.
void normalise(std::vector<float>& s, float peak) {
  float m = 0.0f;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m > 0.0f)
    for (float& v : s) v *= peak / m;
}

// Short ramps at both ends, so a one-shot starts and stops without a click.
void soften_edges(std::vector<float>& s, int rate, double in_s, double out_s) {
  size_t in = std::min(s.size(), length(rate, in_s)), out = std::min(s.size(), length(rate, out_s));
  for (size_t i = 0; i < in; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(in);
  for (size_t i = 0; i < out; ++i)
    s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

// Reads a recipe's numbers, noting each one missing.
class Recipe {
 public:
  Recipe(const Json& j, std::string label, std::vector<eng::DataProblem>* problems)
      : j_(j), label_(std::move(label)), problems_(problems) {}
  double number(const char* group, const char* key) const {
    const Json* g = group ? (j_.contains(group) ? &j_[group] : nullptr) : &j_;
    if (g && g->is_object() && g->contains(key) && (*g)[key].is_number())
      return (*g)[key].get<double>();
    note(group ? std::string(group) + "." + key : std::string(key), "expected a number");
    return 0;
  }
  const Json& list(const char* key) const {
    if (j_.contains(key) && j_[key].is_array()) return j_[key];
    note(key, "expected a list");
    return no_list();
  }
  static const Json& no_list() {
    static const Json kEmpty = Json::array();
    return kEmpty;
  }
  Recipe at(const Json& entry, const std::string& field) const {
    Recipe r(entry, label_, problems_);
    r.prefix_ = field + ".";
    return r;
  }
  void note(const std::string& field, std::string what) const {
    if (problems_)
      problems_->push_back({"sounds.json", label_, "", prefix_ + field, std::move(what)});
  }

 private:
  const Json& j_;
  std::string label_, prefix_;
  std::vector<eng::DataProblem>* problems_;
};

void fade(std::vector<float>& s, int rate, const Recipe& r, const Json& j) {
  if (j.contains("fade")) soften_edges(s, rate, r.number("fade", "in"), r.number("fade", "out"));
}

std::vector<float> tick(const Recipe& r, int rate) {
  std::vector<float> s(length(rate, r.number(nullptr, "seconds")));
  Noise noise;
  const double hz = r.number("tone", "hz"), level = r.number("tone", "level"),
               decay = r.number("tone", "decay"), noise_level = r.number("noise", "level"),
               noise_decay = r.number("noise", "decay");
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    s[i] = static_cast<float>(level * std::sin(kTau * hz * t) * std::exp(-t / decay) +
                              noise_level * noise.next() * std::exp(-t / noise_decay));
  }
  return s;
}

std::vector<float> thud(const Recipe& r, int rate) {
  std::vector<float> s(length(rate, r.number(nullptr, "seconds")));
  Noise noise;
  const double low_hz = r.number("pitch", "low"), drop = r.number("pitch", "drop"),
               fall = r.number("pitch", "fall"), level = r.number("tone", "level"),
               decay = r.number("tone", "decay"), noise_level = r.number("noise", "level"),
               noise_decay = r.number("noise", "decay"), smoothing = r.number("noise", "smoothing");
  double phase = 0.0, low = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double freq = low_hz + drop * std::exp(-t / fall);  // the pitch falls as a heavy box lands
    phase += kTau * freq / rate;
    low += (noise.next() - low) * smoothing;  // dull, low-passed knock
    s[i] = static_cast<float>(level * std::sin(phase) * std::exp(-t / decay) +
                              noise_level * low * std::exp(-t / noise_decay));
  }
  return s;
}

// Sine partials as turning phasors: a multiply-add each a sample instead of a sine (the
// notes are most of the start-up's synthesis). Each is set again from its exact angle every
// few thousand samples, so rounding never builds up.
class Partials {
 public:
  void add(double level, double hz, int rate) {
    const double step = kTau * hz / rate;
    list_.push_back({level, step, std::cos(step), std::sin(step)});
  }
  // The sum at sample `i`, for i = 0, 1, 2, ... in turn.
  double next(size_t i) {
    constexpr size_t kResync = 4096;
    const bool resync = i % kResync == 0 && i > 0;
    double x = 0.0;
    for (Partial& p : list_) {
      if (resync) {
        p.c = std::cos(p.step * static_cast<double>(i));
        p.s = std::sin(p.step * static_cast<double>(i));
      }
      x += p.level * p.s;
      const double c = p.c * p.step_c - p.s * p.step_s;
      p.s = p.s * p.step_c + p.c * p.step_s;
      p.c = c;
    }
    return x;
  }

 private:
  struct Partial {
    double level, step, step_c, step_s, c = 1.0, s = 0.0;
  };
  std::vector<Partial> list_;
};

std::vector<float> notes(const Recipe& r, int rate) {
  std::vector<float> s(length(rate, r.number(nullptr, "seconds")));
  std::vector<double> harmonics;
  for (const Json& h : r.list("harmonics"))
    if (h.is_number()) harmonics.push_back(h.get<double>());
  const Json& list = r.list("notes");
  for (size_t n = 0; n < list.size(); ++n) {
    Recipe note = r.at(list[n], "notes[" + std::to_string(n) + "]");
    const double start = note.number(nullptr, "at"), freq = note.number(nullptr, "hz"),
                 decay = note.number(nullptr, "decay");
    // A plucked tone with its harmonics, added from its start.
    Partials partials;
    double k = 1.0;
    for (double h : harmonics) partials.add(h, freq * k++, rate);
    for (size_t i = length(rate, start); i < s.size(); ++i) {
      const size_t from_start = i - length(rate, start);
      double t = static_cast<double>(from_start) / rate;
      double v = partials.next(from_start);
      double attack = std::min(1.0, t / 0.004);
      s[i] += static_cast<float>(v * attack * std::exp(-t / decay));
    }
  }
  return s;
}

std::vector<float> hum(const Recipe& r, const Json& j, int rate) {
  const double seconds = r.number(nullptr, "seconds");
  std::vector<float> s(length(rate, seconds));
  struct Partial {
    double hz, level, phase;
  };
  std::vector<Partial> partials;
  const Json& list = r.list("partials");
  for (size_t n = 0; n < list.size(); ++n) {
    Recipe p = r.at(list[n], "partials[" + std::to_string(n) + "]");
    partials.push_back(
        {p.number(nullptr, "hz"), p.number(nullptr, "level"), p.number(nullptr, "phase")});
  }
  const double throb_hz = r.number("throb", "hz"), depth = r.number("throb", "depth");
  if (j.value("loop", false)) {
    // Whole numbers of cycles in the length: sample N would equal sample 0.
    auto whole = [&](double hz) {
      double cycles = hz * seconds;
      return std::fabs(cycles - std::round(cycles)) < 1e-6;
    };
    for (size_t n = 0; n < partials.size(); ++n)
      if (!whole(partials[n].hz))
        r.note("partials[" + std::to_string(n) + "].hz",
               "makes no whole number of cycles in the length: the loop would jump");
    if (!whole(throb_hz))
      r.note("throb.hz", "makes no whole number of cycles in the length: the loop would jump");
  }
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double v = 0.0;
    for (const Partial& p : partials) v += p.level * std::sin(kTau * p.hz * t + p.phase);
    s[i] = static_cast<float>(v * (1.0 + depth * std::sin(kTau * throb_hz * t)));
  }
  return s;
}

std::vector<float> sweep(const Recipe& r, int rate) {
  const double seconds = r.number(nullptr, "seconds");
  std::vector<float> s(length(rate, seconds));
  Noise noise;
  const double lo = r.number("cutoff", "low"), hi = r.number("cutoff", "high");
  double low = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double shape = std::sin(std::numbers::pi * t / seconds);
    double cutoff = lo + (hi - lo) * shape;  // opens and closes as the panel passes
    double a = 1.0 - std::exp(-kTau * cutoff / rate);
    low += (noise.next() - low) * a;
    s[i] = static_cast<float>(low * shape * shape);
  }
  return s;
}

// A periodic squeal (a tyre on a hard slide): a wavering tone over band-passed noise, both
// under a judder that is silent at the loop's ends, so it starts from silence and repeats.
std::vector<float> squeal(const Recipe& r, const Json& j, int rate) {
  const double seconds = r.number(nullptr, "seconds");
  std::vector<float> s(length(rate, seconds));
  Noise noise;
  const double hz = r.number("tone", "hz"), level = r.number("tone", "level"),
               wobble = r.number("tone", "wobble"), depth = r.number("tone", "depth"),
               noise_level = r.number("noise", "level"), lo = r.number("noise", "low"),
               hi = r.number("noise", "high"), judder = r.number(nullptr, "judder");
  if (j.value("loop", false)) {
    auto whole = [&](double f) {
      double cycles = f * seconds;
      return std::fabs(cycles - std::round(cycles)) < 1e-6;
    };
    if (!whole(hz)) r.note("tone.hz", "makes no whole number of cycles in the length");
    if (!whole(wobble)) r.note("tone.wobble", "makes no whole number of cycles in the length");
    if (!whole(judder)) r.note("judder", "makes no whole number of cycles in the length");
  }
  const double a_hi = 1.0 - std::exp(-kTau * hi / rate), a_lo = 1.0 - std::exp(-kTau * lo / rate);
  double below_hi = 0.0, below_lo = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double phase =
        kTau * hz * t + depth * hz / std::max(wobble, 1e-6) * std::sin(kTau * wobble * t);
    double n = noise.next();
    below_hi += (n - below_hi) * a_hi;
    below_lo += (n - below_lo) * a_lo;
    double band = below_hi - below_lo;  // what lies between the two cut-offs
    double env = std::sin(std::numbers::pi * judder * t);
    s[i] = static_cast<float>((level * std::sin(phase) + noise_level * band) * env * env);
  }
  return s;
}

// ---- songs: a loop of bars played by a few voices -----------------------------------

double midi_hz(double note) {
  return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Adds a note into a loop buffer, wrapping round its end, so a tail that crosses the end
// comes back in at the start and the loop repeats without a seam.
class LoopBuffer {
 public:
  LoopBuffer(std::vector<float>& s, bool wrap) : s_(s), wrap_(wrap) {}
  void add(size_t at, float v) {
    if (s_.empty()) return;
    if (at >= s_.size()) {
      if (!wrap_) return;
      at %= s_.size();
    }
    s_[at] += v;
  }

 private:
  std::vector<float>& s_;
  bool wrap_;
};

struct Voice {
  std::string sound;  // pluck, pad, kick, hat
  double level = 1, decay = 0.3, attack = 0.005, release = 0.03;
  std::vector<double> harmonics;
};

// One note of a voice: `hz` (0 for the drums) from sample `at`, held for `held` seconds.
void play_note(LoopBuffer& out, const Voice& v, double hz, size_t at, double held, int rate,
               Noise& noise) {
  const double dt = 1.0 / rate;
  if (v.sound == "kick") {
    // A dull drum: a sine whose pitch drops fast, over a short decay.
    double phase = 0.0;
    const size_t n = length(rate, 6 * v.decay);
    for (size_t i = 0; i < n; ++i) {
      double t = i * dt;
      phase += kTau * (48.0 + 90.0 * std::exp(-t / 0.025)) * dt;
      double env = std::min(1.0, t / 0.002) * std::exp(-t / v.decay);
      out.add(at + i, static_cast<float>(v.level * env * std::sin(phase)));
    }
    return;
  }
  if (v.sound == "hat") {
    // A tick of bright noise: noise less its low part.
    double low = 0.0;
    const size_t n = length(rate, 6 * v.decay);
    for (size_t i = 0; i < n; ++i) {
      double t = i * dt;
      double x = noise.next();
      low += (x - low) * 0.35;
      double env = std::min(1.0, t / 0.001) * std::exp(-t / v.decay);
      out.add(at + i, static_cast<float>(v.level * env * (x - low)));
    }
    return;
  }
  const bool pad = v.sound == "pad";
  // A pluck fades on its own; both end with a short release when the note is let go.
  const double sounding = pad ? held : std::min(held, 6 * v.decay);
  const size_t n = length(rate, sounding + v.release);
  Partials partials;
  double k = 1.0;
  for (double h : v.harmonics) {
    partials.add(h, hz * k, rate);
    // A pad's partials beat slowly against a copy a little sharp: warmth, not a buzz.
    if (pad) partials.add(h * 0.6, hz * k * 1.003, rate);
    k += 1.0;
  }
  const double env_attack = std::max(v.attack, dt);
  for (size_t i = 0; i < n; ++i) {
    double t = i * dt;
    double env = std::min(1.0, t / env_attack);
    if (!pad) env *= std::exp(-t / v.decay);
    if (t > sounding) env *= 0.5 + 0.5 * std::cos(std::numbers::pi * (t - sounding) / v.release);
    double x = partials.next(i);
    out.add(at + i, static_cast<float>(v.level * env * x));
  }
}

// A loop of `beats` beats at `bpm`: each voice plays its notes, given as
// [beat, midi note or a list of them (a chord), length in beats] ([beat] for the drums).
std::vector<float> song(const Recipe& r, const Json& j, int rate) {
  const double bpm = r.number(nullptr, "bpm"), beats = r.number(nullptr, "beats");
  const double beat = bpm > 0 ? 60.0 / bpm : 0.0;
  std::vector<float> s(length(rate, beats * beat));
  LoopBuffer out(s, j.value("loop", false));
  Noise noise;
  const Json& voices = r.list("voices");
  for (size_t vi = 0; vi < voices.size(); ++vi) {
    const std::string field = "voices[" + std::to_string(vi) + "]";
    Recipe vr = r.at(voices[vi], field);
    Voice v;
    v.sound = voices[vi].value("sound", std::string());
    if (v.sound != "pluck" && v.sound != "pad" && v.sound != "kick" && v.sound != "hat") {
      vr.note("sound", "one of pluck, pad, kick, hat");
      continue;
    }
    v.level = vr.number(nullptr, "level");
    v.decay = voices[vi].value("decay", v.sound == "pad" ? 1.0 : 0.3);
    v.attack = voices[vi].value("attack", v.sound == "pad" ? 0.25 : 0.005);
    v.release = voices[vi].value("release", v.sound == "pad" ? 0.3 : 0.03);
    if (voices[vi].contains("harmonics"))
      for (const Json& h : voices[vi]["harmonics"])
        if (h.is_number()) v.harmonics.push_back(h.get<double>());
    if (v.harmonics.empty()) v.harmonics = {1.0};
    const Json& notes = vr.list("notes");
    for (size_t ni = 0; ni < notes.size(); ++ni) {
      const Json& n = notes[ni];
      if (!n.is_array() || n.empty() || !n[0].is_number()) {
        vr.note("notes[" + std::to_string(ni) + "]", "expected [beat, note, beats]");
        continue;
      }
      const size_t at = length(rate, n[0].get<double>() * beat);
      if (v.sound == "kick" || v.sound == "hat") {
        play_note(out, v, 0.0, at, 0.0, rate, noise);
        continue;
      }
      if (n.size() < 3 || !n[2].is_number() || !(n[1].is_number() || n[1].is_array())) {
        vr.note("notes[" + std::to_string(ni) + "]", "expected [beat, note, beats]");
        continue;
      }
      const double held = n[2].get<double>() * beat;
      if (n[1].is_number()) {
        play_note(out, v, midi_hz(n[1].get<double>()), at, held, rate, noise);
      } else {
        for (const Json& c : n[1])
          if (c.is_number()) play_note(out, v, midi_hz(c.get<double>()), at, held, rate, noise);
      }
    }
  }
  return s;
}

// One recipe's samples; empty (and a problem) when it is not one.
std::vector<float> synth(const Json& j, const std::string& label, int rate,
                         std::vector<eng::DataProblem>* problems) {
  Recipe r(j, label, problems);
  const std::string kind = j.value("synth", std::string());
  std::vector<float> s;
  if (kind == "tick")
    s = tick(r, rate);
  else if (kind == "thud")
    s = thud(r, rate);
  else if (kind == "notes")
    s = notes(r, rate);
  else if (kind == "hum")
    s = hum(r, j, rate);
  else if (kind == "sweep")
    s = sweep(r, rate);
  else if (kind == "squeal")
    s = squeal(r, j, rate);
  else if (kind == "song")
    s = song(r, j, rate);
  else {
    r.note("synth", "one of tick, thud, notes, hum, sweep, squeal, song");
    return s;
  }
  if (s.empty()) r.note("seconds", "a sound needs a length");
  normalise(s, static_cast<float>(r.number(nullptr, "peak")));
  fade(s, rate, r, j);
  return s;
}

std::vector<eng::DataProblem>& problems() {
  static std::vector<eng::DataProblem> p;
  return p;
}

// The rows of data/sounds.json; nullptr (noting why, when asked) when there are none.
const Json* sound_rows(bool note, std::shared_ptr<const Json>* table = nullptr) {
  static std::shared_ptr<const Json> keep;
  std::string err;
  keep = eng::data_json("sounds.json", &err);
  if (table) *table = keep;
  if (!keep || !keep->is_object() || !keep->contains("sounds") || !(*keep)["sounds"].is_array()) {
    if (note)
      problems().push_back(
          {"sounds.json", "", "", "sounds", err.empty() ? "needs a list of sounds" : err});
    return nullptr;
  }
  return &(*keep)["sounds"];
}

std::string name_of(const Json& row) {
  return row.is_object() && row.contains("name") && row["name"].is_string()
             ? row["name"].get<std::string>()
             : std::string();
}

// What a row made last time: a game that starts again (every test does) reuses the clip of a
// recipe it has already synthesised instead of making it again.
struct Made {
  std::string recipe;
  std::shared_ptr<eng::AudioClip> clip;
  std::vector<eng::DataProblem> problems;
};

// What one reading of the table makes: clips in its order, and what it lacks.
struct Synthesised {
  std::vector<std::shared_ptr<eng::AudioClip>> clips;
  std::vector<eng::DataProblem> problems;
};

// The sounds made so far, and the ones being made: only the worker touches `made` while it
// runs. Going (at exit) it waits for the worker first; so does a fork (a child would wait
// for a worker it does not have).
struct Sounds {
  std::map<std::string, Made> made;
  std::future<Synthesised> job;
  std::optional<Synthesised> done;  // made, not yet registered
  Sounds();
  ~Sounds() {
    if (job.valid()) job.wait();
  }
  void wait() {
    if (job.valid()) done = job.get();
  }
};
Sounds& sounds() {
  static Sounds s;
  return s;
}
Sounds::Sounds() {
  Recipe::no_list();  // what the worker reads outlives it
#if !defined(__EMSCRIPTEN__)
  pthread_atfork([] { sounds().wait(); }, nullptr, nullptr);
#endif
}

Synthesised synth_rows(const Json& rows) {
  Synthesised out;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Json& row = rows[i];
    std::string name = name_of(row);
    if (name.empty()) {
      out.problems.push_back({"sounds.json", "row " + std::to_string(i), "", "name", "missing"});
      continue;
    }
    // Long loops (the music) may ask for a lower rate: the device converts them once.
    int rate = eng::AudioClip::kDefaultRate;
    if (row.contains("rate") && row["rate"].is_number_integer())
      rate = std::clamp(row["rate"].get<int>(), 8000, 96000);
    Made& m = sounds().made[name];
    std::string recipe = row.dump();
    if (m.recipe != recipe || !m.clip) {
      m.problems.clear();
      std::vector<float> s = synth(row, name, rate, &m.problems);
      m.clip = s.empty() ? nullptr : eng::AudioClip::from_samples(name, std::move(s), rate);
      m.recipe = std::move(recipe);
    }
    out.problems.insert(out.problems.end(), m.problems.begin(), m.problems.end());
    if (m.clip) out.clips.push_back(m.clip);
  }
  return out;
}

// Web builds without threads make the sounds when they are first asked for.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr std::launch kWorker = std::launch::deferred;
#else
constexpr std::launch kWorker = std::launch::async;
#endif

void finish_sounds() {
  sounds().wait();
  if (!sounds().done) return;
  Synthesised s = std::move(*sounds().done);
  sounds().done.reset();
  problems().insert(problems().end(), s.problems.begin(), s.problems.end());
  for (auto& clip : s.clips) eng::register_audio_clip(std::move(clip));
  for (const eng::DataProblem& p : problems()) eng::log_problem("sounds: " + p.text());
}

}  // namespace

void register_game_sounds() {
  // The samples take a while (the music most): they are made on a worker while the game
  // starts, and registered when a sound or the list of problems is first asked for.
  finish_sounds();
  problems().clear();
  std::shared_ptr<const Json> table;
  const Json* rows = sound_rows(true, &table);
  if (!rows) return;
  sounds().job = std::async(kWorker, [table, rows] { return synth_rows(*rows); });
  eng::register_clips_later(finish_sounds);
}

const std::vector<eng::DataProblem>& game_sound_problems() {
  finish_sounds();
  return problems();
}

std::vector<std::string> game_sound_names() {
  std::vector<std::string> out;
  if (const Json* rows = sound_rows(false))
    for (const Json& row : *rows)
      if (std::string n = name_of(row); !n.empty()) out.push_back(n);
  return out;
}

std::vector<float> synth_sound(std::string_view name, int rate) {
  if (const Json* rows = sound_rows(false))
    for (const Json& row : *rows)
      if (name_of(row) == name) return synth(row, std::string(name), rate, nullptr);
  return {};
}

float engine_pitch_for_throttle(float throttle) {
  float t = std::isfinite(throttle) ? std::clamp(throttle, 0.0f, 1.0f) : 0.0f;
  return 0.8f + 0.9f * t;
}

float engine_volume_for_throttle(float throttle) {
  float t = std::isfinite(throttle) ? std::clamp(throttle, 0.0f, 1.0f) : 0.0f;
  return 0.35f + 0.5f * t;
}

void follow_throttle(eng::AudioSource& engine, float throttle) {
  engine.set_pitch(engine_pitch_for_throttle(throttle));
  engine.set_volume(engine_volume_for_throttle(throttle));
}

}  // namespace hv
