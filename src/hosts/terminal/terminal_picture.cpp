#include "hosts/terminal/terminal_picture.h"

#include <chafa.h>

#include <algorithm>
#include <string_view>

#include "hosts/terminal/chafa_owners.h"

namespace k1804 {
namespace {

std::string_view Lookup(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=')
      return std::string_view(entry).substr(name.size() + 1);
  }
  return {};
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

ChafaTermInfo* DetectTermInfo(const std::vector<std::string>& environment) {
  std::vector<gchar*> envp;
  envp.reserve(environment.size() + 1);
  for (const std::string& entry : environment) envp.push_back(const_cast<gchar*>(entry.c_str()));
  envp.push_back(nullptr);
  return chafa_term_db_detect(chafa_term_db_get_default(), envp.data());
}

ChafaCanvasMode SymbolCanvasMode(ColorDepth depth, bool trueColor) {
  if (trueColor) return CHAFA_CANVAS_MODE_TRUECOLOR;
  switch (depth) {
    case ColorDepth::Palette256: return CHAFA_CANVAS_MODE_INDEXED_240;
    case ColorDepth::Ansi16: return CHAFA_CANVAS_MODE_INDEXED_16;
    case ColorDepth::Ansi8: return CHAFA_CANVAS_MODE_INDEXED_8;
    case ColorDepth::Mono: break;
  }
  return CHAFA_CANVAS_MODE_FGBG;
}

ChafaPixelMode PixelMode(PictureKind kind) {
  switch (kind) {
    case PictureKind::Sixels: return CHAFA_PIXEL_MODE_SIXELS;
    case PictureKind::Kitty: return CHAFA_PIXEL_MODE_KITTY;
    case PictureKind::Iterm2: return CHAFA_PIXEL_MODE_ITERM2;
    case PictureKind::Symbols:
    case PictureKind::Text: break;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

// Rows [top, bottom) of the frame as RGBA, what chafa takes.
std::vector<uint8_t> RgbaPixels(const Framebuffer& frame, int top, int bottom) {
  const size_t first = static_cast<size_t>(top) * kGraphicsWidth;
  const size_t count = static_cast<size_t>(bottom - top) * kGraphicsWidth;
  std::vector<uint8_t> rgba(count * 4);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t rgb = kVgaPalette[frame.pixels[first + i] & 15];
    rgba[i * 4] = static_cast<uint8_t>(rgb >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(rgb >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(rgb);
    rgba[i * 4 + 3] = 0xFF;
  }
  return rgba;
}

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

bool ParsePictureChoice(std::string_view name, PictureChoice& choice) {
  static const std::pair<std::string_view, PictureChoice> kNames[] = {
      {"auto", PictureChoice::Auto},       {"kitty", PictureChoice::Kitty},
      {"sixel", PictureChoice::Sixels},    {"iterm", PictureChoice::Iterm2},
      {"symbols", PictureChoice::Symbols}, {"text", PictureChoice::Text}};
  for (const auto& [n, c] : kNames)
    if (n == name) {
      choice = c;
      return true;
    }
  return false;
}

PictureKind ResolvePictureChoice(PictureChoice choice,
                                 const std::vector<std::string>& environment) {
  switch (choice) {
    case PictureChoice::Kitty: return PictureKind::Kitty;
    case PictureChoice::Sixels: return PictureKind::Sixels;
    case PictureChoice::Iterm2: return PictureKind::Iterm2;
    case PictureChoice::Symbols: return PictureKind::Symbols;
    case PictureChoice::Text: return PictureKind::Text;
    case PictureChoice::Auto: break;
  }
  return ChoosePictureKind(environment);
}

PictureKind ChoosePictureKind(const std::vector<std::string>& environment) {
  const std::string_view term = Lookup(environment, "TERM");
  if (!Lookup(environment, "TMUX").empty() || !Lookup(environment, "STY").empty() ||
      StartsWith(term, "screen") || StartsWith(term, "tmux"))
    return PictureKind::Text;
  if (!Lookup(environment, "KITTY_WINDOW_ID").empty() || term == "xterm-kitty")
    return PictureKind::Kitty;
  const ChafaTermInfoOwner info(DetectTermInfo(environment));
  if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    return PictureKind::Kitty;
  if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_SIXELS)) return PictureKind::Sixels;
  if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE))
    return PictureKind::Iterm2;
  return PictureKind::Text;
}

TerminalPicture::TerminalPicture(PictureKind kind, ColorDepth depth, bool trueColor)
    : kind_(kind), depth_(depth), trueColor_(trueColor) {}

TerminalPicture::~TerminalPicture() {
  if (termInfo_) chafa_term_info_unref(termInfo_);
}

// chafa is set up at the first picture, not before: a session that never
// shows one (the diagrams as text) never takes its tables.
ChafaTermInfo* TerminalPicture::TermInfo() const {
  if (!termInfo_) {
    // A band is small work; chafa's worker threads would each take a heap of
    // their own for it.
    chafa_set_n_threads(1);
    // The fallback knows every sequence; which ones are used follows from the
    // kind and the colors chosen for this terminal.
    termInfo_ = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
  }
  return termInfo_;
}

TerminalPicture::Layout TerminalPicture::Fit(const PictureArea& area) const {
  Layout layout;
  layout.cellWidth = area.cellWidth > 0 ? area.cellWidth : 10;
  layout.cellHeight = area.cellHeight > 0 ? area.cellHeight : 20;
  // Pictures keep the last row free: an image reaching it scrolls some terminals.
  gint width = std::max(1, area.columns);
  gint height = std::max(1, kind_ == PictureKind::Symbols ? area.rows : area.rows - 1);
  chafa_calc_canvas_geometry(
      kGraphicsWidth, kGraphicsHeight, &width, &height,
      static_cast<gfloat>(layout.cellWidth) / static_cast<gfloat>(layout.cellHeight), TRUE, FALSE);
  layout.columns = width;
  layout.rows = height;
  layout.left = 1 + std::max(0, (area.columns - width) / 2);
  // Bands of whole rows of cells, each of about kBandPixels pixels at the
  // terminal's size.
  const int rowPixels = std::max(1, width * layout.cellWidth * layout.cellHeight);
  layout.bandRows = std::clamp(kBandPixels / rowPixels, 1, height);
  return layout;
}

void TerminalPicture::Render(const Framebuffer& frame, const PictureArea& area,
                             const PictureSink& write) const {
  const Layout layout = Fit(area);
  for (int top = 0; top < layout.rows; top += layout.bandRows)
    RenderBand(frame, layout, top, std::min(layout.rows, top + layout.bandRows), write);
  write("\x1b[0m");
}

std::string TerminalPicture::Render(const Framebuffer& frame, const PictureArea& area) const {
  std::string out;
  Render(frame, area, [&out](std::string_view bytes) { out.append(bytes); });
  return out;
}

// Cell rows [top, bottom) of the picture: the frame's rows that fall on them,
// drawn by chafa on a canvas of just those cells and written at their place.
void TerminalPicture::RenderBand(const Framebuffer& frame, const Layout& layout, int top,
                                 int bottom, const PictureSink& write) const {
  const bool symbols = kind_ == PictureKind::Symbols;
  const ChafaConfigOwner owner(chafa_canvas_config_new());
  ChafaCanvasConfig* config = owner.get();
  chafa_canvas_config_set_geometry(config, layout.columns, bottom - top);
  chafa_canvas_config_set_cell_geometry(config, layout.cellWidth, layout.cellHeight);
  chafa_canvas_config_set_pixel_mode(config, PixelMode(kind_));
  chafa_canvas_config_set_canvas_mode(
      config, symbols ? SymbolCanvasMode(depth_, trueColor_) : CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  const ChafaCanvasOwner canvas(chafa_canvas_new(config));
  {
    const int firstPixelRow = top * kGraphicsHeight / layout.rows;
    const int endPixelRow = bottom * kGraphicsHeight / layout.rows;
    const std::vector<uint8_t> rgba = RgbaPixels(frame, firstPixelRow, endPixelRow);
    chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(),
                                 kGraphicsWidth, endPixelRow - firstPixelRow, kGraphicsWidth * 4);
  }
  const GStringOwner printed(chafa_canvas_print(canvas.get(), TermInfo()));
  const std::string_view text(printed->str, printed->len);
  if (!symbols) {
    write(MoveTo(top + 1, layout.left));
    write(text);
    return;
  }
  // One row at a time at its own place, so nothing depends on how the
  // terminal treats a line feed.
  size_t start = 0;
  for (int row = top + 1; start <= text.size() && row <= bottom; ++row) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    write(MoveTo(row, layout.left));
    write(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string TerminalPicture::Erase() const {
  // Kitty: delete every image placed by this program.
  return kind_ == PictureKind::Kitty ? "\x1b_Ga=d\x1b\\" : "";
}

}  // namespace k1804
