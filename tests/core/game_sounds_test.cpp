// The game's sounds, synthesised from data/sounds.json and registered with the engine.
#include "core/game_sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/content.h"
#include "engine/audio/audio_library.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/json.h"
#include "support/changed_tables.h"

namespace {

TEST(GameSounds, EverySoundIsAudibleAndOfItsLength) {
  hv::register_game_sounds();
  // The message is evaluated only when the assertion fails, so the first problem is not indexed in
  // an empty list.
  ASSERT_TRUE(hv::game_sound_problems().empty()) << hv::game_sound_problems()[0].text();
  struct Case {
    const char* name;
    // Both bounds are inclusive. The engine has 1.0 for both and so must last exactly one second.
    double min_s, max_s;
  } cases[] = {{"click", 0.02, 0.1}, {"crate_lost", 0.2, 0.6}, {"coins", 0.3, 0.8},
               {"engine", 1.0, 1.0}, {"whoosh", 0.25, 0.7},    {"success", 0.5, 1.2}};
  std::set<std::string> named;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto clip = eng::audio_clip(c.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_GE(clip->duration(), c.min_s);
    EXPECT_LE(clip->duration(), c.max_s);
    EXPECT_GT(clip->rms(), 0.05f) << "not silent";
    EXPECT_GT(clip->peak(), 0.5f);
    EXPECT_LE(clip->peak(), 1.0f);
    named.insert(c.name);
  }
  // Every sound of the table is registered and audible, these and any it adds.
  for (const std::string& n : hv::game_sound_names()) {
    auto clip = eng::audio_clip(n);
    ASSERT_NE(clip, nullptr) << n;
    EXPECT_GT(clip->rms(), 0.05f) << n;
  }
  // Every truck's engine sound is one of them.
  auto names = hv::game_sound_names();
  for (const hv::TruckInfo& t : hv::content().trucks)
    EXPECT_NE(std::find(names.begin(), names.end(), t.engine_sound), names.end()) << t.name;
}

TEST(GameSounds, EngineHumLoopsWithoutAJump) {
  std::vector<float> s = hv::synth_sound("engine", 44100);
  ASSERT_EQ(s.size(), 44100u);
  float largest_step = 0.0f;
  for (size_t i = 1; i < s.size(); ++i)
    largest_step = std::max(largest_step, std::fabs(s[i] - s[i - 1]));
  // When the loop wraps, the last sample is followed by the first, so their difference is one more
  // step of the wave. It may exceed the largest step inside the clip by 1% at most; a bigger one
  // would be heard as a click on each round.
  EXPECT_LE(std::fabs(s.front() - s.back()), largest_step * 1.01f)
      << "the wrap is no louder than any other step";
  EXPECT_EQ(hv::synth_sound("engine", 44100), s) << "the same on every run";
  EXPECT_TRUE(hv::synth_sound("no_such_sound", 44100).empty());
}

TEST(GameSounds, ThrottleRaisesEnginePitchAndVolume) {
  hv::register_game_sounds();
  eng::AudioSource engine(eng::audio_clip("engine"));
  hv::follow_throttle(engine, 0.0f);
  // Read before the next call, which changes the same source.
  float idle_pitch = engine.pitch(), idle_volume = engine.volume();
  hv::follow_throttle(engine, 1.0f);
  EXPECT_GT(engine.pitch(), idle_pitch);
  EXPECT_GT(engine.volume(), idle_volume);
  EXPECT_LE(engine.volume(), 1.0f);
  hv::follow_throttle(engine, 7.0f);  // out of range is clamped
  EXPECT_EQ(engine.pitch(), hv::engine_pitch_for_throttle(1.0f));
  // NaN compares false with both ends of a range, so an ordinary clamp can let it through. It has
  // to count as no throttle.
  hv::follow_throttle(engine, NAN);
  EXPECT_EQ(engine.pitch(), hv::engine_pitch_for_throttle(0.0f));
}

TEST(GameSounds, ATrucksOwnEngineSoundIsARowAndFaultsAreNamed) {
  test::ChangedTables t;
  auto& sounds = t.tables["sounds.json"]["sounds"];
  eng::Json diesel = sounds[3];  // the engine hum, lower and slower
  diesel["name"] = "engine_diesel";
  // 45 and 7 are whole numbers of cycles in the one-second loop, so this row stays free of faults
  // although it differs from the engine's.
  diesel["partials"][0]["hz"] = 45;
  diesel["throb"]["hz"] = 7;
  sounds.push_back(diesel);
  eng::Json broken = sounds[3];
  broken["name"] = "engine_broken";
  broken["partials"][1]["hz"] = 120.5;  // half a cycle: the loop would jump
  sounds.push_back(broken);
  eng::Json unknown = sounds[0];
  unknown["name"] = "bell";
  unknown["synth"] = "bell";
  sounds.push_back(unknown);
  // Truck 8 names a sound that the added row provides and must raise no problem; truck 9 names one
  // that no row has and must be reported.
  t.tables["trucks.json"]["trucks"][8]["engine_sound"] = "engine_diesel";
  t.tables["trucks.json"]["trucks"][9]["engine_sound"] = "engine_missing";
  t.apply();
  hv::register_game_sounds();
  auto diesel_clip = eng::audio_clip("engine_diesel");
  ASSERT_NE(diesel_clip, nullptr);
  // Compares the samples themselves: the new row must be synthesised from its own recipe and not
  // fall back to the engine's sound.
  EXPECT_NE(diesel_clip->samples(), eng::audio_clip("engine")->samples());
  std::set<std::string> found;
  for (const eng::DataProblem& p : hv::content_data_problems())
    found.insert(p.file + " " + p.object + " " + p.field);
  // Equality of the sets also shows that the diesel row and truck 8 are not reported. A set merges
  // repeats, so it cannot tell whether a problem is listed twice; the next test counts for that
  // reason.
  EXPECT_EQ(found,
            (std::set<std::string>{"sounds.json engine_broken partials[1].hz",
                                   "sounds.json bell synth", "trucks.json row 9 engine_sound"}));
}

TEST(GameSounds, ARegistrationWhileTheLastIsStillBeingMadeKeepsOneSetOfProblems) {
  test::ChangedTables t;
  eng::Json broken = t.tables["sounds.json"]["sounds"][3];
  broken["name"] = "engine_broken";
  broken["partials"][1]["hz"] = 120.5;
  t.tables["sounds.json"]["sounds"].push_back(broken);
  t.apply();
  hv::register_game_sounds();
  hv::register_game_sounds();  // the first one's sounds are not all made yet
  // A count and not a set, because a problem kept from both registrations would show only as 2.
  int broken_found = 0;
  for (const eng::DataProblem& p : hv::game_sound_problems())
    broken_found += p.object == "engine_broken";
  EXPECT_EQ(broken_found, 1);
  for (const std::string& n : hv::game_sound_names()) EXPECT_NE(eng::audio_clip(n), nullptr) << n;
}

}  // namespace

namespace {

// A clip as a 32-bit float WAV file, for sox.
void write_wav(const std::string& path, const std::vector<float>& s, int rate) {
  // The header is the plain 44-byte one, followed by the samples. The numbers go out just as they
  // lie in memory, which fits the little-endian WAV format on a little-endian machine.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // Leaves only this function; the caller goes on, and then stops at the figure it cannot read.
  ASSERT_NE(f, nullptr) << path;
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  const uint32_t bytes = static_cast<uint32_t>(s.size() * sizeof(float));
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own tag and itself: 4 bytes of WAVE, 24 of the format chunk and 8
  // of the data chunk's head make 36. One second at 44100 has 176400 bytes of samples, so 176436
  // is written.
  u32(36 + bytes);
  // Two tags in one write; the space after fmt is part of the second, which needs four characters.
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(3);  // IEEE float
  u16(1);
  u32(static_cast<uint32_t>(rate));
  // Bytes per second: one channel of 4-byte samples, so 44100 gives 176400.
  u32(static_cast<uint32_t>(rate) * 4);
  u16(4);
  u16(32);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  std::fwrite(s.data(), sizeof(float), s.size(), f);
  std::fclose(f);
}

// sox's figure on a line of `sox FILE -n stats` ("Pk lev dB", "RMS lev dB").
double sox_figure(const std::string& stats, const std::string& label) {
  size_t at = stats.find(label);
  // NAN marks a missing line, so that a failed sox run is not taken for a level of 0 dB.
  if (at == std::string::npos) return NAN;
  // strtod skips the blanks after the label and stops at the end of the number, so the rest of the
  // text does no harm.
  return std::strtod(stats.c_str() + at + label.size(), nullptr);
}

std::string run_sox(const std::string& wav) {
  std::string out;
  // sox prints its statistics to the error stream, hence the redirection into the pipe. It also
  // brings sox's own error messages into the text, which the test shows when a figure is missing.
  std::FILE* p = popen(("sox \"" + wav + "\" -n stats 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  // The exit status is not used: a failed run shows by the missing figures.
  pclose(p);
  return out;
}

TEST(GameSounds, EveryClipPeaksBelowMinusOneDecibelAndStartsAndEndsAtSilenceBySox) {
  // Without sox the test fails; it is not skipped.
  ASSERT_EQ(std::system("command -v sox >/dev/null 2>&1"), 0) << "scripts/setup installs sox";
  const std::string dir = ::testing::TempDir();
  std::printf("%-14s %7s %9s %9s %9s %9s\n", "clip", "seconds", "peak dB", "RMS dB", "first",
              "last");
  for (const std::string& name : hv::game_sound_names()) {
    SCOPED_TRACE(name);
    hv::register_game_sounds();
    auto clip = eng::audio_clip(name);
    ASSERT_NE(clip, nullptr);
    const std::vector<float>& s = clip->samples();
    ASSERT_FALSE(s.empty());
    const std::string wav = dir + "/hv_sound_" + name + ".wav";
    write_wav(wav, s, clip->rate());
    const std::string stats = run_sox(wav);
    const double peak = sox_figure(stats, "Pk lev dB"), rms = sox_figure(stats, "RMS lev dB");
    ASSERT_FALSE(std::isnan(peak)) << stats;
    std::printf("%-14s %7.3f %9.2f %9.2f %9.5f %9.5f\n", name.c_str(), clip->duration(), peak, rms,
                s.front(), s.back());
    // -1 dB is about 0.89 of full scale, a tighter limit than the peak of 1.0 allowed in the first
    // test.
    EXPECT_LT(peak, -1.0) << "headroom: no clip reaches -1 dBFS";
    // RMS equals the peak only when all samples have the same magnitude, as in a square wave.
    EXPECT_LT(rms, peak) << "not a flat square";
    EXPECT_GT(rms, -40.0) << "audible";
    // No click where it starts; a one-shot fades to silence, a loop runs into its start.
    EXPECT_LT(std::fabs(s.front()), 1e-3f);
    float largest_step = 0.0f;
    for (size_t i = 1; i < s.size(); ++i)
      largest_step = std::max(largest_step, std::fabs(s[i] - s[i - 1]));
    // Loops are known here by name: the engine, the skid and names that begin with music_. A new
    // loop under another name would be held to the rule for one-shots and have to end in silence.
    const bool loop = name == "engine" || name == "skid" || name.rfind("music_", 0) == 0;
    if (loop)
      EXPECT_LE(std::fabs(s.back() - s.front()), largest_step * 1.01f) << "a seam in the loop";
    else
      EXPECT_LT(std::fabs(s.back()), 1e-3f);
    std::remove(wav.c_str());
  }
}

TEST(GameSounds, TheGameHasItsStingsLoopsAndMusic) {
  hv::register_game_sounds();
  ASSERT_TRUE(hv::game_sound_problems().empty()) << hv::game_sound_problems()[0].text();
  for (const char* n : {"failure", "construction", "level_up", "phone_ring", "coin", "buy", "skid",
                        "music_town", "music_road", "music_garage"})
    EXPECT_NE(eng::audio_clip(n), nullptr) << n;
  // The music: a few seconds of loop each, at a rate a loop that long needs no more of.
  for (const char* n : {"music_town", "music_road", "music_garage"}) {
    auto clip = eng::audio_clip(n);
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(clip->duration(), 6.0) << n;
    EXPECT_LT(clip->duration(), 12.0) << n;
    EXPECT_EQ(clip->rate(), 22050) << n;
    // The rate must be the clip's own, checked just above: another one would give a different
    // number of samples.
    EXPECT_EQ(hv::synth_sound(n, 22050), clip->samples()) << n << ": the same on every run";
  }
  // A recipe made once is not made again by the next game of the process.
  auto before = eng::audio_clip("music_town");
  hv::register_game_sounds();
  // Compares the clips' pointers, not their samples, so an equal clip made anew would fail.
  // Holding the first one is what makes the comparison possible after the second registration.
  EXPECT_EQ(eng::audio_clip("music_town"), before);
}

}  // namespace
