// The entry of the window host module, loaded by the program only when the
// window is chosen, so that a terminal session never maps SDL2 and its
// libraries.
#include "hosts/window/window_host.h"
#include "hosts/window/window_module.h"

extern "C" k1804::Host* k1804_MakeWindowHost(std::string* whyNot) {
  return k1804::MakeWindowHost(*whyNot).release();
}
