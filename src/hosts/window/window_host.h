#pragma once
// The window host: the text screen drawn with the PC's 8x16 font in an SDL
// window, the diagrams from the 640x480 framebuffer, the speaker as a square
// wave, keys and typed letters as DOS bytes.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/window/sdl_owners.h"
#include "hosts/common/picture_host.h"

namespace k1804 {

// A window on the display, or nullptr with SDL's reason.
std::unique_ptr<Host> MakeWindowHost(std::string& whyNot);

struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PictureRect&) const = default;
};

// Where a picture of width x height goes in an output of the given size:
// scaled by the largest whole factor that fits and centred (black bars
// around); scaled down to fit, keeping its shape, when even 1 does not.
PictureRect FitPicture(int outputWidth, int outputHeight, int width, int height);

// A square wave of the frequency and length, as signed 16-bit samples.
std::vector<int16_t> SquareWave(int hz, int ms, int sampleRate, int16_t amplitude);

class WindowHost final : public PictureHost {
 public:
  static std::unique_ptr<WindowHost> Open(std::string& whyNot);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) override;
  void Beep(int hz, int ms) override;
  void Bell() override;
  int PollInterval() const override { return host_timing::kPollInterval; }
  void EndSession(const TextScreen& finalScreen) override;

  // The picture last drawn (before scaling) as 0xRRGGBB, 640x400 in text
  // mode (960x400 with the study panel), 640x480 in graphics mode.
  const std::vector<uint32_t>& picture() const { return picture_; }
  int pictureWidth() const { return pictureWidth_; }
  int pictureHeight() const { return pictureHeight_; }
  // Draws the picture into the window once more and reads the window back
  // (0xRRGGBB, row by row).
  std::vector<uint32_t> ReadWindow(int& width, int& height);
  // Holds the blinking cursor and blinking characters in one phase, for
  // pictures that must not depend on the moment they were taken.
  void FreezeBlink(bool cursorOn, bool blinkingOn);
  SDL_Window* window() const { return window_.get(); }
  bool hasAudio() const { return static_cast<bool>(audio_); }
  // Sound queued and not yet played, in bytes of 16-bit mono samples.
  Uint32 queuedSoundBytes() const { return audio_ ? SDL_GetQueuedAudioSize(audio_.get()) : 0; }
  int sampleRate() const { return sampleRate_; }

 private:
  WindowHost() = default;
  bool Start(std::string& whyNot);
  void OpenAudio();
  void HandleEvent(const SDL_Event& event, KeyQueue& keys);
  void PumpEvents(KeyQueue& keys);
  void Redraw() override;
  BlinkPhases PhasesNow() const override;
  int MillisecondsToNextPhase() const;
  void Compose();
  void Present();
  // Ctrl-F7 shows the panel right of the text screen: the picture is then
  // 960x400 and the window widens to keep its scale.
  void FitWindowToPicture();

  SdlLibrary sdl_;  // first, so that SDL_Quit comes after the rest is freed
  SdlWindow window_;
  SdlRenderer renderer_;
  SdlTexture texture_;
  SdlAudioDevice audio_;
  int sampleRate_ = 0;
  bool ended_ = false;

  std::optional<BlinkPhases> frozen_;        // FreezeBlink's phases
  int windowPictureWidth_ = kGraphicsWidth;  // the width the window was sized for

  std::vector<uint32_t> picture_;
  int pictureWidth_ = kTextImageWidth;
  int pictureHeight_ = kTextImageHeight;

  std::chrono::steady_clock::time_point lastLook_{};
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace k1804
