// The game's sounds, synthesised from data/sounds.json and registered with the engine.
#include "core/game_sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/content.h"
#include "engine/audio/audio_library.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/json.h"
#include "support/changed_tables.h"

namespace {

TEST(GameSounds, EverySoundIsAudibleAndOfItsLength) {
  hv::register_game_sounds();
  ASSERT_TRUE(hv::game_sound_problems().empty()) << hv::game_sound_problems()[0].text();
  struct Case {
    const char* name;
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
  EXPECT_LE(std::fabs(s.front() - s.back()), largest_step * 1.01f)
      << "the wrap is no louder than any other step";
  EXPECT_EQ(hv::synth_sound("engine", 44100), s) << "the same on every run";
  EXPECT_TRUE(hv::synth_sound("no_such_sound", 44100).empty());
}

TEST(GameSounds, ThrottleRaisesEnginePitchAndVolume) {
  hv::register_game_sounds();
  eng::AudioSource engine(eng::audio_clip("engine"));
  hv::follow_throttle(engine, 0.0f);
  float idle_pitch = engine.pitch(), idle_volume = engine.volume();
  hv::follow_throttle(engine, 1.0f);
  EXPECT_GT(engine.pitch(), idle_pitch);
  EXPECT_GT(engine.volume(), idle_volume);
  EXPECT_LE(engine.volume(), 1.0f);
  hv::follow_throttle(engine, 7.0f);  // out of range is clamped
  EXPECT_EQ(engine.pitch(), hv::engine_pitch_for_throttle(1.0f));
  hv::follow_throttle(engine, NAN);
  EXPECT_EQ(engine.pitch(), hv::engine_pitch_for_throttle(0.0f));
}

TEST(GameSounds, ATrucksOwnEngineSoundIsARowAndFaultsAreNamed) {
  test::ChangedTables t;
  auto& sounds = t.tables["sounds.json"]["sounds"];
  eng::Json diesel = sounds[3];  // the engine hum, lower and slower
  diesel["name"] = "engine_diesel";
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
  t.tables["trucks.json"]["trucks"][8]["engine_sound"] = "engine_diesel";
  t.tables["trucks.json"]["trucks"][9]["engine_sound"] = "engine_missing";
  t.apply();
  hv::register_game_sounds();
  auto diesel_clip = eng::audio_clip("engine_diesel");
  ASSERT_NE(diesel_clip, nullptr);
  EXPECT_NE(diesel_clip->samples(), eng::audio_clip("engine")->samples());
  std::set<std::string> found;
  for (const eng::DataProblem& p : hv::content_data_problems())
    found.insert(p.file + " " + p.object + " " + p.field);
  EXPECT_EQ(found,
            (std::set<std::string>{"sounds.json engine_broken partials[1].hz",
                                   "sounds.json bell synth", "trucks.json row 9 engine_sound"}));
}

}  // namespace
