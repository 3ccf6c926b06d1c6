#pragma once

// Whether see-through windows show what lies beneath them. An X server without a
// compositing manager paints their see-through parts black; Wayland, Windows and macOS
// always composite; the offscreen platform of the tests does not.
// TRANZIO_ASSUME_COMPOSITOR=1 or =0 overrides the answer (for tests and screenshots).
bool CompositingAvailable();
