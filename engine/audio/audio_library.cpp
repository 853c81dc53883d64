#include "engine/audio/audio_library.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <set>

#include "engine/audio/audio_source.h"
#include "engine/platform/log.h"

namespace eng {
namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

// A fixed-seed noise source: the built-in sounds are the same on every run.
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
  return static_cast<size_t>(std::lround(rate * seconds));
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

// A plucked tone with a few harmonics, added into `s` from time `start`.
void add_note(std::vector<float>& s, int rate, double start, double freq, double decay,
              std::initializer_list<double> harmonics) {
  size_t from = length(rate, start);
  for (size_t i = from; i < s.size(); ++i) {
    double t = static_cast<double>(i - from) / rate;
    double v = 0.0, k = 1.0;
    for (double h : harmonics) v += h * std::sin(kTau * freq * k++ * t);
    double attack = std::min(1.0, t / 0.004);
    s[i] += static_cast<float>(v * attack * std::exp(-t / decay));
  }
}

struct Library {
  std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips;
  std::set<std::string, std::less<>> reported_missing;
};

Library& library() {
  static Library* lib = [] {
    auto* l = new Library;  // kept to the end: sources in other statics hold its clips
    const int rate = AudioClip::kDefaultRate;
    auto add = [&](std::string_view name, std::vector<float> samples) {
      if (auto clip = AudioClip::from_samples(std::string(name), std::move(samples), rate))
        l->clips[std::string(name)] = std::move(clip);
    };
    add(kClickSound, synth_click(rate));
    add(kCrateLostSound, synth_crate_lost(rate));
    add(kCoinsSound, synth_coins(rate));
    add(kEngineSound, synth_engine(rate));
    add(kWhooshSound, synth_whoosh(rate));
    add(kSuccessSound, synth_success(rate));
    return l;
  }();
  return *lib;
}

}  // namespace

std::vector<float> synth_click(int rate) {
  std::vector<float> s(length(rate, 0.04));
  Noise noise;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    s[i] = static_cast<float>(0.6 * std::sin(kTau * 1800 * t) * std::exp(-t / 0.006) +
                              0.3 * noise.next() * std::exp(-t / 0.002));
  }
  normalise(s, 0.8f);
  soften_edges(s, rate, 0.0005, 0.005);
  return s;
}

std::vector<float> synth_crate_lost(int rate) {
  std::vector<float> s(length(rate, 0.35));
  Noise noise;
  double phase = 0.0, low = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double freq = 45.0 + 75.0 * std::exp(-t / 0.04);  // the pitch falls as a heavy box lands
    phase += kTau * freq / rate;
    low += (noise.next() - low) * 0.08;  // dull, low-passed knock
    s[i] = static_cast<float>(0.9 * std::sin(phase) * std::exp(-t / 0.09) +
                              1.5 * low * std::exp(-t / 0.025));
  }
  normalise(s, 0.9f);
  soften_edges(s, rate, 0.002, 0.02);
  return s;
}

std::vector<float> synth_coins(int rate) {
  const double notes[] = {1318.5, 1568.0, 1975.5, 2637.0};  // E6 G6 B6 E7
  std::vector<float> s(length(rate, 0.07 * 3 + 0.35));
  for (int n = 0; n < 4; ++n) add_note(s, rate, 0.07 * n, notes[n], 0.12, {1.0, 0.3, 0.12});
  normalise(s, 0.8f);
  soften_edges(s, rate, 0.0, 0.01);
  return s;
}

std::vector<float> synth_engine(int rate) {
  // Whole numbers of cycles per second throughout: sample N would equal sample 0.
  std::vector<float> s(static_cast<size_t>(rate));
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double hum = std::sin(kTau * 60 * t) + 0.6 * std::sin(kTau * 120 * t + 0.5) +
                 0.35 * std::sin(kTau * 180 * t + 1.1) + 0.2 * std::sin(kTau * 240 * t + 2.0) +
                 0.1 * std::sin(kTau * 420 * t);
    s[i] =
        static_cast<float>(hum * (1.0 + 0.15 * std::sin(kTau * 10 * t)));  // the cylinders' throb
  }
  normalise(s, 0.7f);
  return s;
}

std::vector<float> synth_whoosh(int rate) {
  const double T = 0.45;
  std::vector<float> s(length(rate, T));
  Noise noise;
  double low = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double sweep = std::sin(std::numbers::pi * t / T);
    double cutoff = 300.0 + 2700.0 * sweep;  // opens and closes as the panel passes
    double a = 1.0 - std::exp(-kTau * cutoff / rate);
    low += (noise.next() - low) * a;
    s[i] = static_cast<float>(low * sweep * sweep);
  }
  normalise(s, 0.6f);
  return s;
}

std::vector<float> synth_success(int rate) {
  const double notes[] = {523.25, 659.25, 783.99, 1046.5};  // C5 E5 G5 C6
  std::vector<float> s(length(rate, 0.11 * 3 + 0.45));
  for (int n = 0; n < 4; ++n)
    add_note(s, rate, 0.11 * n, notes[n], n == 3 ? 0.25 : 0.12, {1.0, 0.25, 0.1});
  normalise(s, 0.8f);
  soften_edges(s, rate, 0.0, 0.02);
  return s;
}

std::shared_ptr<AudioClip> audio_clip(std::string_view name) {
  Library& lib = library();
  auto it = lib.clips.find(name);
  if (it != lib.clips.end()) return it->second;
  if (lib.reported_missing.emplace(name).second)
    log("audio: no clip named \"" + std::string(name) + "\"");
  return nullptr;
}

void register_audio_clip(std::shared_ptr<AudioClip> clip) {
  if (!clip) return;
  Library& lib = library();
  lib.reported_missing.erase(clip->name());
  lib.clips[clip->name()] = std::move(clip);
}

std::vector<std::string> audio_clip_names() {
  std::vector<std::string> names;
  for (const auto& [name, clip] : library().clips) names.push_back(name);
  return names;
}

float engine_pitch_for_throttle(float throttle) {
  float t = std::isfinite(throttle) ? std::clamp(throttle, 0.0f, 1.0f) : 0.0f;
  return 0.8f + 0.9f * t;
}

float engine_volume_for_throttle(float throttle) {
  float t = std::isfinite(throttle) ? std::clamp(throttle, 0.0f, 1.0f) : 0.0f;
  return 0.35f + 0.5f * t;
}

void follow_throttle(AudioSource& engine, float throttle) {
  engine.set_pitch(engine_pitch_for_throttle(throttle));
  engine.set_volume(engine_volume_for_throttle(throttle));
}

}  // namespace eng
