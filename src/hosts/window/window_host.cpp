// The window host (SDL2).
#include "hosts/window/window_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/window/window_keys.h"
#include "platform/cp866.h"
#include "hosts/common/notice_line.h"

namespace k1804 {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kAudioRate = 44100;
constexpr int16_t kAmplitude = 4000;
constexpr Uint32 kMaxQueuedAudioMs = 1000;  // beeps beyond this much waiting sound are dropped
int WholeScaleThatFits(int available, int size) { return size > 0 ? available / size : 0; }

bool IsInvisibleDriver(const std::string& driver) {
  return driver == "offscreen" || driver == "dummy";
}

// SDL_VIDEODRIVER may name several drivers, separated by commas.
bool DriverAskedFor(const std::string& driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked == nullptr) return false;
  std::string list = asked;
  for (char& c : list) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(',', start), list.size());
    if (list.substr(start, end - start) == driver) return true;
    start = end + 1;
  }
  return false;
}

std::string WhyNoDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x == nullptr || *x == 0) && (wayland == nullptr || *wayland == 0))
    return "neither DISPLAY nor WAYLAND_DISPLAY is set (run k1804 --ui terminal, or log in with X forwarding)";
  std::string which;
  if (x && *x) which = "DISPLAY=" + std::string(x);
  if (wayland && *wayland)
    which += (which.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
  return "the display cannot be opened (" + which + ")";
}

}  // namespace

PictureRect FitPicture(int outputWidth, int outputHeight, int width, int height) {
  PictureRect rect;
  if (outputWidth <= 0 || outputHeight <= 0 || width <= 0 || height <= 0) return rect;
  const int scale = std::min(WholeScaleThatFits(outputWidth, width),
                             WholeScaleThatFits(outputHeight, height));
  if (scale >= 1) {
    rect.width = width * scale;
    rect.height = height * scale;
  } else if (static_cast<long long>(outputWidth) * height <=
             static_cast<long long>(outputHeight) * width) {
    rect.width = outputWidth;
    rect.height = std::max(1,
                           static_cast<int>(static_cast<long long>(height) * outputWidth / width));
  } else {
    rect.height = outputHeight;
    rect.width = std::max(1,
                          static_cast<int>(static_cast<long long>(width) * outputHeight / height));
  }
  rect.x = (outputWidth - rect.width) / 2;
  rect.y = (outputHeight - rect.height) / 2;
  return rect;
}

std::vector<int16_t> SquareWave(int hz, int ms, int sampleRate, int16_t amplitude) {
  if (hz <= 0 || ms <= 0 || sampleRate <= 0) return {};
  const long long count = static_cast<long long>(sampleRate) * ms / 1000;
  std::vector<int16_t> samples(static_cast<size_t>(count));
  for (long long i = 0; i < count; ++i) {
    const long long halfPeriod = i * 2 * hz / sampleRate;
    samples[static_cast<size_t>(i)] = halfPeriod % 2 == 0 ? amplitude
                                                          : static_cast<int16_t>(-amplitude);
  }
  return samples;
}

std::unique_ptr<Host> MakeWindowHost(std::string& whyNot) { return WindowHost::Open(whyNot); }

std::unique_ptr<WindowHost> WindowHost::Open(std::string& whyNot) {
  std::unique_ptr<WindowHost> host(new WindowHost());
  if (!host->Start(whyNot)) return nullptr;
  return host;
}

bool WindowHost::Start(std::string& whyNot) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // sharp pixels
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Without a Wayland display SDL's Wayland driver finds nothing, and its
  // probe prints a line of its own over the terminal: go to X directly.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && (wayland == nullptr || *wayland == 0))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,offscreen,dummy");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    whyNot = "no display: " + std::string(SDL_GetError());
    SDL_Quit();
    return false;
  }
  // Without a display SDL falls back to drivers that show nothing; a window
  // nobody can see would leave the user waiting for ever.
  if (const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
      IsInvisibleDriver(driver) && !DriverAskedFor(driver)) {
    whyNot = "no display: " + WhyNoDisplay();
    SDL_Quit();
    return false;
  }
  // The largest whole scale at which the 640x480 screen fits the desktop.
  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    scale = std::max(1, std::min(WholeScaleThatFits(usable.w, kGraphicsWidth),
                                 WholeScaleThatFits(usable.h - 40, kGraphicsHeight)));
  window_.reset(SDL_CreateWindow("K1804 — Микропроцессорный комплекс К1804", SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, kGraphicsWidth * scale,
                                 kGraphicsHeight * scale,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (window_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (renderer_)
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kTextImageWidth + kSideImageWidth,
                                     kGraphicsHeight));
  if (!texture_) {
    whyNot = SDL_GetError();
    return false;
  }
  SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE);
  SDL_SetWindowMinimumSize(window_.get(), kGraphicsWidth / 4, kGraphicsHeight / 4);
  SDL_StartTextInput();
  OpenAudio();
  picture_.assign(static_cast<size_t>(kTextImageWidth) * kTextImageHeight, 0);
  Present();
  return true;
}

namespace {

// Sound libraries report a missing sound card on stderr themselves; without
// one the beeps are simply skipped, which is not worth a word.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace

void WindowHost::OpenAudio() {
  const QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound: beeps are skipped
  SDL_AudioSpec wanted{};
  wanted.freq = kAudioRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  SDL_AudioSpec obtained{};
  audio_ = SdlAudioDevice(SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0));
  if (!audio_) return;
  sampleRate_ = obtained.freq;
  SDL_PauseAudioDevice(audio_.get(), 0);
}

// The owners free the audio device, texture, renderer and window, then SDL.
WindowHost::~WindowHost() = default;

// --- drawing ----------------------------------------------------------------

BlinkPhases WindowHost::PhasesNow() const {
  return frozen_ ? *frozen_ : BlinkPhasesAt(SDL_GetTicks64());
}

int WindowHost::MillisecondsToNextPhase() const {
  return frozen_ ? host_timing::kWakeUpCapMs : k1804::MillisecondsToNextPhase(SDL_GetTicks64());
}

void WindowHost::FreezeBlink(bool cursorOn, bool blinkingOn) {
  frozen_ = BlinkPhases{cursorOn, blinkingOn};
  ForgetDrawn();
}

// The picture in 0xRRGGBB words, exactly as large as it is (empty before the
// diagrams' first frame).
void WindowHost::Compose() {
  const bool blank = AwaitingFrame();
  const PictureSize size = ComposePicture(picture_, kVgaPalette);
  pictureWidth_ = size.width;
  pictureHeight_ = size.height;
  picture_.resize(blank ? 0 : static_cast<size_t>(size.width) * size.height);
  FitWindowToPicture();
}

// The window grows or shrinks with the panel, keeping its whole scale.
void WindowHost::FitWindowToPicture() {
  const int wanted = std::max(pictureWidth_, kGraphicsWidth);
  if (graphicsMode() || wanted == windowPictureWidth_ || !window_) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(window_.get(), &width, &height);
  const int scale = std::max(1, height / kGraphicsHeight);
  SDL_SetWindowSize(window_.get(), wanted * scale, kGraphicsHeight * scale);
  windowPictureWidth_ = wanted;
}

void WindowHost::Present() {
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  if (!picture_.empty()) {
    // The texture holds 0xRRGGBB words; ARGB8888 reads the top byte as alpha,
    // which the copy ignores (no blending).
    const SDL_Rect source{0, 0, pictureWidth_, pictureHeight_};
    SDL_UpdateTexture(texture_.get(), &source, picture_.data(), pictureWidth_ * 4);
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight);
    const PictureRect fit = FitPicture(outputWidth, outputHeight, pictureWidth_, pictureHeight_);
    const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
    SDL_RenderCopy(renderer_.get(), texture_.get(), &source, &target);
  }
  SDL_RenderPresent(renderer_.get());
  lastDraw_ = Clock::now();
}

void WindowHost::Redraw() {
  Compose();
  Present();
}

std::vector<uint32_t> WindowHost::ReadWindow(int& width, int& height) {
  SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  const SDL_Rect source{0, 0, pictureWidth_, pictureHeight_};
  SDL_UpdateTexture(texture_.get(), &source, picture_.data(), pictureWidth_ * 4);
  const PictureRect fit = FitPicture(width, height, pictureWidth_, pictureHeight_);
  const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
  SDL_RenderCopy(renderer_.get(), texture_.get(), &source, &target);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                       width * 4);
  SDL_RenderPresent(renderer_.get());
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// --- events and keys ----------------------------------------------------------

void WindowHost::HandleEvent(const SDL_Event& event, KeyQueue& keys) {
  switch (event.type) {
    case SDL_QUIT: throw SessionEnded{0};  // the window was closed: end as F10 does
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) throw SessionEnded{0};
      ForgetDrawn();  // resized, exposed, restored: draw again
      break;
    case SDL_KEYDOWN:
      PushSdlKey(event.key.keysym.sym, event.key.keysym.scancode, event.key.keysym.mod, keys);
      break;
    case SDL_TEXTINPUT:
      // Left Alt with a letter is an Alt key combination on the PC, not a letter.
      if (!(SDL_GetModState() & KMOD_LALT)) PushTypedText(event.text.text, keys);
      break;
    default: break;
  }
}

void WindowHost::PumpEvents(KeyQueue& keys) {
  // Everything waiting, including what came after an event that ended an
  // earlier call (SDL_PollEvent would stop at its end-of-batch mark there).
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    HandleEvent(event, keys);
}

void WindowHost::WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) {
  Clock::time_point now = Clock::now();
  if (timeout.count() <= 0) {
    // Once per machine cycle during a run: look at most once a millisecond,
    // redraw at most about 60 times a second.
    if (now - lastLook_ < host_timing::kLookInterval) return;
    lastLook_ = now;
    PumpEvents(keys);
    if (now - lastDraw_ >= host_timing::kFrameInterval && NeedsRedraw()) Redraw();
    return;
  }
  const bool forever = timeout == kWaitForever;
  const Clock::time_point deadline = forever ? Clock::time_point::max() : now + timeout;
  for (;;) {
    PumpEvents(keys);
    if (NeedsRedraw()) Redraw();
    if (!keys.Empty()) break;
    now = Clock::now();
    if (now >= deadline) break;
    int waitMs = std::min(MillisecondsToNextPhase(), host_timing::kWakeUpCapMs);
    if (!forever) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
      waitMs = static_cast<int>(std::min<long long>(left, waitMs));
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, waitMs)) HandleEvent(event, keys);
  }
  lastLook_ = Clock::now();
}

// --- sound ----------------------------------------------------------------------

void WindowHost::Beep(int hz, int ms) {
  if (!audio_) return;
  const auto bytesPerMs = static_cast<Uint32>(sampleRate_ * sizeof(int16_t) / 1000);
  if (SDL_GetQueuedAudioSize(audio_.get()) > kMaxQueuedAudioMs * bytesPerMs) return;
  const std::vector<int16_t> samples = SquareWave(hz, ms, sampleRate_, kAmplitude);
  if (!samples.empty())
    SDL_QueueAudio(audio_.get(), samples.data(),
                   static_cast<Uint32>(samples.size() * sizeof(int16_t)));
}

void WindowHost::Bell() { Beep(kBellHz, kBellMs); }

// --- the end ----------------------------------------------------------------------

void WindowHost::EndSession(const TextScreen& finalScreen) {
  if (ended_) return;
  ended_ = true;
  if (window_) SDL_HideWindow(window_.get());
  // Started from a terminal: leave the release notice there, the last thing
  // the program wrote, as the terminal host does.
  if (!isatty(STDOUT_FILENO)) return;
  const std::string line = NoticeLine(finalScreen, AnsiColors);
  if (line.empty()) return;
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace k1804
