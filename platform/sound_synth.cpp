#include "platform/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

namespace plat {
namespace {

constexpr double kRate = kAudioRate;
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Headroom for overlaps; the output's limiter catches the rare pile-up
// (a colour clear fires a beam and a crash per jewel at once).
constexpr double kEffectPeak = 0.4;   // -8 dBFS
constexpr double kClickPeak = 0.28;   // a tick under the fingers, kept softer
constexpr double kMusicPeak = 0.2;    // -14 dBFS: music sits under the effects
// Room after a loop's end for the notes still ringing there; folded back
// onto the loop's start so that the loop repeats as if it never stopped.
constexpr double kLoopTail = 4.0;

using Buffer = std::vector<float>;

// Samples of one note made between two stops of the synthesis: about a
// hundred microseconds here, under a millisecond on a slow phone's browser,
// so that a caller with a few milliseconds to spare can stop in time.
constexpr size_t kStepSamples = 512;

// A piece of synthesis that stops every kStepSamples samples of a note, so
// that a caller can spread it over many short slices. Resumed by Next until
// it is done; a piece made of others runs each in a loop of its own,
// stopping where they stop. Run to the end, the sounds are the same samples
// as made in one go.
class Steps {
 public:
  struct promise_type {
    Steps get_return_object() { return Steps(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(int) noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
  explicit Steps(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  Steps(Steps&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Steps(const Steps&) = delete;
  Steps& operator=(const Steps&) = delete;
  Steps& operator=(Steps&&) = delete;
  ~Steps() {
    if (handle_) handle_.destroy();
  }
  // Runs to the next stop; false once the piece is done.
  bool Next() {
    if (!handle_ || handle_.done()) return false;
    handle_.resume();
    return !handle_.done();
  }

 private:
  std::coroutine_handle<promise_type> handle_;
};

size_t Samples(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }

Buffer MakeBuffer(double seconds) { return Buffer(Samples(seconds), 0.0f); }

double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Fixed-seed xorshift: every run produces the same sounds.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
  double Next() {  // white, [-1, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * (Next() * 0.5 + 0.5); }

 private:
  uint32_t state_;
};

// `buf` as `seconds` of silence, cleared a step at a time: a loop's buffer
// is megabytes.
Steps Silence(Buffer& buf, double seconds) {
  const size_t n = Samples(seconds);
  buf.clear();
  buf.reserve(n);
  while (buf.size() < n) {
    buf.resize(std::min(n, buf.size() + 16 * kStepSamples), 0.0f);
    co_yield 0;
  }
}

// Raised-cosine ramp from 0 to 1 over `length` seconds; no corner, no click.
double Ramp(double t, double length) {
  if (t <= 0.0) return 0.0;
  if (t >= length) return 1.0;
  return 0.5 - 0.5 * std::cos(kPi * t / length);
}

struct Envelope {
  double attack = 0.005;  // seconds of smooth rise
  double decay = 0.0;     // exponential time constant; 0 holds the level
  double release = 0.02;  // smooth fall ending exactly at the note's end
};

// Adds one note; a note running past the buffer is shortened so its release
// still completes inside it (music loops must end in silence). Tones are
// called once per sample in order, so they may keep running state.
template <class Tone>
Steps AddNote(Buffer& buf, double start, double duration, double gain, Envelope env, Tone tone) {
  size_t first = Samples(start);
  if (first >= buf.size()) co_return;
  size_t count = std::min(Samples(duration), buf.size() - first);
  double length = static_cast<double>(count) / kRate;
  double decayStep = env.decay > 0.0 ? std::exp(-1.0 / (env.decay * kRate)) : 1.0;
  double level = gain;
  for (size_t i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / kRate;
    double e = level * Ramp(t, env.attack) * Ramp(length - t, env.release);
    buf[first + i] += static_cast<float>(e * tone(t));
    level *= decayStep;
    if ((i + 1) % kStepSamples == 0) co_yield 0;
  }
}

// Sine by a rotating phasor: a few multiplies per sample instead of std::sin.
class Osc {
 public:
  explicit Osc(double freq, double phase = 0.0)
      : s_(std::sin(phase)), c_(std::cos(phase)), sr_(std::sin(kTwoPi * freq / kRate)), cr_(std::cos(kTwoPi * freq / kRate)) {}
  double Next() {
    double v = s_;
    double s = s_ * cr_ + c_ * sr_;
    c_ = c_ * cr_ - s_ * sr_;
    s_ = s;
    return v;
  }

 private:
  double s_, c_, sr_, cr_;
};

struct Partial {
  double ratio;
  double amp;
  double decay;  // seconds; 0 = no extra decay
};

// Sum of sine partials, each with its own decay: plucks, chimes, metal.
class Partials {
 public:
  Partials(double freq, std::initializer_list<Partial> list) {
    for (const Partial& p : list) {
      double step = p.decay > 0.0 ? std::exp(-1.0 / (p.decay * kRate)) : 1.0;
      voices_.push_back({Osc(freq * p.ratio), p.amp, step});
    }
  }
  double operator()(double) {
    double s = 0.0;
    for (Voice& v : voices_) {
      s += v.amp * v.osc.Next();
      v.amp *= v.step;
    }
    return s;
  }

 private:
  struct Voice {
    Osc osc;
    double amp;
    double step;
  };
  std::vector<Voice> voices_;
};

// Two-operator FM with a decaying index: bright onset mellowing into a sine.
class FmBell {
 public:
  FmBell(double freq, double ratio, double index, double indexDecay)
      : carrier_(kTwoPi * freq / kRate), mod_(freq * ratio), index_(index), step_(std::exp(-1.0 / (indexDecay * kRate))) {}
  double operator()(double) {
    double v = std::sin(phase_ + index_ * mod_.Next());
    phase_ += carrier_;
    index_ *= step_;
    return v;
  }

 private:
  double carrier_;
  double phase_ = 0.0;
  Osc mod_;
  double index_;
  double step_;
};

// Topology-preserving state-variable filter: stable for any cutoff below
// Nyquist, so cutoffs can sweep per sample.
class Svf {
 public:
  void Set(double cutoff, double q) {
    g_ = std::tan(kPi * std::min(cutoff, 0.45 * kRate) / kRate);
    k_ = 1.0 / q;
  }
  void Process(double x) {
    double a1 = 1.0 / (1.0 + g_ * (g_ + k_));
    double v3 = x - ic2_;
    double v1 = a1 * ic1_ + g_ * a1 * v3;
    double v2 = ic2_ + g_ * v1;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    low = v2;
    band = v1;
    high = x - k_ * v1 - v2;
  }
  double low = 0.0, band = 0.0, high = 0.0;

 private:
  double g_ = 0.0, k_ = 1.0, ic1_ = 0.0, ic2_ = 0.0;
};

// Filtered noise burst starting at `start`.
enum class NoiseBand { Low, Band, High };
Steps AddNoise(Buffer& buf, Noise& noise, double start, double duration, double gain, Envelope env,
               NoiseBand band, double cutoff, double q) {
  Svf filter;
  filter.Set(cutoff, q);
  for (Steps s = AddNote(buf, start, duration, gain, env, [&](double) {
    filter.Process(noise.Next());
    switch (band) {
      case NoiseBand::Low: return filter.low;
      case NoiseBand::Band: return filter.band;
      case NoiseBand::High: return filter.high;
    }
    return 0.0;
  }); s.Next();) co_yield 0;
}

// The part of a loop's buffer past `seconds` is what rings on into the next
// pass: it is added onto the start and cut off.
Steps FoldLoop(Buffer& buf, double seconds) {
  const size_t n = std::min(buf.size(), Samples(seconds));
  for (size_t i = n; i < buf.size(); ++i) {
    buf[(i - n) % n] += buf[i];
    if ((i + 1 - n) % (4 * kStepSamples) == 0) co_yield 0;
  }
  buf.resize(n);
}

// Fades the outer edges of an effect as a last guard against clicks (a
// loop's ends join each other instead), scales to `peak` and converts to
// 16-bit.
Steps Finish(std::string name, Buffer& buf, double peak, bool loop, AudioClip& clip) {
  size_t fadeIn = loop ? 0 : std::min(buf.size() / 2, Samples(0.001));
  size_t fadeOut = loop ? 0 : std::min(buf.size() / 2, Samples(0.005));
  for (size_t i = 0; i < fadeIn; ++i) buf[i] *= static_cast<float>(Ramp(static_cast<double>(i), static_cast<double>(fadeIn)));
  for (size_t i = 0; i < fadeOut; ++i) {
    buf[buf.size() - 1 - i] *= static_cast<float>(Ramp(static_cast<double>(i), static_cast<double>(fadeOut)));
  }
  float maxAbs = 0.0f;
  for (size_t i = 0; i < buf.size(); ++i) {
    maxAbs = std::max(maxAbs, std::fabs(buf[i]));
    if ((i + 1) % (4 * kStepSamples) == 0) co_yield 0;
  }
  double scale = maxAbs > 0.0f ? peak / maxAbs : 0.0;
  clip.name = std::move(name);
  clip.samples.reserve(buf.size());
  int top = 0;
  for (size_t i = 0; i < buf.size(); ++i) {
    double v = std::clamp(buf[i] * scale, -1.0, 1.0) * 32767.0;
    const auto sample = static_cast<int16_t>(std::lround(v));
    clip.samples.push_back(sample);
    top = std::max(top, std::abs(static_cast<int>(sample)));
    if ((i + 1) % kStepSamples == 0) co_yield 0;
  }
  clip.peak = top;
}

// ---------------------------------------------------------------- effects

Steps Click(Buffer& buf) {
  buf = MakeBuffer(0.05);
  for (Steps s = AddNote(buf, 0.0, 0.05, 1.0, {0.0008, 0.008, 0.01},
          Partials(2200.0, {{1.0, 0.7, 0.0}, {1.68, 0.3, 0.004}, {0.42, 0.4, 0.006}})); s.Next();) co_yield 0;
}

// The clock's last seconds: a low wooden tock, softer and duller than a click.
Steps Tick(Buffer& buf) {
  buf = MakeBuffer(0.09);
  for (Steps s = AddNote(buf, 0.0, 0.09, 1.0, {0.0015, 0.018, 0.02},
          Partials(880.0, {{1.0, 1.0, 0.0}, {2.32, 0.25, 0.006}, {0.5, 0.35, 0.01}})); s.Next();) co_yield 0;
}

Steps JewelCrash(Buffer& buf) {
  buf = MakeBuffer(0.45);
  double f = MidiToHz(84);  // C6
  for (Steps s = AddNote(buf, 0.0, 0.45, 1.0, {0.002, 0.0, 0.06},
          Partials(f, {{1.0, 1.0, 0.30}, {2.0, 0.5, 0.16}, {3.0, 0.33, 0.10}, {4.0, 0.25, 0.07}, {5.0, 0.2, 0.05},
                       {6.0, 0.16, 0.04}})); s.Next();) co_yield 0;
  // A quieter fifth above makes it chime rather than plonk.
  for (Steps s = AddNote(buf, 0.012, 0.4, 0.35, {0.002, 0.18, 0.06}, Partials(MidiToHz(91), {{1.0, 1.0, 0.0}, {2.0, 0.3, 0.05}})); s.Next();) co_yield 0;
}

Steps LockCrash(Buffer& buf) {
  buf = MakeBuffer(0.4);
  Noise noise(0x10c4u);
  // Bar-like inharmonic ratios read as metal.
  auto clink = [](double f) {
    return Partials(f, {{1.0, 1.0, 0.16}, {2.756, 0.6, 0.09}, {5.404, 0.4, 0.05}, {8.933, 0.2, 0.03}});
  };
  for (Steps s = AddNote(buf, 0.0, 0.38, 1.0, {0.001, 0.0, 0.05}, clink(1350.0)); s.Next();) co_yield 0;
  for (Steps s = AddNote(buf, 0.065, 0.3, 0.55, {0.001, 0.0, 0.05}, clink(1480.0)); s.Next();) co_yield 0;
  for (Steps s = AddNoise(buf, noise, 0.0, 0.03, 0.6, {0.0005, 0.006, 0.01}, NoiseBand::High, 3000.0, 0.8); s.Next();) co_yield 0;
}

Steps IceCrash(Buffer& buf) {
  buf = MakeBuffer(0.7);
  Noise noise(0x1ce5u);
  for (int i = 0; i < 26; ++i) {
    double u = noise.Uniform(0.0, 1.0);
    double onset = 0.25 * u * u;  // most shards fly at once, a few trail
    double freq = noise.Uniform(2400.0, 6200.0);
    double amp = noise.Uniform(0.35, 1.0) * (1.0 - 2.0 * onset);
    double decay = noise.Uniform(0.03, 0.11);
    for (Steps s = AddNote(buf, onset, 0.7 - onset, amp * 0.3, {0.0015, decay, 0.02},
            Partials(freq, {{1.0, 1.0, 0.0}, {2.32, 0.35, 0.03}})); s.Next();) co_yield 0;
  }
  for (Steps s = AddNoise(buf, noise, 0.0, 0.4, 0.9, {0.002, 0.07, 0.08}, NoiseBand::High, 4200.0, 0.7); s.Next();) co_yield 0;
}

Steps Win(Buffer& buf) {
  buf = MakeBuffer(1.2);
  const double arpeggio[] = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (int i = 0; i < 4; ++i) {
    double start = 0.09 * i;
    for (Steps s = AddNote(buf, start, 0.5, 0.45, {0.004, 0.22, 0.1}, FmBell(MidiToHz(arpeggio[i]), 1.0, 1.3, 0.12)); s.Next();) co_yield 0;
  }
  const double chord[] = {84, 88, 91};  // C6 E6 G6, ringing out
  for (int i = 0; i < 3; ++i) {
    double start = 0.38 + 0.015 * i;
    for (Steps s = AddNote(buf, start, 1.2 - start, 0.4, {0.006, 0.45, 0.25}, FmBell(MidiToHz(chord[i]), 1.0, 1.1, 0.2)); s.Next();) co_yield 0;
  }
  for (Steps s = AddNote(buf, 0.4, 0.8, 0.12, {0.01, 0.3, 0.2}, Partials(MidiToHz(100), {{1.0, 1.0, 0.0}, {1.5, 0.5, 0.1}})); s.Next();) co_yield 0;
}

Steps Lose(Buffer& buf) {
  buf = MakeBuffer(1.2);
  const double phrase[] = {69, 67, 64, 62};  // A4 G4 E4 D4: falls, does not resolve
  for (int i = 0; i < 4; ++i) {
    double start = 0.22 * i;
    bool last = i == 3;
    double duration = last ? 1.2 - start : 0.32;
    double freq = MidiToHz(phrase[i]);
    Envelope env{0.025, last ? 0.45 : 0.5, last ? 0.2 : 0.1};
    for (Steps s = AddNote(buf, start, duration, 0.6, env, [freq, last](double t) {
      // The held last note sags slightly and wavers: a sigh, not a buzzer.
      double f = freq * (last ? 1.0 - 0.012 * Ramp(t, 0.3) : 1.0);
      double vib = last ? 0.0025 * std::sin(kTwoPi * 5.0 * t) * Ramp(t - 0.1, 0.2) : 0.0;
      double phase = kTwoPi * f * t * (1.0 + vib);
      return std::sin(phase) + 0.22 * std::sin(2.0 * phase) + 0.08 * std::sin(3.0 * phase);
    }); s.Next();) co_yield 0;
  }
}

Steps StarIn(Buffer& buf) {
  buf = MakeBuffer(0.8);
  Noise noise(0x57a4u);
  double phase = 0.0;
  for (Steps s = AddNote(buf, 0.0, 0.8, 0.45, {0.05, 0.0, 0.35}, [&](double t) {
    double f = 700.0 * std::pow(4.0, std::min(t / 0.55, 1.0));  // two octaves up
    phase += kTwoPi * f / kRate;
    return std::sin(phase) + 0.2 * std::sin(2.0 * phase);
  }); s.Next();) co_yield 0;
  const double sparkleNotes[] = {84, 86, 88, 91, 93, 96, 98, 100};  // C major pentatonic
  for (int i = 0; i < 14; ++i) {
    double start = 0.04 * i + noise.Uniform(0.0, 0.02);
    double note = sparkleNotes[static_cast<size_t>(std::min(7, i / 2 + static_cast<int>(noise.Uniform(0.0, 2.0))))];
    for (Steps s = AddNote(buf, start, 0.2, 0.28, {0.002, 0.035, 0.03}, Partials(MidiToHz(note), {{1.0, 1.0, 0.0}, {2.0, 0.25, 0.02}})); s.Next();) co_yield 0;
  }
}

Steps Fire(Buffer& buf) {
  buf = MakeBuffer(0.7);
  Noise noise(0xf12eu);
  Svf sweep;
  Svf smooth;
  Svf rumble;
  rumble.Set(180.0, 0.7);
  for (Steps s = AddNote(buf, 0.0, 0.7, 1.0, {0.12, 0.0, 0.4}, [&](double t) {
    // Cutoff rises fast and settles: air rushing past, then flame. The second
    // stage steepens the band so it reads as wind, not hiss.
    double cutoff = t < 0.22 ? 250.0 * std::pow(6.0, t / 0.22) : 1500.0 * std::pow(0.3, (t - 0.22) / 0.48);
    sweep.Set(cutoff, 1.3);
    smooth.Set(cutoff * 1.5, 0.7);
    double x = noise.Next();
    sweep.Process(x);
    smooth.Process(sweep.band);
    rumble.Process(x);
    return smooth.low + 0.8 * rumble.low;
  }); s.Next();) co_yield 0;
}

Steps Gun(Buffer& buf) {
  buf = MakeBuffer(0.3);
  double phase = 0.0;
  for (Steps s = AddNote(buf, 0.0, 0.3, 1.0, {0.001, 0.09, 0.05}, [&](double t) {
    double f = 220.0 + 1500.0 * std::exp(-t / 0.045);
    phase += kTwoPi * f / kRate;
    return std::sin(phase + 0.5 * std::sin(2.0 * phase));
  }); s.Next();) co_yield 0;
}

Steps Boom(Buffer& buf) {
  buf = MakeBuffer(0.9);
  Noise noise(0xb00du);
  double phase = 0.0;
  for (Steps s = AddNote(buf, 0.0, 0.9, 1.0, {0.003, 0.28, 0.25}, [&](double t) {
    double f = 48.0 + 80.0 * std::exp(-t / 0.06);
    phase += kTwoPi * f / kRate;
    // The second harmonic keeps the thump audible on small speakers.
    return std::sin(phase) + 0.35 * std::sin(2.0 * phase);
  }); s.Next();) co_yield 0;
  for (Steps s = AddNoise(buf, noise, 0.0, 0.5, 1.6, {0.002, 0.1, 0.15}, NoiseBand::Low, 350.0, 0.7); s.Next();) co_yield 0;
}

// ---------------------------------------------------------------- music

struct Note {
  double beat;
  double note;
  double beats;
};

// A loop of whole bars at a tempo whose beat is a whole number of samples.
struct Loop {
  double bpm;
  int bars;
  double Beat() const { return 60.0 / bpm; }
  double Seconds() const { return Beat() * 4.0 * bars; }
};

// Three slightly detuned sines: slow chorus instead of a static organ.
class PadTone {
 public:
  explicit PadTone(double freq) : a_(freq), b_(freq * 1.0021, 1.0), c_(freq * 0.9979, 2.0), octave_(2.0 * freq) {}
  double operator()(double) { return (a_.Next() + b_.Next() + c_.Next()) / 3.0 + 0.15 * octave_.Next(); }

 private:
  Osc a_, b_, c_, octave_;
};

Partials PluckTone(double freq) {
  return Partials(freq, {{1.0, 1.0, 0.0}, {2.0, 0.45, 0.12}, {3.0, 0.22, 0.07}, {4.0, 0.1, 0.05}});
}

Steps AddKick(Buffer& buf, double start) {
  double phase = 0.0;
  for (Steps s = AddNote(buf, start, 0.32, 1.0, {0.002, 0.11, 0.08}, [&phase](double t) {
    phase += kTwoPi * (52.0 + 70.0 * std::exp(-t / 0.03)) / kRate;
    return std::sin(phase) + 0.3 * std::sin(2.0 * phase);
  }); s.Next();) co_yield 0;
}

Steps MenuMusic(Buffer& buf) {
  const Loop loop{84.0, 4};
  const double beat = loop.Beat();
  for (Steps s = Silence(buf, loop.Seconds() + kLoopTail); s.Next();) co_yield 0;

  const double chords[4][4] = {{60, 64, 67, 71}, {57, 60, 64, 67}, {53, 57, 60, 64}, {55, 59, 62, 64}};
  const double roots[4] = {48, 45, 41, 43};
  for (int bar = 0; bar < loop.bars; ++bar) {
    double start = bar * 4 * beat;
    for (double n : chords[bar]) {
      // Pads overlap the next bar a little so chords cross-fade.
      for (Steps s = AddNote(buf, start, 4 * beat + 0.35, 0.16, {0.6, 0.0, 0.5}, PadTone(MidiToHz(n))); s.Next();) co_yield 0;
    }
    for (int half = 0; half < 2; ++half) {
      double root = roots[bar] + (half == 1 ? 12.0 : 0.0);
      for (Steps s = AddNote(buf, start + half * 2 * beat, 2 * beat, 0.4, {0.02, 0.9, 0.25},
              Partials(MidiToHz(root), {{1.0, 1.0, 0.0}, {2.0, 0.3, 0.3}})); s.Next();) co_yield 0;
    }
  }

  const Note melody[] = {
      {0, 76, 1},    {1, 79, 1},    {2, 84, 1.5},  {3.5, 79, 0.5},  {4, 81, 1.5},  {5.5, 79, 0.5},
      {6, 76, 2},    {8, 72, 1},    {9, 74, 1},    {10, 76, 1},     {11, 81, 1},   {12, 79, 1.5},
      {13.5, 76, 0.5}, {14, 74, 1.5},
  };
  for (const Note& m : melody) {
    double freq = MidiToHz(m.note);
    double start = m.beat * beat;
    double duration = m.beats * beat + 0.6;
    for (Steps s = AddNote(buf, start, duration, 0.3, {0.008, 0.9, 0.15}, FmBell(freq, 1.0, 1.2, 0.3)); s.Next();) co_yield 0;
    // A soft echo three eighths later widens the space without a delay line
    // whose tail would cross the loop point.
    for (Steps s = AddNote(buf, start + 0.75 * beat, duration, 0.08, {0.01, 0.7, 0.15}, FmBell(freq, 1.0, 0.8, 0.2)); s.Next();) co_yield 0;
  }
  for (Steps s = FoldLoop(buf, loop.Seconds()); s.Next();) co_yield 0;
}

Steps PlayMusic(Buffer& buf) {
  const Loop loop{126.0, 8};
  const double beat = loop.Beat();
  const double eighth = beat / 2.0;
  for (Steps s = Silence(buf, loop.Seconds() + kLoopTail); s.Next();) co_yield 0;
  Noise noise(0x91a7u);

  const double chords[4][4] = {{60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}};
  const double roots[4] = {48, 45, 41, 43};
  // Bass line per bar in eighths: offset above the root, or a rest.
  const double bassLine[8] = {0, -1, 0, 12, -1, 0, 7, 12};
  const int arpOrder[8] = {0, 1, 2, 3, 2, 1, 0, 1};

  for (int bar = 0; bar < loop.bars; ++bar) {
    int chord = bar % 4;
    double start = bar * 4 * beat;
    for (int e = 0; e < 8; ++e) {
      double at = start + e * eighth;
      if (e % 2 == 1) {
        for (Steps s = AddNoise(buf, noise, at, 0.06, 0.22, {0.001, 0.018, 0.02}, NoiseBand::High, 7000.0, 0.7); s.Next();) co_yield 0;
      }
      if (bassLine[e] >= 0) {
        for (Steps s = AddNote(buf, at, eighth * 0.95, 0.42, {0.004, 0.18, 0.03}, PluckTone(MidiToHz(roots[chord] + bassLine[e]))); s.Next();) co_yield 0;
      }
      double arpNote = chords[chord][arpOrder[e]] + 12.0;
      for (Steps s = AddNote(buf, at, eighth * 1.6, 0.1, {0.003, 0.12, 0.05}, PluckTone(MidiToHz(arpNote))); s.Next();) co_yield 0;
    }
    for (double n : chords[chord]) {
      // Pads overlap into the next bar, the last one into the loop's first.
      for (Steps s = AddNote(buf, start, 4 * beat + 0.2, 0.07, {0.25, 0.0, 0.3}, PadTone(MidiToHz(n))); s.Next();) co_yield 0;
    }
    for (int b = 0; b < 4; ++b) {
      double at = start + b * beat;
      if (b % 2 == 0) {
        for (Steps s = AddKick(buf, at); s.Next();) co_yield 0;
      } else {
        for (Steps s = AddNoise(buf, noise, at, 0.18, 0.5, {0.001, 0.06, 0.05}, NoiseBand::Band, 1800.0, 0.8); s.Next();) co_yield 0;
        for (Steps s = AddNote(buf, at, 0.1, 0.2, {0.001, 0.03, 0.03}, Partials(190.0, {{1.0, 1.0, 0.0}})); s.Next();) co_yield 0;
      }
    }
  }

  const Note melody[] = {
      {0, 72, .5},   {0.5, 76, .5}, {1, 79, 1},    {2, 81, .5},   {2.5, 79, .5}, {3, 76, 1},
      {4, 76, .5},   {4.5, 79, .5}, {5, 81, 1},    {6, 84, 1},    {7, 81, 1},    {8, 81, .5},
      {8.5, 79, .5}, {9, 77, 1},    {10, 76, 1},   {11, 72, 1},   {12, 74, 1.5}, {13.5, 76, .5},
      {14, 79, 2},   {16, 72, .5},  {16.5, 76, .5}, {17, 79, 1},  {18, 81, .5},  {18.5, 79, .5},
      {19, 76, 1},   {20, 76, .5},  {20.5, 79, .5}, {21, 81, 1},  {22, 84, 1},   {23, 81, 1},
      {24, 81, .5},  {24.5, 79, .5}, {25, 76, 1},  {26, 74, 1},   {27, 76, 1},   {28, 72, 2},
  };
  for (const Note& m : melody) {
    for (Steps s = AddNote(buf, m.beat * beat, m.beats * beat + 0.25, 0.3, {0.006, 0.5, 0.1}, FmBell(MidiToHz(m.note), 2.0, 0.9, 0.15)); s.Next();) co_yield 0;
  }
  for (Steps s = FoldLoop(buf, loop.Seconds()); s.Next();) co_yield 0;
}

struct Recipe {
  std::string name;
  Steps (*build)(Buffer&);
  double peak;
  bool loop = false;
};

std::vector<Recipe> EffectRecipes() {
  auto name = [](SoundEffect e) { return std::string(Name(e)); };
  return {
      {name(SoundEffect::Click), Click, kClickPeak},
      {name(SoundEffect::JewelCrash), JewelCrash, kEffectPeak},
      {name(SoundEffect::LockCrash), LockCrash, kEffectPeak},
      {name(SoundEffect::IceCrash), IceCrash, kEffectPeak},
      {name(SoundEffect::Win), Win, kEffectPeak},
      {name(SoundEffect::Lose), Lose, kEffectPeak},
      {name(SoundEffect::StarIn), StarIn, kEffectPeak},
      {name(SoundEffect::Fire), Fire, kEffectPeak},
      {name(SoundEffect::Gun), Gun, kEffectPeak},
      {name(SoundEffect::Boom), Boom, kEffectPeak},
      {name(SoundEffect::Tick), Tick, kClickPeak},
  };
}

std::vector<Recipe> MusicRecipes() {
  return {{"MenuMusic", MenuMusic, kMusicPeak, true}, {"PlayMusic", PlayMusic, kMusicPeak, true}};
}

Steps MakeAll(std::vector<Recipe> recipes, std::vector<AudioClip>& out) {
  for (const Recipe& r : recipes) {
    Buffer buf;
    for (Steps s = r.build(buf); s.Next();) co_yield 0;
    AudioClip clip;
    for (Steps s = Finish(r.name, buf, r.peak, r.loop, clip); s.Next();) co_yield 0;
    out.push_back(std::move(clip));
  }
}

class SynthSteps final : public ClipSteps {
 public:
  explicit SynthSteps(std::vector<Recipe> recipes) : steps_(MakeAll(std::move(recipes), clips_)) {}
  bool Step() override { return steps_.Next(); }
  std::vector<AudioClip> Take() override { return std::move(clips_); }

 private:
  std::vector<AudioClip> clips_;  // before steps_, which fills it
  Steps steps_;
};

std::vector<AudioClip> MakeWhole(std::unique_ptr<ClipSteps> steps) {
  while (steps->Step()) {
  }
  return steps->Take();
}

}  // namespace

std::unique_ptr<ClipSteps> EffectSteps() { return std::make_unique<SynthSteps>(EffectRecipes()); }
std::unique_ptr<ClipSteps> MusicSteps() { return std::make_unique<SynthSteps>(MusicRecipes()); }
std::vector<AudioClip> SynthesizeEffects() { return MakeWhole(EffectSteps()); }
std::vector<AudioClip> SynthesizeMusic() { return MakeWhole(MusicSteps()); }

}  // namespace plat
