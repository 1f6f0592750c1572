// The window host under SDL's offscreen video driver: pixels of known cells,
// letterboxed scaling, keys and typed letters as DOS bytes, closing the window.
#ifdef K1804_HAVE_WINDOW

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/window/sdl_owners.h"
#include "hosts/window/window_host.h"
#include "hosts/window/window_keys.h"
#include "platform/cp866.h"
#include "platform/fonts.h"
#include "platform/framebuffer.h"

namespace k1804 {
namespace {

using Bytes = std::vector<uint8_t>;

// Empties the queue in order, which lets one queue serve several steps of a test without old bytes
// showing up in the next comparison.
Bytes Drain(KeyQueue& keys) {
  Bytes out;
  while (!keys.Empty()) out.push_back(keys.Pop());
  return out;
}

// --- pure parts -------------------------------------------------------------

TEST(WindowLayout, WholeScalesThatFitWithBarsAround) {
  // The output is the window's area in pixels, and width and height are the picture's. The
  // expected rectangle is where the picture lands inside that area.
  struct Case {
    int outputWidth, outputHeight, width, height;
    PictureRect expected;
  };
  // For 1300x1000 and a 640x480 picture, both directions allow a factor of 2, giving 1280x960 with
  // bars of 20 / 2 = 10 and 40 / 2 = 20. An odd remainder rounds down: 1919 - 1280 = 639 puts x at
  // 319. An output with no width gives an empty rectangle.
  const std::vector<Case> cases = {
      {640, 480, 640, 480, {0, 0, 640, 480}},
      {640, 480, 640, 400, {0, 40, 640, 400}},
      {1280, 960, 640, 400, {0, 80, 1280, 800}},
      {1300, 1000, 640, 480, {10, 20, 1280, 960}},
      {1919, 1080, 640, 480, {319, 60, 1280, 960}},
      {2000, 1300, 640, 400, {40, 50, 1920, 1200}},  // 3x: the height allows it
      {900, 2000, 640, 480, {130, 760, 640, 480}},
      // smaller than the picture: scaled down, shape kept
      {320, 480, 640, 480, {0, 120, 320, 240}},
      {640, 240, 640, 480, {160, 0, 320, 240}},
      {0, 480, 640, 480, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const PictureRect r = FitPicture(c.outputWidth, c.outputHeight, c.width, c.height);
    EXPECT_EQ(r, c.expected) << c.outputWidth << "x" << c.outputHeight << " for " << c.width << "x"
                             << c.height << ": got " << r.x << "," << r.y << " " << r.width << "x"
                             << r.height;
  }
}

TEST(WindowSound, SquareWaveOfTheGivenLength) {
  const std::vector<int16_t> wave = SquareWave(100, 30, 44100, 4000);
  ASSERT_EQ(wave.size(), 1323u);  // 30 ms at 44100 Hz
  int changes = 0;
  // Starts at 1 because each sample is compared with the one before it; sample 0 is checked by
  // itself below.
  for (size_t i = 1; i < wave.size(); ++i) {
    ASSERT_TRUE(wave[i] == 4000 || wave[i] == -4000);
    if (wave[i] != wave[i - 1]) ++changes;
  }
  // Three periods are six half periods with five edges between them. The sixth would fall at the
  // very end of the wave, so it is not counted.
  EXPECT_EQ(changes, 5);  // 3 periods of 100 Hz
  EXPECT_EQ(wave.front(), 4000);
  // Samples 0 to 220 lie before the edge at 220.5 and are high; 221 is the first one past it.
  EXPECT_EQ(wave[220], 4000);  // a half period is 220.5 samples
  EXPECT_EQ(wave[221], -4000);
  // 75 ms at 8000 Hz is 8000 * 75 / 1000 = 600 samples.
  EXPECT_EQ(SquareWave(100, 75, 8000, 1).size(), 600u);
  EXPECT_TRUE(SquareWave(0, 30, 44100, 1).empty());
  EXPECT_TRUE(SquareWave(100, 0, 44100, 1).empty());
}

// An empty expected list states two things: no bytes are queued, and PushSdlKey returns false.
struct SdlKeyCase {
  SDL_Keycode key;
  SDL_Scancode scancode;
  Uint16 modifiers;
  Bytes expected;
};

TEST(WindowKeys, KeysBecomeDosBytes) {
  // Most cases pass no physical key, so their bytes must follow from the key code and modifiers
  // alone. The keypad cases give a real scancode.
  const SDL_Scancode none = SDL_SCANCODE_UNKNOWN;
  const std::vector<SdlKeyCase> cases = {
      {SDLK_F1, none, KMOD_NONE, {0, 59}},
      {SDLK_F10, none, KMOD_NONE, {0, 68}},
      {SDLK_F1, none, KMOD_LCTRL, {0, 94}},
      {SDLK_F2, none, KMOD_RCTRL, {0, 95}},
      {SDLK_F1, none, KMOD_LSHIFT, {0, 84}},
      {SDLK_F1, none, KMOD_LALT, {0, 104}},
      {SDLK_F11, none, KMOD_NONE, {}},
      {SDLK_HOME, none, KMOD_NONE, {0, 71}},
      {SDLK_UP, none, KMOD_NONE, {0, 72}},
      {SDLK_PAGEUP, none, KMOD_NONE, {0, 73}},
      {SDLK_LEFT, none, KMOD_NONE, {0, 75}},
      {SDLK_RIGHT, none, KMOD_LSHIFT, {0, 77}},
      {SDLK_END, none, KMOD_NONE, {0, 79}},
      {SDLK_DOWN, none, KMOD_NONE, {0, 80}},
      {SDLK_PAGEDOWN, none, KMOD_NONE, {0, 81}},
      {SDLK_INSERT, none, KMOD_NONE, {0, 82}},
      {SDLK_DELETE, none, KMOD_NONE, {0, 83}},
      {SDLK_LEFT, none, KMOD_LCTRL, {0, 115}},
      {SDLK_UP, none, KMOD_LCTRL, {}},
      {SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, {0, 72}},  // Num Lock off
      {SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, {}},        // on: the digit comes as text
      {SDLK_RETURN, none, KMOD_NONE, {13}},
      {SDLK_KP_ENTER, none, KMOD_NONE, {13}},
      {SDLK_ESCAPE, none, KMOD_NONE, {27}},
      {SDLK_BACKSPACE, none, KMOD_NONE, {8}},
      {SDLK_TAB, none, KMOD_NONE, {9}},
      {SDLK_TAB, none, KMOD_LSHIFT, {0, 15}},
      {SDLK_a, none, KMOD_LCTRL, {1}},
      {SDLK_z, none, KMOD_RCTRL, {26}},
      {SDLK_a, none, KMOD_NONE, {}},      // the letter comes as text
      {SDLK_SPACE, none, KMOD_NONE, {}},  // so does Space
      {SDLK_1, none, KMOD_NONE, {}},
      {SDLK_LSHIFT, none, KMOD_LSHIFT, {}},
  };
  for (const SdlKeyCase& c : cases) {
    KeyQueue keys;
    // The return value matters as much as the bytes: false tells the caller that the key was not
    // taken and that its character may still come as text.
    EXPECT_EQ(PushSdlKey(c.key, c.scancode, c.modifiers, keys), !c.expected.empty())
        << SDL_GetKeyName(c.key) << " mod " << c.modifiers;
    EXPECT_EQ(Drain(keys), c.expected) << SDL_GetKeyName(c.key) << " mod " << c.modifiers;
  }
}

TEST(WindowKeys, TypedTextBecomesCodePage866) {
  // The texts are UTF-8, and the result has one byte for each character that code page 866 can
  // hold. In the euro case the sign is dropped and its neighbours stay. A carriage return gives
  // nothing here, since Return has its own key event.
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"1", {49}},   {" ", {32}},          {"0", {48}},
      {"й", {0xA9}}, {"ЁЖ", {0xF0, 0x86}}, {"a€b", {97, 98}},  // no euro sign in code page 866
      {"\r", {}},
  };
  for (const auto& [text, expected] : cases) {
    KeyQueue keys;
    // The count is of bytes queued, not of input bytes: "a€b" is five bytes of UTF-8 but returns
    // 2.
    EXPECT_EQ(PushTypedText(text, keys), static_cast<int>(expected.size())) << text;
    EXPECT_EQ(Drain(keys), expected) << text;
  }
}

// --- the owners of SDL's handles -------------------------------------------------

// A throw between two creations frees what was created: the window and the
// renderer are gone, the audio device is closed (the sanitizer build's leak
// check covers the texture's memory).
TEST(SdlOwners, AThrowFreesWhatWasCreated) {
  // SDL reads these variables when it starts its subsystems and creates renderers, so they must be
  // set before SDL_Init.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  // Declared before the handles, so C++ destroys it after them.
  const SdlLibrary sdl;
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO), 0) << SDL_GetError();
  // Lives outside the throwing block so that its renderer can still be asked for after the throw.
  const SdlWindow outer(SDL_CreateWindow("outer", 0, 0, 64, 48, SDL_WINDOW_HIDDEN));
  ASSERT_TRUE(outer) << SDL_GetError();
  // These three carry facts out of the block, because the owners themselves are gone once the
  // exception has been caught.
  Uint32 innerId = 0;
  SDL_AudioDeviceID audioId = 0;
  bool rendererMade = false;
  // Unwinding destroys the locals in reverse order: audio device, texture, renderer, then the
  // inner window. The renderer belongs to the outer window, which survives.
  EXPECT_THROW(
      {
        const SdlWindow inner(SDL_CreateWindow("inner", 0, 0, 64, 48, SDL_WINDOW_HIDDEN));
        innerId = inner ? SDL_GetWindowID(inner.get()) : 0;
        const SdlRenderer renderer(SDL_CreateRenderer(outer.get(), -1, SDL_RENDERER_SOFTWARE));
        rendererMade = renderer && SDL_GetRenderer(outer.get()) == renderer.get();
        const SdlTexture texture(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                                   SDL_TEXTUREACCESS_STREAMING, 64, 48));
        EXPECT_TRUE(texture) << SDL_GetError();
        SDL_AudioSpec wanted{};
        wanted.freq = 44100;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = 512;
        const SdlAudioDevice audio(SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0));
        audioId = audio.get();
        if (audio) {
          // SDL opens a device paused, so the stopped status seen after the throw is a real
          // change.
          EXPECT_EQ(SDL_GetAudioDeviceStatus(audioId), SDL_AUDIO_PAUSED);
        }
        throw std::runtime_error("in the middle of a start");
      },
      std::runtime_error);
  // An id of 0 would make the lookup below return null even if no window had ever been created,
  // and the check would prove nothing.
  ASSERT_NE(innerId, 0u) << SDL_GetError();
  EXPECT_EQ(SDL_GetWindowFromID(innerId), nullptr);
  // Shows that the outer window did have a renderer, without which the null below would mean
  // nothing.
  EXPECT_TRUE(rendererMade) << SDL_GetError();
  EXPECT_EQ(SDL_GetRenderer(outer.get()), nullptr);
  // A machine without a usable audio device leaves the id at 0, and the audio check is then left
  // out.
  if (audioId != 0) {
    EXPECT_EQ(SDL_GetAudioDeviceStatus(audioId), SDL_AUDIO_STOPPED);
  }
}

// --- the host in an offscreen window ----------------------------------------

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The offscreen driver's OpenGL renderer reads back nothing; and with no
    // OpenGL behind the window surface either, no GL library is loaded at all.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    // On failure Open returns null and the reason is in whyNot_, which the assertion prints.
    host_ = WindowHost::Open(whyNot_);
    ASSERT_NE(host_, nullptr) << whyNot_;
    // Holds the cursor and blinking cells in their shown phase; otherwise the pixels read would
    // depend on the moment of drawing.
    host_->FreezeBlink(true, true);
  }

  // Reads the unscaled picture, stored row by row: at width 640, pixel (80, 95) is element 95 *
  // 640 + 80 = 60880. There is no bounds check, and the width changes with the side panel, so
  // coordinates must fit the picture last shown.
  uint32_t PictureAt(int x, int y) const {
    return host_->picture()[static_cast<size_t>(y) * host_->pictureWidth() + x];
  }

  // SDL copies the event into its queue, so a local event may be passed. The cast is needed
  // because SDL_PushEvent takes a non-const pointer.
  void Push(const SDL_Event& event) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&event)), 1); }

  // Queues the key press alone. SDL would send a letter's text as a separate event, so a test that
  // wants the character must also call PushText.
  void PushKey(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = modifiers;
    Push(event);
  }

  void PushText(const std::string& text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event has a small fixed buffer and longer text is cut off, so keep the test strings
    // short.
    SDL_strlcpy(event.text.text, text.c_str(), sizeof event.text.text);
    Push(event);
  }

  std::string whyNot_;
  std::unique_ptr<WindowHost> host_;
};

// Picture pixels are 0xRRGGBB. These are the VGA colours 4, 15, 2, 14, 1 and 0, in that order.
constexpr uint32_t kRed = 0xAA0000, kWhite = 0xFFFFFF, kGreen = 0x00AA00, kYellow = 0xFFFF55,
                   kBlue = 0x0000AA, kBlack = 0x000000;

TEST_F(WindowHostTest, DrawsCellsWithTheVgaFont) {
  TextScreen screen;
  // The attribute's low four bits are the foreground and the next three the background: 0x4F is 15
  // on 4. The top bit makes the cell blink.
  screen.at(0, 0) = {'5', 0x4F};     // white on red
  screen.at(79, 24) = {0xA9, 0x2E};  // й, yellow on green
  screen.cursorVisible = false;
  host_->ShowText(screen);
  ASSERT_EQ(host_->pictureWidth(), 640);
  ASSERT_EQ(host_->pictureHeight(), 400);
  int glyphPixels = 0;
  for (int line = 0; line < 16; ++line)
    for (int x = 0; x < 8; ++x) {
      // The top bit of a font row is its leftmost pixel, so x = 0 tests 0x80 and x = 7 tests 0x01.
      const bool lit = (FontVGA16[uint8_t{'5'}][line] & (0x80 >> x)) != 0;
      glyphPixels += lit;
      EXPECT_EQ(PictureAt(x, line), lit ? kWhite : kRed) << "pixel " << x << "," << line;
      const bool litY = (FontVGA16[0xA9][line] & (0x80 >> x)) != 0;
      // Cell (79, 24) starts at 79 * 8 = 632 and 24 * 16 = 384, the last cell of the screen, which
      // also catches errors in the row and column steps.
      EXPECT_EQ(PictureAt(632 + x, 384 + line), litY ? kYellow : kGreen);
    }
  // A blank glyph would satisfy the loop with background alone, so some lit pixels are required.
  EXPECT_GT(glyphPixels, 10);
  EXPECT_EQ(PictureAt(8, 0), kBlack);  // the next cell: light grey on black, a space
}

// Ctrl-F7 shows the panel right of the screen: the picture grows to 960x400,
// the window widens with it, and the 80x25 cells stay where they were.
TEST_F(WindowHostTest, SidePanelWidensThePictureOnlyWhenToggledOn) {
  SidePanel side;
  side.SetPainter([](SideCells& cells) { cells[0][0] = {'7', 0x1E}; });  // yellow on blue
  host_->AttachSidePanel(&side);
  TextScreen screen;
  screen.at(0, 0) = {'5', 0x4F};
  screen.cursorVisible = false;
  host_->ShowText(screen);
  EXPECT_EQ(host_->pictureWidth(), 640) << "a window shows no panel until asked";
  int width = 0, height = 0;
  SDL_GetWindowSize(host_->window(), &width, &height);
  // The window opens at a whole multiple of 480 lines, though the text picture has only 400. A
  // height of 960 gives scale 2, and the widened window must then be 960 * 2 = 1920 across.
  const int scale = height / 480;

  // The new width is checked only after another ShowText, which builds the picture with the
  // panel's current state.
  side.Toggle();
  host_->ShowText(screen);
  ASSERT_EQ(host_->pictureWidth(), 960);
  ASSERT_EQ(host_->pictureHeight(), 400);
  for (int line = 0; line < 16; ++line)
    for (int x = 0; x < 8; ++x) {
      const bool lit = (FontVGA16['7'][line] & (0x80 >> x)) != 0;
      // The panel begins after 80 cells of 8 pixels, so its first cell starts at x = 640.
      EXPECT_EQ(PictureAt(640 + x, line), lit ? kYellow : kBlue) << x << "," << line;
      const bool lit5 = (FontVGA16['5'][line] & (0x80 >> x)) != 0;
      EXPECT_EQ(PictureAt(x, line), lit5 ? kWhite : kRed);
    }
  SDL_GetWindowSize(host_->window(), &width, &height);
  EXPECT_EQ(width, 960 * scale);

  side.Toggle();
  host_->ShowText(screen);
  EXPECT_EQ(host_->pictureWidth(), 640);
}

TEST_F(WindowHostTest, CursorAndBlinkFollowTheirPhases) {
  TextScreen screen;
  screen.at(10, 5) = {' ', 0x1E};   // yellow on blue, the cursor's cell
  // 0x9E is the blink bit 0x80 plus 0x1E, yellow on blue. The full block makes any pixel of the
  // cell show the foreground while it is visible.
  screen.at(20, 5) = {0xDB, 0x9E};  // a full block, blinking
  screen.cursorColumn = 10;
  screen.cursorRow = 5;
  screen.cursorVisible = true;
  host_->ShowText(screen);
  EXPECT_EQ(PictureAt(80, 5 * 16 + 15), kYellow);  // underline in the foreground
  EXPECT_EQ(PictureAt(80, 5 * 16 + 8), kBlue);
  EXPECT_EQ(PictureAt(160, 5 * 16 + 8), kYellow);  // the blinking block, shown

  host_->FreezeBlink(false, false);
  host_->ShowText(screen);
  EXPECT_EQ(PictureAt(80, 5 * 16 + 15), kBlue);  // cursor off
  EXPECT_EQ(PictureAt(160, 5 * 16 + 8), kBlue);  // the block gone, its background stays

  // Back to the shown phase, so that the missing underline can only come from cursorVisible.
  host_->FreezeBlink(true, true);
  screen.cursorVisible = false;
  host_->ShowText(screen);
  EXPECT_EQ(PictureAt(80, 5 * 16 + 15), kBlue);  // hidden cursor
}

TEST_F(WindowHostTest, WindowLetterboxesAtAWholeScale) {
  TextScreen screen;
  for (auto& row : screen.cells) row.fill({' ', 0x40});  // red everywhere
  screen.cursorVisible = false;
  SDL_SetWindowSize(host_->window(), 1300, 1000);
  KeyQueue keys;
  // Gives the host a chance to handle the resize before drawing. The short limit matters because
  // no key is queued to end the wait.
  host_->WaitForKeys(std::chrono::milliseconds(5), keys);
  host_->ShowText(screen);
  int width = 0, height = 0;
  // Reads what the window shows, bars and scaling included, whereas PictureAt sees the picture
  // before scaling.
  const std::vector<uint32_t> pixels = host_->ReadWindow(width, height);
  ASSERT_EQ(width, 1300);
  ASSERT_EQ(height, 1000);
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; };
  // 640x400 twice as large is 1280x800, centred: bars of 10 and 100 pixels.
  EXPECT_EQ(at(9, 500), kBlack);
  // Each edge is checked from both sides: red runs from 10 to 1289 across and from 100 to 899
  // down, so a shift of one pixel fails.
  EXPECT_EQ(at(10, 500), kRed);
  EXPECT_EQ(at(1289, 500), kRed);
  EXPECT_EQ(at(1290, 500), kBlack);
  EXPECT_EQ(at(650, 99), kBlack);
  EXPECT_EQ(at(650, 100), kRed);
  EXPECT_EQ(at(650, 899), kRed);
  EXPECT_EQ(at(650, 900), kBlack);
}

TEST_F(WindowHostTest, GraphicsShowTheFramebuffer) {
  TextScreen screen;
  host_->ShowText(screen);
  ASSERT_TRUE(host_->EnterGraphics());
  Framebuffer frame;
  frame.set(0, 0, 15);
  // The far corner of 640x480 shows that the whole frame is copied, including the 80 lines that
  // text mode does not have.
  frame.set(639, 479, 4);
  frame.set(320, 240, 14);
  host_->ShowGraphics(frame);
  ASSERT_EQ(host_->pictureWidth(), 640);
  ASSERT_EQ(host_->pictureHeight(), 480);
  EXPECT_EQ(PictureAt(0, 0), kWhite);
  EXPECT_EQ(PictureAt(639, 479), kRed);
  EXPECT_EQ(PictureAt(320, 240), kYellow);
  EXPECT_EQ(PictureAt(1, 0), kBlack);
  frame.set(1, 0, 1);  // the next step draws again
  // The same Framebuffer object is shown again after a change, so the host must notice new
  // contents and not just a new frame.
  host_->ShowGraphics(frame);
  EXPECT_EQ(PictureAt(1, 0), kBlue);

  host_->LeaveGraphics();
  screen.at(0, 0) = {' ', 0x40};
  host_->ShowText(screen);
  // Leaving graphics must bring back the 400-line text picture with the cell changed since.
  EXPECT_EQ(host_->pictureHeight(), 400);
  EXPECT_EQ(PictureAt(0, 0), kRed);
}

TEST_F(WindowHostTest, KeyEventsReachTheQueueAsDosBytes) {
  KeyQueue keys;
  PushKey(SDLK_F1, KMOD_LCTRL);
  // Waiting without limit is fine only because an event that yields bytes is already queued.
  host_->WaitForKeys(kWaitForever, keys);
  EXPECT_EQ(Drain(keys), (Bytes{0, 94}));

  PushText("1");
  PushKey(SDLK_RETURN);
  PushText("й");
  PushKey(SDLK_a);  // the letter comes only as text
  PushKey(SDLK_ESCAPE);
  // One call collects all five queued events in order, text and keys mixed. SDLK_a adds nothing,
  // so four bytes remain.
  host_->WaitForKeys(kWaitForever, keys);
  EXPECT_EQ(Drain(keys), (Bytes{49, 13, 0xA9, 27}));
}

TEST_F(WindowHostTest, PollsPickUpKeysToo) {
  KeyQueue keys;
  PushKey(SDLK_ESCAPE);
  // A poll looks at the window at most once a millisecond; wait that long.
  SDL_Delay(2);
  host_->WaitForKeys(std::chrono::milliseconds(0), keys);
  EXPECT_EQ(Drain(keys), (Bytes{27}));
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheSession) {
  KeyQueue keys;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  // The end of the session is reported by an exception and not by a key, so it also ends a wait
  // without limit.
  EXPECT_THROW(host_->WaitForKeys(kWaitForever, keys), SessionEnded);

  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  // A close event names its window, so the id must be that of the host's window.
  close.window.windowID = SDL_GetWindowID(host_->window());
  Push(close);
  // Lets the poll interval pass, since a poll made too soon would not look at the events and would
  // not throw.
  SDL_Delay(2);
  EXPECT_THROW(host_->WaitForKeys(std::chrono::milliseconds(0), keys), SessionEnded);
}

TEST_F(WindowHostTest, BeepsQueueSoundWithoutPilingUp) {
  if (!host_->hasAudio()) GTEST_SKIP() << "no audio device, not even the dummy one";
  // Samples are 16-bit mono, two bytes each: at 44100 Hz a second of sound is 88200 bytes.
  const Uint32 secondOfSound = static_cast<Uint32>(host_->sampleRate()) * 2;
  for (int i = 0; i < 5; ++i) host_->Beep(100, 1000);
  // The first beep is playing, the second waits, the rest were dropped.
  EXPECT_GT(host_->queuedSoundBytes(), secondOfSound / 2);
  EXPECT_LE(host_->queuedSoundBytes(), 2 * secondOfSound);
}

}  // namespace
}  // namespace k1804

#endif  // K1804_HAVE_WINDOW
