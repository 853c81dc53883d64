/*
 * Tests sound from clip data up to the device: the registry of clips by name, loading from WAV
 * bytes and raw samples, sources on the headless clock, the mixer on hand-made voices, and
 * playback through SDL's drivers. Sounds come from tone(), which registers a clip and hands back
 * what a lookup of that name returns; the registry outlives a test, so reusing a name replaces the
 * earlier clip. Headless tests move time by hand with AudioDevice::advance and can check positions
 * closely, while device tests poll with wait_until because the audio thread moves them. The device
 * is global too, so its fixture closes it after a test.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_library.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/platform/log.h"

namespace eng {
namespace {

// Restores SDL_AUDIODRIVER as it was, so tests do not leak their driver choice.
class DriverEnv {
 public:
  DriverEnv() {
    // The value is copied into a string because the pointer from getenv may stop being valid once
    // a test calls setenv.
    if (const char* v = std::getenv("SDL_AUDIODRIVER")) saved_ = v;
  }
  ~DriverEnv() {
    if (saved_)
      setenv("SDL_AUDIODRIVER", saved_->c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }

 private:
  // No value means the variable was unset at the start, and the destructor then removes it instead
  // of writing something.
  std::optional<std::string> saved_;
};

// The audio thread moves positions in real time: wait for a condition, up to two seconds.
bool wait_until(const std::function<bool()>& done) {
  // 400 sleeps of 5 ms make the two seconds; SDL_Delay may sleep longer, so this is the least it
  // waits before giving up.
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    SDL_Delay(5);
  }
  // Asks once more after the last sleep, so a condition met during it still counts.
  return done();
}

// A 16-bit mono PCM WAV file in memory.
std::vector<uint8_t> wav_bytes(const std::vector<int16_t>& samples, uint32_t rate) {
  std::vector<uint8_t> b;
  auto put = [&](const void* p, size_t n) {
    b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n);
  };
  // Integers go out in the host's byte order, which matches WAV's little-endian fields on a
  // little-endian machine.
  auto u32 = [&](uint32_t v) { put(&v, 4); };
  auto u16 = [&](uint16_t v) { put(&v, 2); };
  uint32_t data_len = static_cast<uint32_t>(samples.size() * 2);
  put("RIFF", 4);
  // The RIFF size counts what follows this field: 4 bytes for WAVE, 8 + 16 for the fmt chunk and 8
  // for the data header make 36, plus the samples. 1000 samples give 2036, in a file of 2044
  // bytes.
  u32(36 + data_len);
  put("WAVE", 4);
  put("fmt ", 4);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  // Bytes per second, then bytes per frame, then bits per sample: a mono 16-bit frame is 2 bytes,
  // so 22050 Hz gives 44100. These fields have to agree with the rate and channel count above.
  u32(rate * 2);
  u16(2);
  u16(16);
  put("data", 4);
  u32(data_len);
  put(samples.data(), data_len);
  return b;
}

// Clips of the tests' own, registered by name: the engine has no sound of its own.
std::shared_ptr<AudioClip> tone(const std::string& name, double seconds, double hz) {
  const int rate = AudioClip::kDefaultRate;
  // The cast drops a part frame, so a clip can be shorter than asked by less than one frame; the
  // tests compare durations with a tolerance of 1e-3.
  std::vector<float> s(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = 0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * hz * i / rate));
  // Registering and looking up also bring in batches waiting from register_clips_later, so calling
  // tone() can run another batch's code first.
  register_audio_clip(AudioClip::from_samples(name, std::move(s), rate));
  return audio_clip(name);
}
// 40 ms is short enough to end within one advance(1.0), yet still playing after advance(0.01).
std::shared_ptr<AudioClip> blip() {
  return tone("test_blip", 0.04, 1800);
}
std::shared_ptr<AudioClip> hum() {
  return tone("test_hum", 1.0, 110);  // whole cycles: a seamless loop
}

TEST(AudioLibrary, ClipsAreFoundByTheNameTheyWereRegisteredUnder) {
  auto a = tone("test_a", 0.1, 440);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(audio_clip("test_a"), a);
  auto names = audio_clip_names();
  EXPECT_TRUE(std::find(names.begin(), names.end(), "test_a") != names.end());
  // again is itself the result of a lookup, so the equality would hold even if the old clip had
  // stayed. The duration, 0.2 s instead of 0.1 s, is what proves the replacement.
  auto again = tone("test_a", 0.2, 440);  // the same name replaces the clip
  EXPECT_EQ(audio_clip("test_a"), again);
  EXPECT_NEAR(audio_clip("test_a")->duration(), 0.2, 1e-3);
  register_audio_clip(nullptr);  // ignored
  clear_log_lines();
  EXPECT_EQ(audio_clip("no_such_sound"), nullptr);
  EXPECT_EQ(audio_clip("no_such_sound"), nullptr);
  int lines = 0;
  // The comparison gives 0 or 1, so this counts the lines that mention the name; the log was
  // cleared just before the two failed lookups.
  for (const std::string& l : log_lines()) lines += l.find("no_such_sound") != std::string::npos;
  EXPECT_EQ(lines, 1) << "a missing clip is reported once";
}

TEST(AudioLibrary, ClipsMadeLaterAreThereAtTheNextLookupAndInTheirOrder) {
  int finished = 0;
  // The batch captures locals by reference, so it has to run before the test returns. It also
  // registers and looks up clips while it is itself running, and finished shows that this does not
  // start it a second time.
  register_clips_later([&] {
    ++finished;
    tone("test_later", 0.1, 440);
    tone("test_later_b", 0.1, 440);
  });
  EXPECT_EQ(finished, 0) << "nothing is waited for until a clip is asked for";
  // Listing the names counts as asking for a clip, so the waiting batch runs here, before the list
  // is made.
  auto names = audio_clip_names();
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(std::find(names.begin(), names.end(), "test_later_b") != names.end());
  ASSERT_NE(audio_clip("test_later"), nullptr);
  EXPECT_EQ(finished, 1) << "once only";

  // A second batch finishes the first first: a clip of both is the second's. A clip
  // registered meanwhile comes after both.
  std::vector<int> order;
  register_clips_later([&] {
    order.push_back(1);
    tone("test_later", 0.1, 440);
  });
  register_clips_later([&] {
    order.push_back(2);
    tone("test_later", 0.3, 440);
  });
  // Handing over the second batch ran the first, but the second itself still waits.
  EXPECT_EQ(order, std::vector<int>{1});
  // The waiting batch runs before this clip takes its place. In the other order, a batch holding
  // the same name would overwrite a clip registered after it.
  auto mine = tone("test_later_b", 0.5, 440);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_NEAR(audio_clip("test_later")->duration(), 0.3, 1e-3);
  EXPECT_EQ(audio_clip("test_later_b"), mine);
}

TEST(AudioClip, FromWavAndFromSamples) {
  std::vector<int16_t> pcm(1000);
  // Even samples are -16384 and odd ones 16384; divided by 32768 they become the -0.5 and 0.5
  // checked below.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i % 2 ? 16384 : -16384);
  auto bytes = wav_bytes(pcm, 22050);
  auto clip = AudioClip::from_wav("beep", bytes);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->rate(), 22050);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frames(), 1000);
  EXPECT_NEAR(clip->samples()[0], -0.5f, 1e-3);
  EXPECT_NEAR(clip->samples()[1], 0.5f, 1e-3);

  // Starts with the right tag but breaks off after 7 bytes, inside the size field.
  std::vector<uint8_t> garbage = {'R', 'I', 'F', 'F', 1, 2, 3};
  EXPECT_EQ(AudioClip::from_wav("broken", garbage), nullptr);
  EXPECT_EQ(AudioClip::from_samples("empty", {}), nullptr);
  EXPECT_EQ(AudioClip::from_samples("odd stereo", {0.1f, 0.2f, 0.3f}, 44100, 2), nullptr);
  // The NAN must not spread into the peak: a NaN compares unequal to everything, so the check for
  // 1.0 would fail.
  auto loud = AudioClip::from_samples("loud", {3.0f, -3.0f, NAN});
  ASSERT_NE(loud, nullptr);
  EXPECT_EQ(loud->peak(), 1.0f) << "samples are clamped into -1..1";
}

// Without a device, sources keep their own clock so headless runs behave like windowed ones.
TEST(AudioHeadless, SourcesPlayOnTheirOwnClock) {
  ASSERT_TRUE(AudioDevice::open(AudioMode::headless));
  ASSERT_TRUE(AudioDevice::headless());
  // Play counts are kept across tests, so they start from zero here: two clicks and one engine
  // make the total of 3 below.
  reset_audio_play_counts();
  AudioSource click(blip());
  click.play();
  EXPECT_TRUE(click.is_playing());
  AudioDevice::advance(0.01);
  EXPECT_NEAR(click.position(), 0.01, 1e-9);
  click.play();  // a click while the click still plays starts it again
  EXPECT_EQ(click.position(), 0.0);
  EXPECT_TRUE(click.is_playing());
  AudioDevice::advance(1.0);
  EXPECT_FALSE(click.is_playing()) << "a one-shot ends by itself";
  EXPECT_EQ(audio_play_count("test_blip"), 2);
  EXPECT_EQ(click.play_count(), 2);

  AudioSource engine(hum());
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
  AudioSource a(tone("test_chime", 0.5, 1318.5));
  a.set_volume(0.3f);
  a.play();
  // The copy points at the same clip object and takes the volume, but starts out stopped, so
  // copying a playing source does not double its sound.
  AudioSource b = a;
  EXPECT_TRUE(a.is_playing());
  EXPECT_FALSE(b.is_playing());
  EXPECT_EQ(b.clip(), a.clip());
  EXPECT_FLOAT_EQ(b.volume(), 0.3f);
  AudioSource c = std::move(a);
  EXPECT_TRUE(c.is_playing()) << "a moved source carries its sound";
  c.set_clip(tone("test_swish", 0.45, 300));
  EXPECT_FALSE(c.is_playing()) << "changing the clip stops the old one";
}

// The headless clock reaches a playing sound wherever its source was moved to, and leaves
// alone the source it was moved from and one that is gone (the sanitizers see a stale one).
TEST(AudioHeadless, TheClockFollowsMovedSourcesAndForgetsDestroyedOnes) {
  ASSERT_TRUE(AudioDevice::open(AudioMode::headless));
  // No reserve(), so the vector reallocates as it grows. It moves elements only if their move
  // constructor is noexcept or they cannot be copied; a copy would arrive stopped, and the
  // position checks below would fail.
  std::vector<AudioSource> many;
  for (int i = 0; i < 3; ++i) {
    many.emplace_back(blip());  // growing moves the ones already playing
    many.back().play();
  }
  {
    AudioSource gone(blip());
    gone.play();
  }
  AudioSource moved_to;
  // Move assignment here and move construction on the next line both have to hand the playing
  // sound over to the new address.
  moved_to = std::move(many[0]);
  AudioSource built_from(std::move(many[1]));
  AudioDevice::advance(0.01);
  EXPECT_NEAR(moved_to.position(), 0.01, 1e-9);
  EXPECT_NEAR(built_from.position(), 0.01, 1e-9);
  EXPECT_NEAR(many[2].position(), 0.01, 1e-9);
  EXPECT_FALSE(many[0].is_playing());
  EXPECT_FALSE(many[1].is_playing());
  AudioDevice::advance(1.0);
  EXPECT_FALSE(moved_to.is_playing()) << "a moved one-shot still ends by itself";
  EXPECT_FALSE(built_from.is_playing());
  EXPECT_FALSE(many[2].is_playing());
}

// The mixer itself, on a hand-made voice: gain, pitch, the end of a one-shot, a loop's wrap.
TEST(AudioMixer, MixesVoicesAtTheirPitchAndVolume) {
  auto& vs = audio_detail::voices();
  // The voice table is shared state and mix() runs here on the test's own thread, so no open
  // device may be mixing from it meanwhile.
  for (auto& v : vs) v = audio_detail::Voice{};
  const std::vector<float> ramp = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};  // mono
  // The voice holds a bare pointer into ramp. At pitch 2 it reads frames 0, 2, 4 and 6, so 8
  // frames fill four outputs: 0, 0.1, 0.2 and 0.3 at half volume.
  vs[0] = {
      .owner = 1, .data = ramp.data(), .frames = 8, .pitch = 2.0f, .volume = 0.5f, .playing = true};
  std::vector<float> out(6, 0.0f);
  audio_detail::mix(out.data(), 6, 1);
  EXPECT_NEAR(out[0], 0.0f, 1e-6);
  EXPECT_NEAR(out[1], 0.1f, 1e-6) << "frame 2 at half volume";
  EXPECT_NEAR(out[3], 0.3f, 1e-6);
  EXPECT_EQ(out[4], 0.0f) << "a one-shot at double speed is over after half the frames";
  EXPECT_FALSE(vs[0].playing);

  const std::vector<float> loud = {0.9f, 0.9f, 0.9f};
  vs[0] = {.owner = 1, .data = loud.data(), .frames = 3, .loop = true, .playing = true};
  vs[1] = vs[0];
  std::vector<float> sum(7, 0.0f);
  // The sum of 1.8 is cut to 1.0. The position wraps after frames 3 and 6, so the seventh leaves
  // it at 1.
  audio_detail::mix(sum.data(), 7, 1);
  EXPECT_EQ(sum[6], 1.0f) << "two loud loops are limited to full scale, and go on past their end";
  EXPECT_TRUE(vs[0].playing);
  EXPECT_NEAR(vs[0].pos, 1.0, 1e-9) << "7 frames of a 3-frame loop";
  // Clears the pointers into ramp and loud before those vectors are destroyed.
  for (auto& v : vs) v = audio_detail::Voice{};
}

class AudioDeviceTest : public ::testing::Test {
 protected:
  void TearDown() override { AudioDevice::close(); }
  // Built before the test body changes the variable and destroyed after TearDown, so the device is
  // closed by the time the old driver choice returns.
  DriverEnv env_;
};

TEST_F(AudioDeviceTest, OpensWithNoDriverChosenAndNoSoundCard) {
  unsetenv("SDL_AUDIODRIVER");
  clear_log_lines();
  ASSERT_TRUE(AudioDevice::open());
  EXPECT_TRUE(AudioDevice::is_open());
  EXPECT_FALSE(AudioDevice::driver().empty());
  EXPECT_GT(AudioDevice::sample_rate(), 0);
  // Which driver SDL picks depends on the machine; the dummy one is accepted, but it has to be
  // announced in the log.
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
  // Read after close(), so neither opening nor closing may leave the fallback's name in the
  // variable.
  EXPECT_STREQ(std::getenv("SDL_AUDIODRIVER"), "no_such_driver")
      << "the user's setting is left alone";
}

TEST_F(AudioDeviceTest, PlayWhilePlayingRestartsFromTheStart) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(AudioDevice::open());
  AudioSource engine(hum());
  engine.set_loop(true);
  engine.play();
  // Getting past 0.3 s leaves room for the check below: the new position has to be under before -
  // 0.2, a limit above 0.1 s, which allows for a buffer mixed since the restart.
  ASSERT_TRUE(wait_until([&] { return engine.position() > 0.3; })) << "the mixer never advanced";
  double before = engine.position();
  engine.play();
  EXPECT_TRUE(engine.is_playing());
  EXPECT_LT(engine.position(), before - 0.2) << "back to the start, give or take one mixer buffer";
  EXPECT_EQ(AudioDevice::voices_playing(), 1) << "a restart reuses the source's channel";

  AudioSource click(blip());
  click.play();
  EXPECT_TRUE(click.is_playing());
  EXPECT_TRUE(wait_until([&] { return !click.is_playing(); })) << "a one-shot ends by itself";
}

// SDL's disk driver writes what the device plays to a file: the clip reaches the output.
TEST_F(AudioDeviceTest, TheDeviceOutputCarriesTheMixedSound) {
  std::string path = testing::TempDir() + "hv_audio_out_" + std::to_string(getpid()) + ".raw";
  std::remove(path.c_str());
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);  // written at the pace of real time
  // A successful open() is not enough, since it may have fallen back to another driver that writes
  // no file.
  if (!AudioDevice::open() || AudioDevice::driver() != "disk") GTEST_SKIP() << "no disk driver";
  AudioSource tone_a(tone("test_a440", 0.5, 440));
  tone_a.play();
  ASSERT_TRUE(wait_until([&] { return !tone_a.is_playing(); }));
  // Closing the device ends the writing, so the file is complete before it is read.
  AudioDevice::close();
  unsetenv("SDL_DISKAUDIOFILE");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<float> out;
  float buf[4096];
  // The file is raw samples without a header, read as 32-bit floats; this holds as long as the
  // device opens in that format.
  for (size_t n; (n = std::fread(buf, sizeof(float), 4096, f)) > 0;)
    out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  std::remove(path.c_str());
  float peak = 0.0f;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  float clip_peak = tone_a.clip()->peak();
  // At 44100 Hz, half a second of stereo is 0.5 * 44100 * 2 = 44100 floats.
  EXPECT_GT(out.size(), 40000u) << "half a second of stereo";
  EXPECT_NEAR(peak, clip_peak, 0.02f) << "the tone at full volume";
}

TEST_F(AudioDeviceTest, PitchChangesHowFastALoopAdvances) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(AudioDevice::open());
  // The declarators are initialised from left to right, so hum() has registered the clip by the
  // time the second source looks it up.
  AudioSource normal(hum()), fast(audio_clip("test_hum"));
  for (AudioSource* s : {&normal, &fast}) s->set_loop(true);
  fast.set_pitch(2.0f);
  normal.play();
  fast.play();
  // Both are mixed in the same buffers: compare how far each moved between two readings.
  auto reading = [&] {
    double n, f;
    do {
      // If a buffer is mixed between the two reads, normal's position changes and both are read
      // again; otherwise fast could be one buffer ahead.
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
  // Differences between two readings cancel any head start one source had from starting a buffer
  // earlier, so the ratio is that of the speeds alone.
  EXPECT_NEAR((f2 - f1) / (n2 - n1), 2.0, 0.05);
}

TEST_F(AudioDeviceTest, DestroyedOrClosedSourcesFallSilent) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(AudioDevice::open());
  {
    AudioSource loop(hum());
    loop.set_loop(true);
    loop.play();
    EXPECT_EQ(AudioDevice::voices_playing(), 1);
  }
  EXPECT_EQ(AudioDevice::voices_playing(), 0) << "a source that goes away stops its sound";

  AudioSource loop(hum());
  loop.set_loop(true);
  loop.play();
  // Closed while the loop still plays: the source has to notice that its voice is gone.
  AudioDevice::close();
  EXPECT_FALSE(loop.is_playing());
  loop.play();  // after close the source runs headless instead of touching a closed mixer
  EXPECT_TRUE(loop.is_playing());
  ASSERT_TRUE(AudioDevice::open());
  loop.play();
  EXPECT_EQ(AudioDevice::voices_playing(), 1) << "clips are converted again for the new device";
}

}  // namespace
}  // namespace eng
