#pragma once
// Box-drawing glyphs of code page 866 that the diagrams build their buses from.

namespace k1804::glyph {

constexpr char Horizontal = static_cast<char>(205);  // ═
constexpr char Vertical = static_cast<char>(186);    // ║
constexpr char DownRight = static_cast<char>(201);   // ╔
constexpr char DownLeft = static_cast<char>(187);    // ╗
constexpr char UpRight = static_cast<char>(200);     // ╚
constexpr char UpLeft = static_cast<char>(188);      // ╝
constexpr char TeeRight = static_cast<char>(204);    // ╠
constexpr char TeeLeft = static_cast<char>(185);     // ╣
constexpr char TeeUp = static_cast<char>(202);       // ╩
constexpr char Line = static_cast<char>(196);        // ─

}  // namespace k1804::glyph
