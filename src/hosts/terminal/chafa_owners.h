#pragma once
// Owners of what chafa and GLib hand out, so that each is freed however its
// owner goes (a throw while the picture is put together included).
#include <chafa.h>

#include <memory>

namespace k1804 {

struct ChafaUnref {
  void operator()(ChafaCanvasConfig* config) const { chafa_canvas_config_unref(config); }
  void operator()(ChafaCanvas* canvas) const { chafa_canvas_unref(canvas); }
  void operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }
  void operator()(GString* text) const { g_string_free(text, TRUE); }
};

using ChafaConfigOwner = std::unique_ptr<ChafaCanvasConfig, ChafaUnref>;
using ChafaCanvasOwner = std::unique_ptr<ChafaCanvas, ChafaUnref>;
using ChafaTermInfoOwner = std::unique_ptr<ChafaTermInfo, ChafaUnref>;
using GStringOwner = std::unique_ptr<GString, ChafaUnref>;

}  // namespace k1804
