// The terminal host (ncursesw).
