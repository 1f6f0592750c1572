// The window host (SDL2).
