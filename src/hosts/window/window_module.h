#pragma once
#include <string>

#include "platform/host.h"

// The one function the window host module exports; the caller owns the host.
extern "C" k1804::Host* k1804_MakeWindowHost(std::string* whyNot);
using MakeWindowHostFunction = k1804::Host* (*)(std::string* whyNot);
constexpr const char* kWindowModuleName = "k1804-window.so";
constexpr const char* kWindowModuleEntry = "k1804_MakeWindowHost";
