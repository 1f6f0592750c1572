#pragma once
// The box-drawing glyphs of code page 866, by the sides of the cell their
// lines leave, single or double: the one table that the frames of the
// windows, the buses of the diagrams and the diagrams as text are drawn from.
#include <array>
#include <cstdint>

namespace k1804::box {

// The sides a line leaves a cell by, to be or-ed together.
enum Side : uint8_t { Up = 1, Down = 2, Left = 4, Right = 8 };
enum class Weight : uint8_t { Single, Double };

// The glyph that joins the sides; a single side gives the straight line
// through it, none a blank.
constexpr uint8_t Joining(unsigned sides, Weight weight) {
  constexpr std::array<uint8_t, 16> kSingle = {' ', 179, 179, 179, 196, 217, 191, 180,
                                               196, 192, 218, 195, 196, 193, 194, 197};
  constexpr std::array<uint8_t, 16> kDouble = {' ', 186, 186, 186, 205, 188, 187, 185,
                                               205, 200, 201, 204, 205, 202, 203, 206};
  return (weight == Weight::Double ? kDouble : kSingle)[sides & 15];
}

}  // namespace k1804::box

// The glyphs the diagrams build their buses from, by name.
namespace k1804::glyph {

constexpr char Named(unsigned sides, box::Weight weight = box::Weight::Double) {
  return static_cast<char>(box::Joining(sides, weight));
}

constexpr char Horizontal = Named(box::Left | box::Right);                 // ═
constexpr char Vertical = Named(box::Up | box::Down);                      // ║
constexpr char DownRight = Named(box::Down | box::Right);                  // ╔
constexpr char DownLeft = Named(box::Down | box::Left);                    // ╗
constexpr char UpRight = Named(box::Up | box::Right);                      // ╚
constexpr char UpLeft = Named(box::Up | box::Left);                        // ╝
constexpr char TeeRight = Named(box::Up | box::Down | box::Right);         // ╠
constexpr char TeeLeft = Named(box::Up | box::Down | box::Left);           // ╣
constexpr char TeeUp = Named(box::Up | box::Left | box::Right);            // ╩
constexpr char Line = Named(box::Left | box::Right, box::Weight::Single);  // ─

static_assert(Horizontal == static_cast<char>(205) && DownRight == static_cast<char>(201) &&
              Line == static_cast<char>(196));

}  // namespace k1804::glyph
