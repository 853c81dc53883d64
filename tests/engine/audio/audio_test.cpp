#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_library.h"
#include "engine/audio/audio_source.h"
#include "engine/platform/log.h"

namespace eng {
namespace {

// Restores SDL_AUDIODRIVER as it was, so tests do not leak their driver choice.
class DriverEnv {
 public:
  DriverEnv() {
    if (const char* v = std::getenv("SDL_AUDIODRIVER")) saved_ = v;
  }
  ~DriverEnv() {
    if (saved_)
      setenv("SDL_AUDIODRIVER", saved_->c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::optional<std::string> saved_;
};

// The audio thread moves positions in real time: wait for a condition, up to two seconds.
bool wait_until(const std::function<bool()>& done) {
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    SDL_Delay(5);
  }
  return done();
}

// A 16-bit mono PCM WAV file in memory.
std::vector<uint8_t> wav_bytes(const std::vector<int16_t>& samples, uint32_t rate) {
  std::vector<uint8_t> b;
  auto put = [&](const void* p, size_t n) {
    b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n);
  };
  auto u32 = [&](uint32_t v) { put(&v, 4); };
  auto u16 = [&](uint16_t v) { put(&v, 2); };
  uint32_t data_len = static_cast<uint32_t>(samples.size() * 2);
  put("RIFF", 4);
  u32(36 + data_len);
  put("WAVE", 4);
  put("fmt ", 4);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  put("data", 4);
  u32(data_len);
  put(samples.data(), data_len);
  return b;
}

TEST(AudioLibrary, BuiltInSoundsAreAudibleAndOfTheirLength) {
  struct Case {
    std::string_view name;
    double min_s, max_s;
  } cases[] = {{kClickSound, 0.02, 0.1}, {kCrateLostSound, 0.2, 0.6}, {kCoinsSound, 0.3, 0.8},
               {kEngineSound, 1.0, 1.0}, {kWhooshSound, 0.25, 0.7},   {kSuccessSound, 0.5, 1.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    auto clip = audio_clip(c.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_GE(clip->duration(), c.min_s);
    EXPECT_LE(clip->duration(), c.max_s);
    EXPECT_GT(clip->rms(), 0.05f) << "not silent";
    EXPECT_GT(clip->peak(), 0.5f);
    EXPECT_LE(clip->peak(), 1.0f);
  }
  EXPECT_EQ(audio_clip_names().size(), std::size(cases));
  EXPECT_EQ(audio_clip("no_such_sound"), nullptr);
}

TEST(AudioLibrary, EngineHumLoopsWithoutAJump) {
  std::vector<float> s = synth_engine(44100);
  ASSERT_EQ(s.size(), 44100u);
  float largest_step = 0.0f;
  for (size_t i = 1; i < s.size(); ++i)
    largest_step = std::max(largest_step, std::fabs(s[i] - s[i - 1]));
  EXPECT_LE(std::fabs(s.front() - s.back()), largest_step * 1.01f)
      << "the wrap is no louder than any other step";
}

TEST(AudioLibrary, ThrottleRaisesEnginePitchAndVolume) {
  AudioSource engine(audio_clip(kEngineSound));
  follow_throttle(engine, 0.0f);
  float idle_pitch = engine.pitch(), idle_volume = engine.volume();
  follow_throttle(engine, 1.0f);
  EXPECT_GT(engine.pitch(), idle_pitch);
  EXPECT_GT(engine.volume(), idle_volume);
  EXPECT_LE(engine.volume(), 1.0f);
  follow_throttle(engine, 7.0f);  // out of range is clamped
  EXPECT_EQ(engine.pitch(), engine_pitch_for_throttle(1.0f));
}

TEST(AudioClip, FromWavAndFromSamples) {
  std::vector<int16_t> pcm(1000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i % 2 ? 16384 : -16384);
  auto bytes = wav_bytes(pcm, 22050);
  auto clip = AudioClip::from_wav("beep", bytes);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->rate(), 22050);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frames(), 1000);
  EXPECT_NEAR(clip->samples()[0], -0.5f, 1e-3);
  EXPECT_NEAR(clip->samples()[1], 0.5f, 1e-3);

  std::vector<uint8_t> garbage = {'R', 'I', 'F', 'F', 1, 2, 3};
  EXPECT_EQ(AudioClip::from_wav("broken", garbage), nullptr);
  EXPECT_EQ(AudioClip::from_samples("empty", {}), nullptr);
  EXPECT_EQ(AudioClip::from_samples("odd stereo", {0.1f, 0.2f, 0.3f}, 44100, 2), nullptr);
  auto loud = AudioClip::from_samples("loud", {3.0f, -3.0f, NAN});
  ASSERT_NE(loud, nullptr);
  EXPECT_EQ(loud->peak(), 1.0f) << "samples are clamped into -1..1";
}

// Without a device, sources keep their own clock so headless runs behave like windowed ones.
TEST(AudioHeadless, SourcesPlayOnTheirOwnClock) {
  ASSERT_TRUE(AudioDevice::open(AudioMode::headless));
  ASSERT_TRUE(AudioDevice::headless());
  reset_audio_play_counts();
  AudioSource click(audio_clip(kClickSound));
  click.play();
  EXPECT_TRUE(click.is_playing());
  AudioDevice::advance(0.01);
  EXPECT_NEAR(click.position(), 0.01, 1e-9);
  click.play();  // a click while the click still plays starts it again
  EXPECT_EQ(click.position(), 0.0);
  EXPECT_TRUE(click.is_playing());
  AudioDevice::advance(1.0);
  EXPECT_FALSE(click.is_playing()) << "a one-shot ends by itself";
  EXPECT_EQ(audio_play_count(kClickSound), 2);
  EXPECT_EQ(click.play_count(), 2);

  AudioSource engine(audio_clip(kEngineSound));
  engine.set_loop(true);
  engine.set_pitch(2.0f);
  engine.play();
  AudioDevice::advance(0.75);
  EXPECT_TRUE(engine.is_playing());
  EXPECT_NEAR(engine.position(), 0.5, 1e-9) << "1.5 s of a 1 s loop at double speed";
  engine.stop();
  EXPECT_FALSE(engine.is_playing());
  EXPECT_EQ(audio_play_total(), 3);

  AudioSource silent;
  silent.play();  // no clip: nothing to play, nothing counted
  EXPECT_FALSE(silent.is_playing());
  EXPECT_EQ(audio_play_total(), 3);
}

TEST(AudioHeadless, CopiesTakeSettingsNotTheSound) {
  AudioSource a(audio_clip(kCoinsSound));
  a.set_volume(0.3f);
  a.play();
  AudioSource b = a;
  EXPECT_TRUE(a.is_playing());
  EXPECT_FALSE(b.is_playing());
  EXPECT_EQ(b.clip(), a.clip());
  EXPECT_FLOAT_EQ(b.volume(), 0.3f);
  AudioSource c = std::move(a);
  EXPECT_TRUE(c.is_playing()) << "a moved source carries its sound";
  c.set_clip(audio_clip(kWhooshSound));
  EXPECT_FALSE(c.is_playing()) << "changing the clip stops the old one";
}

class AudioDeviceTest : public ::testing::Test {
 protected:
  void TearDown() override { AudioDevice::close(); }
  DriverEnv env_;
};

TEST_F(AudioDeviceTest, OpensWithNoDriverChosenAndNoSoundCard) {
  unsetenv("SDL_AUDIODRIVER");
  clear_log_lines();
  ASSERT_TRUE(AudioDevice::open());
  EXPECT_TRUE(AudioDevice::is_open());
  EXPECT_FALSE(AudioDevice::driver().empty());
  EXPECT_GT(AudioDevice::sample_rate(), 0);
  if (AudioDevice::driver() == "dummy") {
    EXPECT_TRUE(log_contains("dummy driver"));
  }
}

TEST_F(AudioDeviceTest, FallsBackToTheDummyDriverWithOneLine) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  clear_log_lines();
  ASSERT_TRUE(AudioDevice::open());
  EXPECT_EQ(AudioDevice::driver(), "dummy");
  int lines = 0;
  for (const std::string& l : log_lines()) lines += l.find("audio:") != std::string::npos;
  EXPECT_EQ(lines, 1);
  AudioDevice::close();
  EXPECT_STREQ(std::getenv("SDL_AUDIODRIVER"), "no_such_driver")
      << "the user's setting is left alone";
}

TEST_F(AudioDeviceTest, PlayWhilePlayingRestartsFromTheStart) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(AudioDevice::open());
  AudioSource engine(audio_clip(kEngineSound));
  engine.set_loop(true);
  engine.play();
  ASSERT_TRUE(wait_until([&] { return engine.position() > 0.3; })) << "the mixer never advanced";
  double before = engine.position();
  engine.play();
  EXPECT_TRUE(engine.is_playing());
  EXPECT_LT(engine.position(), before - 0.2) << "back to the start, give or take one mixer buffer";
  EXPECT_EQ(Mix_Playing(-1), 1) << "a restart reuses the source's channel";

  AudioSource click(audio_clip(kClickSound));
  click.play();
  EXPECT_TRUE(click.is_playing());
  EXPECT_TRUE(wait_until([&] { return !click.is_playing(); })) << "a one-shot ends by itself";
}

TEST_F(AudioDeviceTest, PitchChangesHowFastALoopAdvances) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(AudioDevice::open());
  AudioSource normal(audio_clip(kEngineSound)), fast(audio_clip(kEngineSound));
  for (AudioSource* s : {&normal, &fast}) s->set_loop(true);
  fast.set_pitch(2.0f);
  normal.play();
  fast.play();
  // Both are mixed in the same buffers: compare how far each moved between two readings.
  auto reading = [&] {
    double n, f;
    do {
      n = normal.position();
      f = fast.position();
    } while (n != normal.position());  // no buffer mixed between the two reads
    return std::pair{n, f};
  };
  ASSERT_TRUE(wait_until([&] { return normal.position() > 0.05; }));
  auto [n1, f1] = reading();
  ASSERT_TRUE(wait_until([&] { return normal.position() > n1 + 0.2; }));
  auto [n2, f2] = reading();
  ASSERT_LT(f2, 1.0) << "the fast loop must not have wrapped yet";
  EXPECT_NEAR((f2 - f1) / (n2 - n1), 2.0, 0.05);
}

TEST_F(AudioDeviceTest, DestroyedOrClosedSourcesFallSilent) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(AudioDevice::open());
  {
    AudioSource hum(audio_clip(kEngineSound));
    hum.set_loop(true);
    hum.play();
    EXPECT_EQ(Mix_Playing(-1), 1);
  }
  EXPECT_EQ(Mix_Playing(-1), 0) << "a source that goes away stops its sound";

  AudioSource hum(audio_clip(kEngineSound));
  hum.set_loop(true);
  hum.play();
  AudioDevice::close();
  EXPECT_FALSE(hum.is_playing());
  hum.play();  // after close the source runs headless instead of touching a closed mixer
  EXPECT_TRUE(hum.is_playing());
  ASSERT_TRUE(AudioDevice::open());
  hum.play();
  EXPECT_EQ(Mix_Playing(-1), 1) << "clips are converted again for the new device";
}

}  // namespace
}  // namespace eng
