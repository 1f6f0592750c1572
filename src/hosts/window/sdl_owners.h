#pragma once
// Owners of what SDL hands out, so that each is freed however its owner goes
// (a failed start, a throw, the end of the session), the newest first.
#include <SDL.h>

#include <memory>
#include <utility>

namespace k1804 {

struct SdlDestroy {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

using SdlWindow = std::unique_ptr<SDL_Window, SdlDestroy>;
using SdlRenderer = std::unique_ptr<SDL_Renderer, SdlDestroy>;
using SdlTexture = std::unique_ptr<SDL_Texture, SdlDestroy>;

// An opened audio device (0: none).
class SdlAudioDevice {
 public:
  SdlAudioDevice() = default;
  explicit SdlAudioDevice(SDL_AudioDeviceID id) : id_(id) {}
  SdlAudioDevice(SdlAudioDevice&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  SdlAudioDevice& operator=(SdlAudioDevice&& other) noexcept {
    if (this != &other) {
      Close();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~SdlAudioDevice() { Close(); }
  SDL_AudioDeviceID get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }

 private:
  void Close() {
    if (id_ != 0) SDL_CloseAudioDevice(id_);
    id_ = 0;
  }
  SDL_AudioDeviceID id_ = 0;
};

// SDL itself: SDL_Quit when the owner goes, after the members declared below it.
struct SdlLibrary {
  SdlLibrary() = default;
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
  ~SdlLibrary() { SDL_Quit(); }
};

}  // namespace k1804
